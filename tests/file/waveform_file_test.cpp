// The expanded waveform text file: sequences unrolled loop by loop with the gaps between them,
// measurement windows point by point, and the point limit with its override file.
#include "file/waveform_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "engine/orlem.h"
#include "file/file_test_support.h"
#include "pattern/event.h"
#include "pattern/pattern.h"
#include "support/fresh_fixed_folder.h"

namespace tavro {
namespace {

// Checks the text that exportAscii2 writes for patterns placed on channels, and the point limit
// that can stop it. Each test builds its patterns in the fixture's engine, attaches them to
// channels as sequences, then exports through exported() and compares the error and, in most
// cases, the text. Lengths are in ns and voltages in microvolts on the way in, while the file
// shows seconds and volts. The limit comes from a file in the fixture's own folder, so a test that
// needs another limit must write that file before it exports.
class WaveformFileTest : public ::testing::Test {
 protected:
  Written exported() {
    return writeText([this](FileHolder& file) { exportAscii2(file, engine); });
  }
  // The stream is a temporary, so it is flushed and closed when the statement ends and a read
  // right after sees the whole content. Opening it also truncates, so a second call replaces the
  // first limit.
  void writeLimitFile(const std::string& content) {
    std::ofstream(fixedFolder.path(kPointLimitFile), std::ios::binary) << content;
  }
  // A pattern of one vector of `length` ns to 1 V, from 0 V.
  Pattern& ramp(const std::string& name, int64_t length) {
    Pattern& pattern = engine.createPattern(name, 0);
    pattern.addVector(length, 1000000);
    return pattern;
  }

  FreshFixedFolder fixedFolder;
  ORLEM engine;
};

const char kChannelHeader[] = "#Channel,,,,,#Time,#Voltage\n";
const char kSequenceHeader[] = "#Sequence,#Loop,#Loops,#Pattern\n";
// The time of a window falls in the sixth column, as for force points, but its voltage goes in the
// eighth instead of the seventh, which keeps the two kinds of voltage apart.
const char kEventHeader[] = ",,,,#Event,,,,,#Point,#Points,#Interval,#Averaging,#Rawdata\n";

TEST_F(WaveformFileTest, EachLoopRepeatsThePatternsPointsLater) {
  // Loop 1 starts at 100 ns, where loop 0 ended, so that time appears twice: at 1 V as the last
  // point of one loop and at 0 V as the first of the next.
  engine.getChannel(101).addSequence(ramp("P", 100), 2);
  const Written written = exported();
  EXPECT_EQ(written.error, "");
  EXPECT_EQ(written.text, std::string(kChannelHeader) + "101\n" + kSequenceHeader +
                              "0,0,2,P,,0.000000000,0.000000\n"
                              ",,,,,0.000000100,1.000000\n"
                              ",1,2,P,,0.000000100,0.000000\n"
                              ",,,,,0.000000200,1.000000\n");
}

TEST_F(WaveformFileTest, GapsBetweenSequencesAndMeasurementWindows) {
  // From -1 V to 1 V in 1000 ns the voltage rises 2 mV per ns, so 100 ns into the pattern it is
  // -0.8 V.
  Pattern& m = engine.createPattern("M", -1000000);
  m.addVector(1000, 1000000);
  // With M starting at 150 ns, the windows open at 150 + 100 = 250 ns and, one interval of 300 ns
  // later, at 550 ns. The second loop shifts both by 1000 ns.
  m.setEvent(std::make_unique<MeasurementEvent>("m", 100, 2, 300, 0, 0), nullptr);
  // The range and trigger events must leave no rows: only the two measurement events appear in the
  // expected text.
  m.setEvent(std::make_unique<RangeEvent>("r", 0, 2), nullptr);
  m.setEvent(std::make_unique<TriggerOutEvent>("t", 500, 100), nullptr);
  // Averaging over 50 ns, the window runs from 800 to 850 ns of the pattern, which is 0.6 V to 0.7
  // V.
  m.setEvent(std::make_unique<MeasurementEvent>("a", 800, 1, 50, 50, 1), nullptr);
  TAVROChannel& channel = engine.getChannel(102);
  channel.addSequence(ramp("P", 100), 1);
  channel.addSequence(m, 2);
  // Channel 101 gets its sequence after 102 but is expected first in the file.
  engine.getChannel(101).addSequence(ramp("Q", 10), 1);
  const Written written = exported();
  EXPECT_EQ(written.error, "");
  EXPECT_EQ(written.text,
            std::string(kChannelHeader) + "101\n" + kSequenceHeader +
                "0,0,1,Q,,0.000000000,0.000000\n"
                ",,,,,0.000000010,1.000000\n" +
                kChannelHeader + "102\n" + kSequenceHeader +
                "0,0,1,P,,0.000000000,0.000000\n"
                ",,,,,0.000000100,1.000000\n"
                // 50 ns after the sequence, at its last voltage; the next sequence starts there.
                ",,,,,0.000000150,1.000000\n" +
                kSequenceHeader +
                "1,0,2,M,,0.000000150,-1.000000\n"
                ",,,,,0.000001150,1.000000\n" +
                // Without an averaging time a window lasts 10 ns; the column shows 0.
                kEventHeader +
                ",,,,m,0.000000250,,-0.800000,,0,2,0.000000300,0.000000000,12000\n"
                ",,,,,0.000000260,,-0.780000,,,,,,\n\n"
                ",,,,,0.000000550,,-0.200000,,1\n"
                ",,,,,0.000000560,,-0.180000,,,,,,\n\n" +
                kEventHeader +
                ",,,,a,0.000000950,,0.600000,,0,1,0.000000050,0.000000050,12001\n"
                ",,,,,0.000001000,,0.700000,,,,,,\n\n"
                ",1,2,M,,0.000001150,-1.000000\n"
                ",,,,,0.000002150,1.000000\n" +
                kEventHeader +
                ",,,,m,0.000001250,,-0.800000,,0,2,0.000000300,0.000000000,12000\n"
                ",,,,,0.000001260,,-0.780000,,,,,,\n\n"
                ",,,,,0.000001550,,-0.200000,,1\n"
                ",,,,,0.000001560,,-0.180000,,,,,,\n\n" +
                kEventHeader +
                ",,,,a,0.000001950,,0.600000,,0,1,0.000000050,0.000000050,12001\n"
                ",,,,,0.000002000,,0.700000,,,,,,\n\n");
}

TEST_F(WaveformFileTest, AnEngineWithoutChannelsWritesAnEmptyFile) {
  // The pattern exists but no channel uses it, so not even a header is written.
  ramp("P", 100);
  EXPECT_EQ(exported().text, "");
}

// A stream that refuses writes (one opened for reading) fails the export.
TEST_F(WaveformFileTest, AWriteTheFileRefusesFailsTheExport) {
  engine.getChannel(101).addSequence(ramp("P", 100), 2);
  EXPECT_EQ(writeText([this](FileHolder& file) { exportAscii2(file, engine); }, "r").error,
            "The file \"written.csv\" cannot be written.");
}

TEST_F(WaveformFileTest, TheLimitFileReplacesTheLimit) {
  EXPECT_EQ(readPointLimit(), 500000);
  // Leading white space is skipped and reading stops after the digits; content without a number
  // leaves the default of 500000.
  const struct {
    const char* content;
    int32_t limit;
  } cases[] = {
      {"1000000", 1000000},
      {" \n42 and more", 42},
      {"text", 500000},
      {"", 500000},
  };
  for (const auto& c : cases) {
    writeLimitFile(c.content);
    EXPECT_EQ(readPointLimit(), c.limit) << c.content;
  }
  // A link planted under the name is not followed.
  std::filesystem::remove(fixedFolder.path(kPointLimitFile));
  // Following the link would give 7, so the default shows that it was not followed.
  std::ofstream(fixedFolder.path("elsewhere")) << "7";
  // Where the system refuses to create a link, the error lands here and the check is skipped
  // instead of failing the test.
  std::error_code linked;
  std::filesystem::create_symlink(fixedFolder.path("elsewhere"), fixedFolder.path(kPointLimitFile),
                                  linked);
  if (!linked) {
    EXPECT_EQ(readPointLimit(), 500000);
  }
}

TEST_F(WaveformFileTest, AChannelOverTheLimitIsRefusedBeforeAnyOfItsLines) {
  // Three force points per loop.
  Pattern& three = ramp("P", 10);
  three.addVector(10, 0);
  TAVROChannel& channel = engine.getChannel(201);
  // 3 x 166667 = 500001 points, one more than the default limit.
  channel.addSequence(three, 166667);
  engine.getChannel(101).addSequence(ramp("Q", 10), 1);
  Written written = exported();
  EXPECT_EQ(written.error, "There are too many data to output.");
  EXPECT_EQ(written.text, std::string(kChannelHeader) + "101\n" + kSequenceHeader +
                              "0,0,1,Q,,0.000000000,0.000000\n,,,,,0.000000010,1.000000\n");

  // A count equal to the limit is accepted.
  writeLimitFile("500001");
  written = exported();
  EXPECT_EQ(written.error, "");
  // The first channel's five lines, then three header lines and one line per point.
  EXPECT_EQ(std::count(written.text.begin(), written.text.end(), '\n'), 5 + 3 + 500001);
}

TEST_F(WaveformFileTest, BothCountsAreHeldAgainstTheLimit) {
  writeLimitFile("1000");
  const struct {
    bool measured;
    int64_t loops;
    bool written;
  } cases[] = {
      // Two force points per loop.
      {false, 500, true},
      {false, 501, false},
      // Two force points and ten measurement values per loop.
      {true, 100, true},
      {true, 101, false},
  };
  for (const auto& c : cases) {
    // Without this the sequences of earlier cases would stay on the channel and add to the counts.
    engine.clear();
    Pattern& pattern = ramp("P", 10000);
    if (c.measured) {
      pattern.setEvent(std::make_unique<MeasurementEvent>("m", 0, 10, 100, 0, 0), nullptr);
    }
    engine.getChannel(101).addSequence(pattern, c.loops);
    EXPECT_EQ(exported().error, c.written ? "" : "There are too many data to output.")
        << c.measured << " x " << c.loops;
  }
}

}  // namespace
}  // namespace tavro
