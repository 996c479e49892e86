// A simulated mainframe reset to its defaults for each test, with helpers to read the VISA
// calls the library made. The library's engine lives for the whole test program, so a test
// that opens a session closes it again; TearDown closes one left open, checks that no VISA
// session or lock remains, and clears the engine (patterns, channels, queues, levels).
//
// While a session is open, every error getter reads the instrument's error queue first, and so
// does a QueueWatch: start a watch before queueing instrument errors or arming faults, or it
// takes them (or trips over them) itself.
#ifndef TAVRO_TESTS_API_SESSION_FIXTURE_H
#define TAVRO_TESTS_API_SESSION_FIXTURE_H

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/queue_watch.h"
#include "support/temporary_folder.h"
#include "tavro.h"
#include "tavsim.h"

namespace session_test {

constexpr const char* kAddress = "GPIB0::17::INSTR";
constexpr const char* kIdentityHeader = "Tolvexa Technologies,H9020M,";
constexpr const char* kQueueHeader =
    "The following error messages were in the error queue of the instrument:\n";

// One VISA call, copied out of the simulator's trace.
struct Call {
  TavsimFunction function;
  std::string name;
  std::string text;
  std::string reply;
  int32_t status;
  uint32_t lockDepth;
  uint64_t value;
};

inline std::vector<Call> trace() {
  std::vector<Call> calls;
  for (size_t i = 0; i < tavsim_traceCount(); ++i) {
    TavsimTraceEntry entry;
    tavsim_traceEntry(i, &entry);
    calls.push_back({entry.function, entry.functionName, std::string(entry.text, entry.textLength),
                     std::string(entry.reply, entry.replyLength), entry.status, entry.lockDepth,
                     entry.value});
  }
  return calls;
}

// The calls as short words: the VISA name, with what it sent for viOpen, viVPrintf and viVScanf
// ("viVPrintf *IDN?\n"), so that a sequence reads as one list.
inline std::vector<std::string> steps(const std::vector<Call>& calls) {
  std::vector<std::string> words;
  for (const Call& call : calls) {
    bool withText = call.function == TAVSIM_VI_OPEN || call.function == TAVSIM_VI_VPRINTF ||
                    call.function == TAVSIM_VI_VSCANF;
    words.push_back(withText ? call.name + " " + call.text : call.name);
  }
  return words;
}

// The command lines the library sent, in order.
inline std::vector<std::string> sentCommands(const std::vector<Call>& calls) {
  std::vector<std::string> lines;
  for (const Call& call : calls) {
    if (call.function == TAVSIM_VI_VPRINTF) lines.push_back(call.text);
  }
  return lines;
}

inline int countSent(const std::vector<Call>& calls, const std::string& line) {
  int count = 0;
  for (const std::string& sent : sentCommands(calls)) count += sent == line;
  return count;
}

// "<code>: Error in <call>\n\t<message>\n", the entry the library queues for a failure.
inline std::string errorEntry(int code, const std::string& call, const std::string& message) {
  return std::to_string(code) + ": Error in " + call + "\n\t" + message + "\n";
}

inline std::string warningEntry(int level, const std::string& call, const std::string& message) {
  return std::to_string(1000 + level) + ": Warning in " + call + "\n\t" + message + "\n";
}

// The status-wait timeout text for the given bound, last status byte and address.
inline std::string timeoutText(const std::string& seconds, int statusByte,
                               const std::string& address) {
  return "Timeout occurs.\nThe expected bit of status byte was 16 but the status byte was " +
         std::to_string(statusByte) + " after waiting " + seconds +
         " s.\nPotential causes of timeout are;\n1. A command which takes more than " + seconds +
         " s had been invoked. In this case, enough timeout value to wait the command "
         "invocation needs to be set through TAVRO_setTimeout.\n2. The instrument at " +
         address + " is not a proper one.\n...";
}

// What TAVRO_exportBinary wrote into a fresh folder under the name "img": one file per channel
// object in ascending id order ("img_101" ...) up to the first channel that fails its checks,
// whose file stays empty. No file at all means there is no channel object.
struct BinaryExport {
  int code;
  std::map<std::string, std::string> files;  // name -> bytes

  std::vector<std::string> names() const {
    std::vector<std::string> list;
    for (const auto& file : files) list.push_back(file.first);
    return list;
  }
};

inline BinaryExport exportBinary() {
  TemporaryFolder folder;
  BinaryExport result{TAVRO_exportBinary(folder.file("img").c_str()), {}};
  for (const std::string& name : folder.fileNames()) result.files[name] = folder.read(name);
  return result;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tavsim_reset();
    ASSERT_EQ(tavsim_openSessionCount(), 0);
  }

  void TearDown() override {
    // Whatever a test armed, the session must still close; the instrument's queue goes into
    // the closing warning instead of failing it.
    tavsim_clearFaults();
    tavsim_setErrorBitPolicy(TAVSIM_ERROR_BIT_NEVER);
    if (open) {
      EXPECT_EQ(TAVRO_closeSession(), 0);
    }
    EXPECT_EQ(tavsim_openSessionCount(), 0);
    EXPECT_EQ(tavsim_lockDepth(), 0);
    tavsim_reset();
    // Channel objects outlive sessions; the next test starts without them.
    TAVRO_clear();
  }

  // Opens a session the fixture closes at the end; returns the code of the open.
  int openSession(const char* address = kAddress) {
    int code = TAVRO_openSession(address);
    if (code == 0) open = true;
    return code;
  }

  int closeSession() {
    int code = TAVRO_closeSession();
    if (code == 0) open = false;
    return code;
  }

  // The session's channel ids, read with a buffer of exactly their number.
  std::vector<int> channelIds() {
    int size = 0;
    if (TAVRO_getChannelIdSize(&size) != 0 || size <= 0) return {};
    std::vector<int> ids(static_cast<size_t>(size));
    if (TAVRO_getChannelIds(ids.data(), &size) != 0) return {};
    ids.resize(static_cast<size_t>(size));
    return ids;
  }

  bool open = false;
};

}  // namespace session_test

#endif  // TAVRO_TESTS_API_SESSION_FIXTURE_H
