// The setup text file: the writer's lines, the reader's line splitting, and the import's
// blocks, rows and structural errors, with the building operations recorded.
#include "file/setup_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/string_stream.h"
#include "engine/orlem.h"
#include "file/file_test_support.h"
#include "pattern/event.h"
#include "pattern/pattern.h"
#include "support/fresh_fixed_folder.h"

namespace tavro {
namespace {

// ---- writing ---------------------------------------------------------------------------------

// A measurement event with raw data, a range event and a trigger-out event on a ramp of
// 1000 ns from 0 V to 1 V, as the writer puts them and the import reads them.
const char kThreeEvents[] =
    ",#Measure,,,,,,,,#Points,#Interval,#Averaging,#Rawdata\n"
    ",,m,0.000000100,,0.100000,,,,3,0.000000200,0.000000050,12001\n"
    ",,,0.000000550,,0.550000,,,,,,\n"
    ",#Range,,,,,,,,#Index\n"
    ",,r,0.000000000,,,0.000000,,,6002\n"
    ",,,0.000000010,,,0.010000,,,,,\n"
    ",#TriggerOut,,,,,,,,#Duration\n"
    ",,t,0.000000990,,,,0.990000,,0.000000010\n"
    ",,,0.000001000,,,,1.000000,,,,\n";

class SetupWriterTest : public ::testing::Test {
 protected:
  // What the export operation does: the refusal of rows that would not read back, then the
  // writing.
  Written exported() {
    return writeText([this](FileHolder& file) {
      refuseUnreadableSetup(engine);
      exportAscii(file, engine);
    });
  }

  FreshFixedFolder fixedFolder;
  ORLEM engine;
};

TEST_F(SetupWriterTest, PatternsWithTheirPointsAndEventsThenChannels) {
  Pattern& p = engine.createPattern("P", 500000);
  p.addVector(10, 1000000);
  p.addVector(20, -2000000);
  Pattern& e = engine.createPattern("E", 0);
  e.addVector(1000, 1000000);
  e.setEvent(std::make_unique<MeasurementEvent>("m", 100, 3, 200, 50, 1), nullptr);
  e.setEvent(std::make_unique<RangeEvent>("r", 0, 2), nullptr);
  e.setEvent(std::make_unique<TriggerOutEvent>("t", 990, 10), nullptr);
  e.setEvent(std::make_unique<MeasurementEvent>("zero", 700, 2, 100, 0, 0), nullptr);
  TAVROChannel& channel = engine.getChannel(101);
  channel.addSequence(p, 3);
  channel.addSequence(e, 1);
  const Written written = exported();
  EXPECT_EQ(written.error, "");
  EXPECT_EQ(written.text,
            "#Pattern,#Event,#Name,#Time,#Voltage\n"
            ",,E,0.000000000,0.000000\n"
            ",,,0.000001000,1.000000\n" +
                std::string(kThreeEvents) +
                // Without an averaging time a point lasts 10 ns: 100 + 10 ns after its start.
                ",#Measure,,,,,,,,#Points,#Interval,#Averaging,#Rawdata\n"
                ",,zero,0.000000700,,0.700000,,,,2,0.000000100,0.000000000,12000\n"
                ",,,0.000000810,,0.810000,,,,,,\n"
                "#Pattern,#Event,#Name,#Time,#Voltage\n"
                ",,P,0.000000000,0.500000\n"
                ",,,0.000000010,1.000000\n"
                ",,,0.000000030,-2.000000\n"
                "#Channel,#Id,#Pattern,#Loop\n"
                ",101,P,3\n"
                ",,E,1\n");
}

TEST_F(SetupWriterTest, AnEmptyEngineWritesAnEmptyFile) { EXPECT_EQ(exported().text, ""); }

TEST_F(SetupWriterTest, AFailureKeepsTheLinesBeforeIt) {
  engine.createPattern("A", 0).addVector(10, 0);
  Pattern& b = engine.createPattern("B", 0);
  b.addVector(10, 0);
  b.setEvent(std::make_unique<TriggerOutEvent>("late", 20, 10), nullptr);
  Written written = exported();
  EXPECT_EQ(written.error,
            "Event \"late\" cannot be set outside the pattern \"B\". time = 0.0000000200 is "
            "greater than the pattern length = 0.0000000100.");
  EXPECT_EQ(written.text,
            "#Pattern,#Event,#Name,#Time,#Voltage\n,,A,0.000000000,0.000000\n"
            ",,,0.000000010,0.000000\n"
            "#Pattern,#Event,#Name,#Time,#Voltage\n,,B,0.000000000,0.000000\n"
            ",,,0.000000010,0.000000\n");

  // A channel that cannot be downloaded fails after the patterns were written.
  engine.clear();
  engine.createPattern("A", 0).addVector(10, 0);
  engine.getChannel(102);
  written = exported();
  EXPECT_EQ(written.error,
            "Channel 102: The number of total vectors (0 patterns in 0 sequences) = 0 is invalid. "
            "The value must be 1 <= the number of total vectors <= 2048.");
  EXPECT_EQ(written.text,
            "#Pattern,#Event,#Name,#Time,#Voltage\n,,A,0.000000000,0.000000\n"
            ",,,0.000000010,0.000000\n");
}

// Names that the import would not give back refuse the setup before anything is written;
// pattern "A", which comes first, stays unwritten. The rows' fixed parts: ",,<name>,"
// "0.000000000,0.000000" has 23 characters around the pattern name; ",,<name>,0.000000000,,,,"
// "0.000000,,0.000000010" 39 around the trigger-out event's; ",<id>,<name>," 3 and the id's
// digits around the channel row's, with its loop count after them.
TEST_F(SetupWriterTest, NamesThatWouldNotBeReadBackRefuseTheSetup) {
  const auto pattern = [](const std::string& name) {
    return [name](ORLEM& engine) { engine.createPattern(name, 0).addVector(10, 0); };
  };
  const auto triggerOut = [](const std::string& name) {
    return [name](ORLEM& engine) {
      engine.createPattern("P", 0).addVector(10, 0);
      engine.getPattern("P").setEvent(std::make_unique<TriggerOutEvent>(name, 0, 10), nullptr);
    };
  };
  const std::string tooLong =
      " cannot be written: its line of 127 characters is longer than "
      "the 126 characters that are read back as one line.";
  const std::string n101(101, 'n');
  const std::string n104(104, 'n');
  const std::string e88(88, 'e');
  const struct {
    std::function<void(ORLEM&)> build;
    std::string error;
  } cases[] = {
      {pattern("a,b"), "Pattern \"a,b\" cannot be written: its name contains \",\"."},
      {pattern("a\rb"), "Pattern \"a\rb\" cannot be written: its name contains a carriage return."},
      {pattern("a\n"), "Pattern \"a\n\" cannot be written: its name contains a line feed."},
      {pattern("a\x1a"),
       "Pattern \"a\x1a\" cannot be written: its name contains a Ctrl-Z (0x1A), which ends a "
       "file read in text mode."},
      {triggerOut("t,u"),
       "Event \"t,u\" on pattern \"P\" cannot be written: its name contains \",\"."},
      {triggerOut("t\n"),
       "Event \"t\n\" on pattern \"P\" cannot be written: its name contains a line feed."},
      {pattern(n104), "Pattern \"" + n104 + "\"" + tooLong},
      {triggerOut(e88), "Event \"" + e88 + "\" on pattern \"P\"" + tooLong},
      // The pattern's own row has 124 characters; its sequence with 2^40 loops on channel
      // 2147483647, which can be downloaded, 127.
      {[&](ORLEM& engine) {
         pattern(n101)(engine);
         engine.getChannel(INT32_MAX).addSequence(engine.getPattern(n101), int64_t{1} << 40);
       },
       "Channel 2147483647: Pattern \"" + n101 + "\"" + tooLong},
  };
  for (const auto& c : cases) {
    engine.clear();
    engine.createPattern("A", 0).addVector(10, 0);
    c.build(engine);
    const Written written = exported();
    EXPECT_EQ(written.error, c.error);
    EXPECT_EQ(written.text, "") << c.error;
  }

  // One character less fits, and so does a name after a failure that ends the writing first.
  engine.clear();
  pattern(std::string(103, 'n'))(engine);
  triggerOut(std::string(87, 'e'))(engine);
  EXPECT_EQ(exported().error, "");
  engine.getPattern("P").setEvent(std::make_unique<TriggerOutEvent>("late", 20, 10), nullptr);
  pattern("Q,")(engine);
  const Written failed = exported();
  EXPECT_EQ(failed.error.rfind("Event \"late\" cannot be set outside the pattern \"P\".", 0), 0u)
      << failed.error;
  EXPECT_EQ(failed.text.find("Q,"), std::string::npos);
  EXPECT_NE(failed.text.find(",,P,"), std::string::npos);

  // A channel that cannot be downloaded ends the writing before its own row and every later
  // one, after the patterns' blocks: channel 101 of 11 V before channel 2147483647's row of
  // 127 characters, and a loop count beyond the limit before the row it makes too long.
  engine.clear();
  engine.createPattern("V", 0).addVector(10, 11000000);
  pattern(n101)(engine);
  engine.getChannel(101).addSequence(engine.getPattern("V"), 1);
  engine.getChannel(INT32_MAX).addSequence(engine.getPattern(n101), int64_t{1} << 40);
  Written stopped = exported();
  EXPECT_EQ(stopped.error,
            "Vector on pattern \"V\". voltage = 11.0000000000 is invalid. The value must be "
            "-10.0000000000 <= voltage < = 10.0000000000.");
  EXPECT_EQ(stopped.text,
            "#Pattern,#Event,#Name,#Time,#Voltage\n,,V,0.000000000,0.000000\n"
            ",,,0.000000010,11.000000\n"
            "#Pattern,#Event,#Name,#Time,#Voltage\n,," +
                n101 + ",0.000000000,0.000000\n,,,0.000000010,0.000000\n");

  engine.clear();
  pattern(std::string(102, 'n'))(engine);
  engine.getChannel(101).addSequence(engine.getPattern(std::string(102, 'n')), 1000000000000000000);
  stopped = exported();
  EXPECT_EQ(stopped.error,
            "1st sequence of channel 101: loopCount = 1000000000000000000 is invalid. The value "
            "must be 1 <= loopCount < = 1099511627776.");
  EXPECT_EQ(stopped.text.find("#Channel"), std::string::npos) << stopped.text;
}

// A stream that refuses writes (one opened for reading) fails the export, also when every
// line fits the buffers and only the close meets the failure.
TEST_F(SetupWriterTest, AWriteTheFileRefusesFailsTheExport) {
  engine.createPattern("A", 0).addVector(10, 0);
  EXPECT_EQ(writeText([this](FileHolder& file) { exportAscii(file, engine); }, "r").error,
            "The file \"written.csv\" cannot be written.");
}

// ---- splitting lines -------------------------------------------------------------------------

// The lines readCsvLine finds in the bytes, each as its fields in brackets, then the status
// that ended the reading ("end" or "refused").
std::vector<std::string> split(const std::string& bytes) {
  // Read unconverted, so that the reader meets "\r\n" on every platform.
  FileOf file(bytes, "rb");
  std::vector<std::string> lines;
  CsvLine line;
  for (;;) {
    const int status = readCsvLine(file.get(), line);
    if (status != kCsvLineRead) {
      lines.push_back(status == kCsvEndOfFile ? "end" : "refused");
      return lines;
    }
    std::string fields = "[";
    for (int i = 0; i < line.numberOfColumns; ++i) {
      fields += (i ? "|" : "") + std::string(line.columns[i]);
    }
    lines.push_back(fields + "]");
  }
}

TEST(CsvLineTest, SplitsAtCommasAndLineEnds) {
  const std::string name127(127, 'x');
  const std::string name126(126, 'y');
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {"end"}},
      {"a,b\n,\n\n", {"[a|b]", "[|]", "[]", "end"}},
      // Text after the last separator is no field.
      {"a,b", {"[a]", "end"}},
      {"abc", {"[]", "end"}},
      // Windows line ends; a lone carriage return is an ordinary character.
      {"a,b\r\n,c\r\n", {"[a|b]", "[|c]", "end"}},
      {"a\rb,\r", {"[a\rb]", "end"}},
      {"a,\r\r\n", {"[a|\r]", "end"}},
      // 32 fields are read; a 33rd is refused.
      {std::string(31, ',') + "\n", {"[" + std::string(31, '|') + "]", "end"}},
      {std::string(32, ',') + "\n", {"refused"}},
      {std::string(200, ',') + "\n", {"refused"}},
      // Pieces of at most 127 characters, each a line of its own; "\r\n" counts as one.
      {name127 + ",\n", {"[]", "[|]", "end"}},
      {name126 + "\n", {"[" + name126 + "]", "end"}},
      {name126 + "\r\n", {"[" + name126 + "]", "end"}},
      {std::string("\0a,\xff\x01,", 6) + "\n", {"[|\xff\x01|]", "end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.bytes), c.lines) << c.bytes;
}

// ---- importing -------------------------------------------------------------------------------

// The calls the import made, one text each.
std::vector<std::string>& calls() {
  static std::vector<std::string> recorded;
  return recorded;
}

template <class... Values>
int record(const char* functionName, const char* operation, Values... values) {
  StringStream text;
  text << (*functionName ? "named " : "") << operation;
  ((text << " " << values), ...);
  calls().push_back(text.take());
  return -1;  // never looked at
}

const SetupOperations kRecorded{
    [](const char* f) { return record(f, "clear"); },
    [](const char* f, const char* p, double v) { return record(f, "createPattern", p, v); },
    [](const char* f, const char* p, double t, double v) {
      return record(f, "setVector", p, t, v);
    },
    [](const char* f, const char* p, const char* e, double t, int n, double i, double a, int r) {
      return record(f, "setMeasureEvent", p, e, t, n, i, a, r);
    },
    [](const char* f, const char* p, const char* e, double t, int r) {
      return record(f, "setRangeEvent", p, e, t, r);
    },
    [](const char* f, const char* p, const char* e, double t, double d) {
      return record(f, "setTriggerOutEvent", p, e, t, d);
    },
    [](const char* f, int c, const char* p, double l) { return record(f, "addSequence", c, p, l); },
};

struct Imported {
  std::vector<std::string> calls;
  bool failed;
};

Imported imported(const std::string& text) {
  calls().clear();
  FileOf file(text);
  bool failed = false;
  try {
    importAscii(file.file(), kRecorded);
  } catch (const GeneralException& error) {
    EXPECT_EQ(error.getMessage(), "Internal error occurs.");
    failed = true;
  }
  return {calls(), failed};
}

const char kHeader[] = "#Pattern,#Event,#Name,#Time,#Voltage\n";
const char kClear[] = "clear";

TEST(SetupImportTest, RebuildsPatternsEventsAndSequencesThroughTheOperations) {
  const Imported result = imported(std::string("comment,line\n") + kHeader +
                                   ",,P,0.000000000,0.500000\n"
                                   ",,,0.000000010,1.000000\n"
                                   "\n"
                                   ",,,0.000000030,-2.000000\n" +
                                   kThreeEvents +
                                   // An unknown kind and its data row are passed over.
                                   ",#Other,,,,,,,,#Points\n"
                                   ",,o,0.000000010,,,,,,3\n"
                                   "#Channel,#Id,#Pattern,#Loop\n"
                                   ",101,P,3\n"
                                   // Later rows of the block belong to the first row's channel.
                                   ",102,Q,1\n"
                                   "#Pattern,#Event,#Name,#Time,#Voltage\n"
                                   ",,Q,0,-1\n");
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(result.calls, (std::vector<std::string>{
                              kClear,
                              "createPattern P 0.5000000000",
                              "setVector P 0.0000000100 1.0000000000",
                              "setVector P 0.0000000300 -2.0000000000",
                              "setMeasureEvent P m 0.0000001000 3 0.0000002000 0.0000000500 12001",
                              "setRangeEvent P r 0.0000000000 6002",
                              "setTriggerOutEvent P t 0.0000009900 0.0000000100",
                              "addSequence 101 P 3.0000000000",
                              "addSequence 101 Q 1.0000000000",
                              "createPattern Q -1.0000000000",
                          }));
}

TEST(SetupImportTest, ColumnsAreFoundByTheirKeywords) {
  // Keywords in another order, "#Name" twice (the last counts), and event parameters among
  // other fields.
  const Imported result = imported(
      "#Pattern,#Voltage,#Name,#Time,#Event,#Name\n"
      ",0.25,x,0,,P\n"
      ",1,,0.00000002,,\n"
      ",,,,#TriggerOut,,#Duration\n"
      ",,,0.00000001,,t,0.00000005\n"
      "#Channel,#Loop,#Pattern,#Id\n"
      ",2.5,P,201\n");
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(result.calls, (std::vector<std::string>{
                              kClear,
                              "createPattern P 0.2500000000",
                              "setVector P 0.0000000200 1.0000000000",
                              "setTriggerOutEvent P t 0.0000000100 0.0000000500",
                              "addSequence 201 P 2.5000000000",
                          }));
}

TEST(SetupImportTest, TheEndOfTheFileEndsTheImportAnywhere) {
  const struct {
    std::string text;
    std::vector<std::string> calls;
  } cases[] = {
      {"", {kClear}},
      {"\n\n,,\nanything\n", {kClear}},
      {kHeader, {kClear}},
      {std::string(kHeader) + ",,P,0,0\n,#Measure,,,,,,,,#Points,#Interval,#Averaging,#Rawdata\n",
       {kClear, "createPattern P 0.0000000000"}},
      {"#Channel,#Id,#Pattern,#Loop\n", {kClear}},
      // A name over 127 characters splits its line: a blank piece, then one that ends the
      // block and is passed over.
      {std::string(kHeader) + ",," + std::string(130, 'n') + ",0,0\n", {kClear}},
  };
  for (const auto& c : cases) {
    const Imported result = imported(c.text);
    EXPECT_FALSE(result.failed) << c.text;
    EXPECT_EQ(result.calls, c.calls) << c.text;
  }
}

// Makes every later read of the stream fail: its descriptor is replaced by one of the same
// file open for appending only. What the stream buffered before is still read.
void failReadsOf(FileOf& file) {
  std::FILE* appending = std::fopen(file.getPath().c_str(), "a");
  ASSERT_NE(appending, nullptr);
  ASSERT_GE(dup2(fileno(appending), fileno(file.get())), 0);
  std::fclose(appending);
}

FileOf* failingAfterCreatePattern = nullptr;

TEST(SetupImportTest, AReadErrorIsNoEndOfTheFile) {
  SetupOperations operations = kRecorded;
  operations.createPattern = [](const char* f, const char* p, double v) {
    record(f, "createPattern", p, v);
    if (failingAfterCreatePattern) failReadsOf(*failingAfterCreatePattern);
    return -1;
  };
  const std::string text = std::string(kHeader) + ",,P,0,0\n,,,0.00000001,1\n";
  for (bool fromTheStart : {true, false}) {
    calls().clear();
    FileOf file(text);
    if (fromTheStart) failReadsOf(file);
    failingAfterCreatePattern = fromTheStart ? nullptr : &file;
    std::string error;
    try {
      importAscii(file.file(), operations);
    } catch (const GeneralException& failure) {
      error = failure.getMessage();
    }
    failingAfterCreatePattern = nullptr;
    EXPECT_EQ(error, "The file \"" + file.getPath() + "\" cannot be read.");
    // The rows the stream had buffered are read; then the engine is cleared again.
    const std::vector<std::string> expected =
        fromTheStart ? std::vector<std::string>{kClear, kClear}
                     : std::vector<std::string>{kClear, "createPattern P 0.0000000000",
                                                "setVector P 0.0000000100 1.0000000000", kClear};
    EXPECT_EQ(calls(), expected);
  }
}

TEST(SetupImportTest, StructuralErrorsClearTheEngineAgain) {
  const std::string p = std::string(kHeader) + ",,P,0,0\n";
  const std::string measure = ",#Measure,,,,,,,,#Points,#Interval,#Averaging,#Rawdata\n";
  const struct {
    std::string text;
    std::vector<std::string> callsBefore;
  } cases[] = {
      // A header without one of its keywords, even without data rows.
      {"#Pattern,#Event,#Name,#Time\n", {}},
      {"#Channel,#Id,#Pattern\n", {}},
      // A first row with a time other than 0, with an event keyword, or too short.
      {std::string(kHeader) + ",,P,0.000000010,0\n", {}},
      {std::string(kHeader) + ",#Measure,P,0,0\n", {}},
      {std::string(kHeader) + ",,P,0\n", {}},
      // A vector row that does not reach the voltage.
      {p + ",,,0.00000001\n", {"createPattern P 0.0000000000"}},
      // An event header without a parameter keyword; a data row that is too short.
      {p + ",#Range,,,,,,,,#Points\n,,r,0,,,,,,6001\n", {"createPattern P 0.0000000000"}},
      {p + measure + ",,m,0,,0,,,,3,0.0000001,0\n", {"createPattern P 0.0000000000"}},
      // A channel row that does not reach its fields; the last line without its line end
      // loses its last field.
      {"#Channel,#Id,#Pattern,#Loop\n,101,P\n", {}},
      {"#Channel,#Pattern,#Loop,#Id\n,P,1\n", {}},
      {"#Channel,#Id,#Pattern,#Loop\n,101,P,3\n,,Q,1", {"addSequence 101 P 3.0000000000"}},
      // A line of more than 32 fields, even outside a block.
      {std::string(40, ',') + "\n", {}},
  };
  for (const auto& c : cases) {
    const Imported result = imported(c.text);
    EXPECT_TRUE(result.failed) << c.text;
    std::vector<std::string> expected{kClear};
    expected.insert(expected.end(), c.callsBefore.begin(), c.callsBefore.end());
    expected.push_back(kClear);
    EXPECT_EQ(result.calls, expected) << c.text;
  }
}

}  // namespace
}  // namespace tavro
