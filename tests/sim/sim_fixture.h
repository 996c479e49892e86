// A simulator reset to its defaults with one instrument session open on it, and the small
// helpers the simulator's tests share.
#ifndef TAVRO_TESTS_SIM_SIM_FIXTURE_H
#define TAVRO_TESTS_SIM_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "tavsim_visa.h"

namespace tavsim_test {

inline ViStatus print(ViSession session, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ViStatus status = viVPrintf(session, format, arguments);
  va_end(arguments);
  return status;
}

inline ViStatus scan(ViSession session, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ViStatus status = viVScanf(session, format, arguments);
  va_end(arguments);
  return status;
}

inline std::vector<TavsimTraceEntry> trace() {
  std::vector<TavsimTraceEntry> entries(tavsim_traceCount());
  for (size_t i = 0; i < entries.size(); ++i) tavsim_traceEntry(i, &entries[i]);
  return entries;
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tavsim_reset();
    ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm_, "GPIB0::17::INSTR", VI_NULL, VI_NULL, &vi_), VI_SUCCESS);
  }
  void TearDown() override { tavsim_reset(); }

  // Sends `text` (command lines with their line feeds; no '%' in it) as the library does.
  void send(const std::string& text) { ASSERT_EQ(print(vi_, text.c_str()), VI_SUCCESS); }
  // Sends `text` and returns the whole reply, or "<none>" when there is none.
  std::string query(const std::string& text) {
    send(text);
    char reply[4096] = {};
    if (scan(vi_, "%4095[^\r]%*t", reply) == VI_ERROR_TMO) return "<none>";
    return reply;
  }
  // The entries that queries of "ERRX?" return until the queue answers "+0,".
  std::vector<std::string> drainErrors() {
    std::vector<std::string> errors;
    for (std::string reply; (reply = query("ERRX?\n")).rfind("+0,", 0) != 0;) {
      errors.push_back(reply);
    }
    return errors;
  }
  uint16_t statusByte() {
    ViUInt16 byte = 0xFFFF;
    EXPECT_EQ(viReadSTB(vi_, &byte), VI_SUCCESS);
    return byte;
  }
  // Raw bytes through viWrite.
  ViStatus write(const std::string& bytes) {
    ViUInt32 written = 0;
    ViStatus status = viWrite(vi_, reinterpret_cast<ViConstBuf>(bytes.data()),
                              static_cast<ViUInt32>(bytes.size()), &written);
    EXPECT_EQ(written, status == VI_SUCCESS ? bytes.size() : 0);
    return status;
  }
  // The channel's image as tavsim_getDownload returns it, or "<none>".
  std::string download(int32_t channel) {
    int64_t size = tavsim_getDownload(channel, nullptr, 0);
    if (size < 0) return "<none>";
    std::string bytes(static_cast<size_t>(size), '\0');
    EXPECT_EQ(tavsim_getDownload(channel, bytes.data(), bytes.size()), size);
    return bytes;
  }
  double setting(int32_t channel, TavsimSetting which) {
    double value = -1e300;
    EXPECT_EQ(tavsim_getChannelSetting(channel, which, &value), 0);
    return value;
  }

  ViSession rm_ = VI_NULL;
  ViSession vi_ = VI_NULL;
};

}  // namespace tavsim_test

#endif  // TAVRO_TESTS_SIM_SIM_FIXTURE_H
