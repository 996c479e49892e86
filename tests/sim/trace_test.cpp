// The trace: every VISA call in order, with what was sent and received, the status and the
// lock depth.
#include "sim_fixture.h"

namespace tavsim_test {
namespace {

using TraceTest = SimTest;

std::string text(const TavsimTraceEntry& entry) {
  return std::string(entry.text, entry.textLength);
}
std::string reply(const TavsimTraceEntry& entry) {
  return std::string(entry.reply, entry.replyLength);
}

TEST_F(TraceTest, OpeningIsTraced) {
  std::vector<TavsimTraceEntry> entries = trace();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_STREQ(entries[0].functionName, "viOpenDefaultRM");
  EXPECT_EQ(entries[0].session, 0u);
  EXPECT_EQ(entries[0].value, rm_);
  EXPECT_EQ(entries[1].function, TAVSIM_VI_OPEN);
  EXPECT_EQ(entries[1].session, rm_);
  EXPECT_EQ(text(entries[1]), "GPIB0::17::INSTR");
  EXPECT_EQ(entries[1].value, vi_);

  tavsim_clearTrace();
  EXPECT_EQ(tavsim_traceCount(), 0u);
  EXPECT_EQ(viSetAttribute(vi_, VI_ATTR_TMO_VALUE, 30000), VI_SUCCESS);
  ViSession none = VI_NULL;
  EXPECT_EQ(viOpen(rm_, "H9020M", VI_NULL, VI_NULL, &none), VI_ERROR_RSRC_NFOUND);
  entries = trace();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(text(entries[0]), "VI_ATTR_TMO_VALUE");
  EXPECT_EQ(entries[0].value, 30000u);
  EXPECT_EQ(entries[1].status, VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(entries[1].value, 0u);
  TavsimTraceEntry entry;
  EXPECT_EQ(tavsim_traceEntry(2, &entry), -1);
}

TEST_F(TraceTest, RepeatedPollsShareOneEntry) {
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_NOW, nullptr, 3, 0.0), 0);
  tavsim_clearTrace();
  ViUInt16 byte = 0;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(viReadSTB(vi_, &byte), VI_SUCCESS);
  std::vector<TavsimTraceEntry> entries = trace();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].value, 0u);
  EXPECT_EQ(entries[0].repeat, 3u);
  EXPECT_EQ(entries[1].value, 0x10u);
  EXPECT_EQ(entries[1].repeat, 2u);
}

// A program that polls for long must not grow the simulator without bound: a full trace
// records nothing more, and the calls themselves still work.
TEST_F(TraceTest, AFullTraceStopsRecording) {
  tavsim_clearTrace();
  const size_t limit = 200000;
  // Calls that differ from the one before are never folded.
  for (size_t i = 0; i < limit + 10; ++i) {
    ASSERT_EQ(viSetAttribute(vi_, VI_ATTR_TMO_VALUE, 1000 + static_cast<ViUInt32>(i % 2)),
              VI_SUCCESS);
  }
  EXPECT_EQ(tavsim_traceCount(), limit);
  TavsimTraceEntry last;
  ASSERT_EQ(tavsim_traceEntry(limit - 1, &last), 0);
  EXPECT_EQ(last.value, 1001u);
  ViUInt16 byte = 0;
  EXPECT_EQ(viReadSTB(vi_, &byte), VI_SUCCESS);
  EXPECT_EQ(tavsim_traceCount(), limit);
  tavsim_clearTrace();
  EXPECT_EQ(viReadSTB(vi_, &byte), VI_SUCCESS);
  EXPECT_EQ(tavsim_traceCount(), 1u);
}

// Each entry keeps at most the first 96 bytes of what was sent and of what was received, so
// that 200000 entries stay within 64 MB however long the transfers; the instrument and the
// caller still get every byte, and value still counts a binary transfer in full.
TEST_F(TraceTest, LongTransfersKeepTheirFirstBytesAndTheirFullCount) {
  const size_t kept = 96;
  tavsim::WaveformProgram program = exampleProgram();
  program.patterns[0].segments.assign(1000, {1000000, 1000, 0, 0, 0, 0});
  const std::string image = encodeImage(program);
  tavsim_clearTrace();
  loadImage(101, image);
  EXPECT_EQ(download(101), image) << "the mainframe takes the whole image";
  std::vector<TavsimTraceEntry> entries = trace();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].function, TAVSIM_VI_WRITE);
  EXPECT_EQ(text(entries[1]), image.substr(0, kept));
  EXPECT_EQ(entries[1].value, image.size());

  // A command line longer than the cut is carried out whole.
  const std::string longLine = "QJDV 101,0." + std::string(200, '0') + "25\n";
  tavsim_clearTrace();
  send(longLine);
  send("QJUPD 101\n");
  EXPECT_EQ(setting(101, TAVSIM_SETTING_DC_OUTPUT), 0.25e-200);
  EXPECT_EQ(text(trace().at(0)), longLine.substr(0, kept));

  // Many long replies: each entry of viRead or viVScanf keeps the reply's beginning.
  std::string block;
  for (size_t i = 0; i < 8003; ++i) block.push_back(char('A' + i % 53 % 26));
  block += "\n";
  ASSERT_EQ(tavsim_replaceReply("*IDN?", block.c_str(), TAVSIM_ALWAYS), 0);
  tavsim_clearTrace();
  const size_t reads = 2000;
  std::vector<char> buffer(block.size() + 1);
  for (size_t i = 0; i < reads; ++i) {
    send("*IDN?\n");
    ViUInt32 received = 0;
    ASSERT_EQ(viRead(vi_, reinterpret_cast<ViPBuf>(buffer.data()),
                     static_cast<ViUInt32>(block.size()), &received),
              VI_SUCCESS);
    ASSERT_EQ(std::string(buffer.data(), received), block) << i;
  }
  send("*IDN?\n");
  ASSERT_EQ(scan(vi_, "%t", buffer.data()), VI_SUCCESS);
  EXPECT_EQ(std::string(buffer.data()), block);
  entries = trace();
  ASSERT_EQ(entries.size(), 2 * reads + 2);
  size_t bytes = 0;
  size_t cutReads = 0;
  for (const TavsimTraceEntry& entry : entries) {
    bytes += entry.textLength + entry.replyLength;
    cutReads += entry.function == TAVSIM_VI_READ && reply(entry) == block.substr(0, kept) &&
                entry.value == block.size();
  }
  EXPECT_EQ(cutReads, reads);
  EXPECT_EQ(reply(entries.back()), block.substr(0, kept));
  // The commands, the cut replies and the format: not the 16 MB that went through.
  EXPECT_EQ(bytes, (reads + 1) * (6 + kept) + 2);
}

TEST_F(TraceTest, AnExchangeIsTracedCallByCall) {
  tavsim_clearTrace();
  ViUInt16 byte = 0;
  int range = -1;
  char rest[16];
  ASSERT_EQ(viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL), VI_SUCCESS);
  ASSERT_EQ(viReadSTB(vi_, &byte), VI_SUCCESS);
  ASSERT_EQ(print(vi_, "QJVR? %d\n", 101), VI_SUCCESS);
  ASSERT_EQ(scan(vi_, "%d%t", &range, rest), VI_SUCCESS);
  ASSERT_EQ(viUnlock(vi_), VI_SUCCESS);
  ASSERT_EQ(viWrite(vi_, reinterpret_cast<ViConstBuf>("A\0B"), 3, nullptr), VI_SUCCESS);
  ASSERT_EQ(viClose(vi_), VI_SUCCESS);

  struct Expected {
    const char* function;
    const char* text;
    const char* reply;
    ViStatus status;
    uint32_t lockDepth;
    uint64_t value;
  };
  const Expected expected[] = {
      {"viLock", "", "", VI_SUCCESS, 1, 2000},
      {"viReadSTB", "", "", VI_SUCCESS, 1, 0x10},
      {"viVPrintf", "QJVR? 101\n", "", VI_SUCCESS, 1, 0},
      {"viVScanf", "%d%t", "0\n", VI_SUCCESS, 1, 0},
      {"viUnlock", "", "", VI_SUCCESS, 0, 0},
      {"viWrite", "", "", VI_SUCCESS, 0, 3},
      {"viClose", "", "", VI_SUCCESS, 0, 0},
  };
  std::vector<TavsimTraceEntry> entries = trace();
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_STREQ(entries[i].functionName, expected[i].function) << i;
    EXPECT_EQ(entries[i].session, vi_) << i;
    if (i != 5) {
      EXPECT_EQ(text(entries[i]), expected[i].text) << i;
    }
    EXPECT_EQ(reply(entries[i]), expected[i].reply) << i;
    EXPECT_EQ(entries[i].status, expected[i].status) << i;
    EXPECT_EQ(entries[i].lockDepth, expected[i].lockDepth) << i;
    EXPECT_EQ(entries[i].value, expected[i].value) << i;
  }
  EXPECT_EQ(text(entries[5]), std::string("A\0B", 3)) << "binary bytes as sent";
}

TEST_F(TraceTest, FailuresAreTracedWithTheirStatus) {
  tavsim_clearTrace();
  tavsim_failFunction(TAVSIM_VI_VPRINTF, -77, 0, 1);
  EXPECT_EQ(print(vi_, "*IDN?\n"), -77);
  char buffer[8];
  EXPECT_EQ(scan(vi_, "%t", buffer), VI_ERROR_TMO);
  std::vector<TavsimTraceEntry> entries = trace();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(text(entries[0]), "*IDN?\n");
  EXPECT_EQ(entries[0].status, -77);
  EXPECT_EQ(text(entries[1]), "%t");
  EXPECT_EQ(entries[1].status, VI_ERROR_TMO);
}

}  // namespace
}  // namespace tavsim_test
