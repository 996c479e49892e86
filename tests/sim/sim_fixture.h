// A simulator reset to its defaults with one instrument session open on it, and the small
// helpers the simulator's tests share.
#ifndef TAVRO_TESTS_SIM_SIM_FIXTURE_H
#define TAVRO_TESTS_SIM_SIM_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "tavsim_visa.h"
#include "waveform_image.h"

namespace tavsim_test {

// The image of `program` in the download layout, the inverse of tavsim::decodeWaveformImage.
// Fields are cut to their width, so an image can carry any value a test wants refused.
inline std::string encodeImage(const tavsim::WaveformProgram& program) {
  std::string bytes;
  auto put = [&bytes](uint64_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes.push_back(char(value >> shift));
  };
  auto tableHeader = [&](size_t count) {
    put(0, 2);
    put(count, 2);
    bytes.append(16, '\0');
  };
  put(0x01010000, 4);
  bytes.append(16, '\0');
  tableHeader(program.sequences.size());
  for (const tavsim::ImageSequence& sequence : program.sequences) {
    put(sequence.pattern, 2);
    put(sequence.loops, 6);
  }
  tableHeader(program.patterns.size());
  for (const tavsim::ImagePattern& pattern : program.patterns) {
    put(pattern.segments.size() | (pattern.triggerAtStart ? 0x8000 : 0), 2);
    put(uint32_t(pattern.initialMicrovolts), 4);
    for (const tavsim::ImageSegment& segment : pattern.segments) {
      put(uint32_t(segment.endMicrovolts), 4);
      put(segment.durationNs, 6);
      put(segment.rangeIndex, 1);
      put(segment.flags, 1);
      put(segment.averagingCount, 4);
      put(segment.intervalNs, 4);
    }
  }
  return bytes;
}

// One sequence of pattern 0 looped 3 times; the pattern ramps from 0 to 1 V in 1000 ns.
inline tavsim::WaveformProgram exampleProgram() {
  return {{{0, 3}}, {{false, 0, {{1000000, 1000, 0, 0, 0, 0}}}}};
}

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
  // "QJLV <channel>,<size>" and the bytes.
  void loadImage(int32_t channel, const std::string& bytes) {
    send("QJLV " + std::to_string(channel) + "," + std::to_string(bytes.size()) + "\n");
    ASSERT_EQ(write(bytes), VI_SUCCESS);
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
