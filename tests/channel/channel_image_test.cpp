// The binary waveform image of a channel, byte for byte, and the debug dump beside it: the
// marker that switches it on, the four files in their formats, dump files that cannot or must
// not be opened, and the owner-only files it creates.
#include "channel/channel_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "channel/binary_buffer.h"
#include "channel/channel_test_support.h"
#include "channel/fake_command.h"
#include "channel/tavro_channel.h"
#include "core/exception.h"
#include "pattern/event.h"
#include "pattern/pattern.h"
#include "support/comma_locale.h"
#include "support/text_files.h"

namespace tavro {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

Bytes imageOf(Channel& channel) {
  BinaryBuffer buffer;
  buildChannelImage(buffer, channel);
  return Bytes(buffer.getData(), buffer.getData() + buffer.getSize());
}

Bytes zeros(int count) { return Bytes(count, 0); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Every image test has a fixed location of its own, so that no marker of another test or of
// the machine turns the dump on.
class ChannelImageTest : public ::testing::Test {
 protected:
  FreshFixedFolder fixedFolder;
};

TEST_F(ChannelImageTest, OneSequenceOfOneSegment) {
  Pattern pattern = makePattern("p", 0, {{1000, 1000000}});
  TAVROChannel channel(101, nullptr);
  channel.addSequence(pattern, 3);
  const Bytes expected = concat({
      {0x01, 0x01, 0x00, 0x00},
      zeros(16),
      {0x00, 0x00, 0x00, 0x01},
      zeros(16),                                         // S = 1
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03},  // index 0, 3 loops
      {0x00, 0x00, 0x00, 0x01},
      zeros(16),                                                     // N = 1
      {0x00, 0x01, 0x00, 0x00, 0x00, 0x00},                          // 1 segment from 0
      {0x00, 0x0F, 0x42, 0x40, 0x00, 0x00, 0x00, 0x00, 0x03, 0xE8},  // 1 V in 1000 ns
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // no events
  });
  ASSERT_EQ(expected.size(), 94u);
  EXPECT_EQ(imageOf(channel), expected);
  EXPECT_TRUE(fixedFolder.names().empty());
}

TEST_F(ChannelImageTest, TriggerAtStartNegativeVoltagesAndTheLongestLoop) {
  Pattern pattern = makePattern("p", -1000000, {{10, -1000000}});
  pattern.setEvent(std::make_unique<TriggerOutEvent>("t", 0, 0), nullptr);
  TAVROChannel channel(101, nullptr);
  channel.addSequence(pattern, int64_t{1} << 40);
  const Bytes image = imageOf(channel);
  ASSERT_EQ(image.size(), 94u);
  EXPECT_EQ(Bytes(image.begin() + 40, image.begin() + 48),
            (Bytes{0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Bytes(image.begin() + 68, image.begin() + 78),
            (Bytes{0x80, 0x01, 0xFF, 0xF0, 0xBD, 0xC0, 0xFF, 0xF0, 0xBD, 0xC0}));
}

TEST_F(ChannelImageTest, TwoPatternsWithEvents) {
  // a: one ramp that a measurement cuts into three segments; b: two ramps.
  Pattern a = makePattern("a", 0, {{1000, 1000000}});
  a.setEvent(std::make_unique<MeasurementEvent>("m", 250, 1, 500, 500, 0), nullptr);
  Pattern b = makePattern("b", 0, {{100, 0}, {100, 0}});
  TAVROChannel channel(101, nullptr);
  channel.addSequence(a, 2);
  channel.addSequence(b, 1);
  channel.addSequence(a, 5);
  const Bytes image = imageOf(channel);
  // 40 + 8 * S + 20 + (6 + 20 * 3) + (6 + 20 * 2)
  ASSERT_EQ(image.size(), 40u + 8 * 3 + 20 + 66 + 46);
  EXPECT_EQ(Bytes(image.begin() + 22, image.begin() + 24), (Bytes{0x00, 0x03}));
  EXPECT_EQ(Bytes(image.begin() + 40, image.begin() + 64),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 5}));
  EXPECT_EQ(Bytes(image.begin() + 64, image.begin() + 68), (Bytes{0x00, 0x00, 0x00, 0x02}));
  const std::size_t first = 84;
  EXPECT_EQ(Bytes(image.begin() + first, image.begin() + first + 2), (Bytes{0x00, 0x03}));
  // The measured segment: 0.75 V, 500 ns, range 0, first measurement segment averaging
  // without raw data, 100 units of 5 ns, every 500 ns.
  const std::size_t measured = first + 6 + 20;
  EXPECT_EQ(Bytes(image.begin() + measured, image.begin() + measured + 20),
            (Bytes{0x00, 0x0B, 0x71, 0xB0, 0, 0,   0, 0, 0x01, 0xF4,
                   0x00, 0x05, 0,    0,    0, 100, 0, 0, 0x01, 0xF4}));
  const std::size_t second = first + 66;
  EXPECT_EQ(Bytes(image.begin() + second, image.begin() + second + 2), (Bytes{0x00, 0x02}));
}

TEST_F(ChannelImageTest, AFailedValidationWritesNothingAndOpensNoDumpFile) {
  std::ofstream(fixedFolder.path("TAVRO_DEBUG")).close();
  Pattern pattern = makePattern("p", 0, {{1000, 1000000}});
  TAVROChannel channel(101, nullptr);
  channel.addSequence(pattern, 0);
  BinaryBuffer buffer;
  EXPECT_THROW(buildChannelImage(buffer, channel), GeneralException);
  EXPECT_EQ(buffer.getSize(), 0);
  EXPECT_EQ(fixedFolder.names(), std::vector<std::string>{"TAVRO_DEBUG"});
}

// Channel 201 (slot 2, channel 1) without a session: a pattern whose segments carry every kind
// of attribute, played 3 times, then a plain one played 2^40 times.
class DebugDumpTest : public ChannelImageTest {
 protected:
  DebugDumpTest() {
    p.setEvent(std::make_unique<RangeEvent>("r", 100, 3), nullptr);
    p.setEvent(std::make_unique<MeasurementEvent>("m", 250, 1, 500, 500, 0), nullptr);
    p.setEvent(std::make_unique<TriggerOutEvent>("t", 750, 250), nullptr);
    p.setEvent(std::make_unique<TriggerOutEvent>("s", 0, 0), nullptr);
    channel.addSequence(p, 3);
    channel.addSequence(q, int64_t{1} << 40);
    plainImage = imageOf(channel);  // before the marker
  }

  void createMarker() { std::ofstream(fixedFolder.path("TAVRO_DEBUG")).close(); }

  // The file's bytes against lines written in text mode.
  void expectLines(const std::string& name, const std::vector<std::string>& lines) {
    std::string expected;
    for (const std::string& line : lines) expected += line + textModeLineEnd();
    EXPECT_EQ(readBinaryFile(fixedFolder.path(name)), expected) << name;
  }

  void expectSeqWavAndBat() {
    expectLines("TAVRO_201.seq", {"0\t3", "1\t1099511627776"});
    expectLines("TAVRO_201.wav",
                {"#p\t5", "#Time\tVoltage\tMeasure\tAveraging\tInterval\tCount\tRange\tTriggerOut",
                 "-\t0\t1", "0.000000100\t0.100000\t0\t0\t0.000000000\t0.000000000\t0\t0",
                 "0.000000110\t0.110000\t0\t0\t0.000000000\t0.000000000\t3\t0",
                 "0.000000250\t0.250000\t0\t0\t0.000000000\t0.000000000\t0\t0",
                 "0.000000750\t0.750000\t1\t1\t0.000000500\t0.000000500\t0\t0",
                 "0.000001000\t1.000000\t0\t0\t0.000000000\t0.000000000\t0\t1", "#q\t1",
                 "#Time\tVoltage\tMeasure\tAveraging\tInterval\tCount\tRange\tTriggerOut",
                 "-\t-500000\t0", "0.000000100\t0.000000\t0\t0\t0.000000000\t0.000000000\t0\t0"});
    expectLines("TAVRO_201.bat",
                {"Rondexis.win32.exe set -a PnH9020M -s " + fixedFolder.path("TAVRO_201.seq") +
                 " -w 2 1 " + fixedFolder.path("TAVRO_201.wav")});
  }

  void expectCsv() {
    expectLines("TAVRO_201.csv",
                {"p, 5, , , , , , , ",
                 "Time, Voltage, Measure, Averaging, Interval, Count, Range, TriggerOut, DeltaTime",
                 "0, 0, , , , , , 1, ", "100, 100000, 0, 0, 0, 0, 0, 0, 100",
                 "110, 110000, 0, 0, 0, 0, 3, 0, 10", "250, 250000, 0, 0, 0, 0, 0, 0, 140",
                 "750, 750000, 1, 1, 500, 100, 0, 0, 500", "1000, 1000000, 0, 0, 0, 0, 0, 1, 250",
                 "q, 1, , , , , , , ",
                 "Time, Voltage, Measure, Averaging, Interval, Count, Range, TriggerOut, DeltaTime",
                 "0, -500000, , , , , , 0, ", "100, 0, 0, 0, 0, 0, 0, 0, 100"});
  }

  Pattern p = makePattern("p", 0, {{1000, 1000000}});
  Pattern q = makePattern("q", -500000, {{100, 0}});
  TAVROChannel channel{201, nullptr};
  Bytes plainImage;
};

TEST_F(DebugDumpTest, TheMarkerWritesFourFiles) {
  EXPECT_TRUE(fixedFolder.names().empty());
  createMarker();
  EXPECT_EQ(imageOf(channel), plainImage);
  EXPECT_EQ(fixedFolder.names(),
            (std::vector<std::string>{"TAVRO_201.bat", "TAVRO_201.csv", "TAVRO_201.seq",
                                      "TAVRO_201.wav", "TAVRO_DEBUG"}));
  expectCsv();
  expectSeqWavAndBat();

  // A build rewrites them from the start; the batch line names the session's address.
  FakeCommand fake;
  fake.operationMode = 0;
  channel.setCommand(&fake);
  imageOf(channel);
  expectCsv();
  expectLines("TAVRO_201.bat",
              {"Rondexis.win32.exe set -a FAKE::INSTR -s " + fixedFolder.path("TAVRO_201.seq") +
               " -w 2 1 " + fixedFolder.path("TAVRO_201.wav")});
}

// The dump's real numbers keep their decimal point whatever LC_NUMERIC the caller set.
TEST_F(DebugDumpTest, TheFilesAreTheSameUnderACommaLocale) {
  CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << comma.describe();
  createMarker();
  EXPECT_EQ(imageOf(channel), plainImage);
  expectCsv();
  expectSeqWavAndBat();
}

TEST_F(DebugDumpTest, WithoutTheMarkerNothingIsWritten) {
  createMarker();
  imageOf(channel);
  fs::remove(fixedFolder.path("TAVRO_DEBUG"));
  fs::remove(fixedFolder.path("TAVRO_201.csv"));
  const std::string seq = readBinaryFile(fixedFolder.path("TAVRO_201.seq"));
  channel.addSequence(q, 7);
  imageOf(channel);
  EXPECT_EQ(fixedFolder.names(),
            (std::vector<std::string>{"TAVRO_201.bat", "TAVRO_201.seq", "TAVRO_201.wav"}));
  EXPECT_EQ(readBinaryFile(fixedFolder.path("TAVRO_201.seq")), seq);
}

TEST_F(DebugDumpTest, ADumpFileThatCannotBeOpenedIsSkipped) {
  createMarker();
  fs::create_directory(fixedFolder.path("TAVRO_201.csv"));
  EXPECT_EQ(imageOf(channel), plainImage);
  EXPECT_TRUE(fs::is_directory(fixedFolder.path("TAVRO_201.csv")));
  EXPECT_TRUE(fs::is_empty(fixedFolder.path("TAVRO_201.csv")));
  expectSeqWavAndBat();
}

// POSIX only: links and permission bits as this test sets and reads them.
bool posixFiles() { return fs::path::preferred_separator == '/'; }

TEST_F(DebugDumpTest, APlantedLinkIsNotFollowed) {
  if (!posixFiles()) GTEST_SKIP() << "symbolic links are a POSIX check";
  createMarker();
  const std::string target = fixedFolder.path("target");
  std::ofstream(target) << "untouched";
  const std::string missing = fixedFolder.path("missing");
  std::error_code error;
  fs::create_symlink(target, fixedFolder.path("TAVRO_201.csv"), error);
  if (!error) fs::create_symlink(missing, fixedFolder.path("TAVRO_201.seq"), error);
  if (error) GTEST_SKIP() << "cannot create a symbolic link: " << error.message();

  EXPECT_EQ(imageOf(channel), plainImage);
  EXPECT_EQ(readBinaryFile(target), "untouched");
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(fs::is_symlink(fixedFolder.path("TAVRO_201.csv")));
  EXPECT_TRUE(fs::is_symlink(fixedFolder.path("TAVRO_201.seq")));
  EXPECT_FALSE(readBinaryFile(fixedFolder.path("TAVRO_201.wav")).empty());
  EXPECT_FALSE(readBinaryFile(fixedFolder.path("TAVRO_201.bat")).empty());
}

TEST_F(DebugDumpTest, DumpFilesAreCreatedForTheOwnerOnly) {
  if (!posixFiles()) GTEST_SKIP() << "permission bits are a POSIX check";
  createMarker();
  imageOf(channel);
  for (const char* extension : {".csv", ".seq", ".wav", ".bat"}) {
    const fs::perms perms =
        fs::status(fixedFolder.path(std::string("TAVRO_201") + extension)).permissions();
    EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << extension;
  }
}

}  // namespace
}  // namespace tavro
