// Runs: "QJRP" plays the channel's decoded program on the run clock, values come due at their
// time stamps and leave the memory through "QJMB?", the status word follows, and the
// measured-data faults break each of these on purpose.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "sim_fixture.h"

namespace tavsim_test {
namespace {

using tavsim::ImageSegment;
using tavsim::kAveragedOnly;
using tavsim::kMeasureFirst;
using tavsim::kMeasureLater;
using tavsim::WaveformProgram;
using Clock = std::chrono::steady_clock;

// A segment of a measurement event: its end voltage and duration, its flags, averaging count
// and interval.
ImageSegment measuring(int32_t microvolts, uint64_t ns, uint8_t flags, uint32_t count,
                       uint32_t interval) {
  return {microvolts, ns, 0, flags, count, interval};
}
ImageSegment plain(int32_t microvolts, uint64_t ns) { return {microvolts, ns, 0, 0, 0, 0}; }

// One sequence of one pattern, looped.
WaveformProgram looped(int32_t initialMicrovolts, std::vector<ImageSegment> segments,
                       uint64_t loops) {
  return {{{0, loops}}, {{false, initialMicrovolts, std::move(segments)}}};
}

// Values at 0, 100 ms and 200 ms of a 200.00001 ms run.
WaveformProgram slowProgram() {
  return looped(0, {measuring(0, 200000010, kMeasureFirst, 1, 100000000)}, 1);
}

uint32_t bigEndian(const std::string& bytes, size_t at) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) word = word << 8 | static_cast<unsigned char>(bytes[at + i]);
  return word;
}

class RunTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(tavsim_setTimeScale(0.0), 0);
    send("QJOM 101,1\nQJOM 102,2\n");
  }
  void start(int32_t channel, const WaveformProgram& program) {
    loadImage(channel, encodeImage(program));
    send("QJRP\n");
  }
  int status(int32_t channel) {
    return std::atoi(query("QJST? " + std::to_string(channel) + "\n").c_str());
  }
  // The bytes of one "QJMB?" reply.
  std::string measure(int32_t channel, int32_t count = 2000) {
    send("QJMB? " + std::to_string(channel) + "," + std::to_string(count) + "\n");
    std::string bytes(4 + 4 * 2000, '\0');
    ViUInt32 received = 0;
    EXPECT_EQ(viRead(vi_, reinterpret_cast<ViPBuf>(bytes.data()),
                     static_cast<ViUInt32>(bytes.size()), &received),
              VI_SUCCESS);
    bytes.resize(received);
    return bytes;
  }
  // The values of one reply, checked against the count in its header.
  std::vector<float> values(const std::string& reply) {
    std::vector<float> out;
    if (reply.size() < 4) {
      ADD_FAILURE() << "a reply of " << reply.size() << " bytes";
      return out;
    }
    EXPECT_EQ(reply.size() % 4, 0u);
    EXPECT_EQ(bigEndian(reply, 0), (reply.size() - 4) / 4) << "the header counts the values";
    for (size_t at = 4; at + 4 <= reply.size(); at += 4) {
      uint32_t word = bigEndian(reply, at);
      float value;
      std::memcpy(&value, &word, sizeof value);
      out.push_back(value);
    }
    return out;
  }
  // Every value in the channel's memory, 2000 at a time, until a reply brings none.
  std::vector<float> readAll(int32_t channel) {
    std::vector<float> all;
    for (std::vector<float> block; !(block = values(measure(channel))).empty();) {
      EXPECT_LE(block.size(), 2000u);
      all.insert(all.end(), block.begin(), block.end());
    }
    return all;
  }
};

TEST_F(RunTest, ProgramsMeasureTheirValuesAtTheirStampsWithTheForcedVoltage) {
  struct Value {
    int64_t index;
    int64_t stampNs;
    int32_t microvolts;
  };
  struct Case {
    const char* name;
    WaveformProgram program;
    int64_t count;
    std::vector<Value> values;  // all of them, or some where count is large
  };
  // A ramp of 1 mV per ns with one sampled event of 3 points across it.
  const tavsim::ImagePattern ramp = {
      false,
      0,
      {plain(100000, 100), measuring(310000, 210, kMeasureFirst, 1, 100), plain(400000, 90)}};
  const Case cases[] = {
      {"one sequence",
       {{{0, 1}}, {ramp}},
       3,
       {{0, 100, 100000}, {1, 200, 200000}, {2, 300, 300000}}},
      // The second sequence starts after its 50 ns hold, at its own initial voltage.
      {"two sequences",
       {{{0, 1}, {1, 1}}, {ramp, {false, 500000, {measuring(700000, 20, kMeasureFirst, 1, 10)}}}},
       5,
       {{0, 100, 100000}, {1, 200, 200000}, {2, 300, 300000}, {3, 450, 500000}, {4, 460, 600000}}},
      // A value at the very start of a later loop sees where the loop before ended (0.2 V).
      {"loops",
       looped(0, {measuring(600000, 60, kMeasureFirst, 1, 50), plain(200000, 40)}, 3),
       6,
       {{0, 0, 0},
        {1, 50, 500000},
        {2, 100, 200000},
        {3, 150, 500000},
        {4, 200, 200000},
        {5, 250, 500000}}},
      // Averages over 20 ns windows, stamped at their middles.
      {"averaging",
       looped(0, {measuring(220000, 220, kMeasureFirst | kAveragedOnly, 4, 100), plain(300000, 80)},
              1),
       3,
       {{0, 10, 10000}, {1, 110, 110000}, {2, 210, 210000}}},
      // The 4 raw samples of each of 2 windows; the event spans two segments.
      {"raw data",
       looped(0,
              {measuring(60000, 60, kMeasureFirst, 4, 100),
               measuring(120000, 60, kMeasureLater, 4, 100)},
              1),
       8,
       {{0, 0, 0},
        {1, 5, 5000},
        {2, 10, 10000},
        {3, 15, 15000},
        {4, 100, 100000},
        {5, 105, 105000},
        {6, 110, 110000},
        {7, 115, 115000}}},
      // Two events back to back; half microvolts round away from zero.
      {"rounding",
       looped(0, {measuring(-1, 20, kMeasureFirst, 1, 10), measuring(2, 20, kMeasureFirst, 1, 10)},
              1),
       4,
       {{0, 0, 0}, {1, 10, -1}, {2, 20, -1}, {3, 30, 1}}},
      {"beyond 10000 values",
       looped(0, {measuring(1000000, 1000, kMeasureFirst, 1, 10)}, 120),
       12000,
       {{0, 0, 0},
        {99, 990, 990000},
        {100, 1000, 1000000},
        {101, 1010, 10000},
        {11999, 119990, 990000}}},
  };
  for (const Case& c : cases) {
    loadImage(101, encodeImage(c.program));
    for (TavsimValueModel model : {TAVSIM_VALUE_VOLTAGE, TAVSIM_VALUE_INDEX, TAVSIM_VALUE_TIME}) {
      ASSERT_EQ(tavsim_setValueModel(101, model), 0);
      send("QJRP\n");
      std::vector<float> all = readAll(101);
      ASSERT_EQ(static_cast<int64_t>(all.size()), c.count) << c.name;
      for (const Value& v : c.values) {
        float value = all[static_cast<size_t>(v.index)];
        if (model == TAVSIM_VALUE_VOLTAGE) {
          EXPECT_EQ(value, static_cast<float>(v.microvolts / 1e6)) << c.name << " " << v.index;
        } else if (model == TAVSIM_VALUE_INDEX) {
          EXPECT_EQ(value, static_cast<float>(v.index)) << c.name << " " << v.index;
        } else {
          EXPECT_FLOAT_EQ(value, static_cast<float>(v.stampNs / 1e9)) << c.name << " " << v.index;
        }
      }
    }
  }
  EXPECT_EQ(tavsim_errorCount(), 0);
}

TEST_F(RunTest, LoopCountsOf2To40AreComputedNotExpanded) {
  tavsim_setValueModel(101, TAVSIM_VALUE_TIME);
  start(101, looped(0, {measuring(1000000, 1000, kMeasureFirst, 1, 500)}, uint64_t(1) << 40));
  EXPECT_EQ(status(101), 2) << "over at scale 0, values remain";
  std::vector<float> block = values(measure(101));
  ASSERT_EQ(block.size(), 2000u);
  EXPECT_FLOAT_EQ(block[1999], 999500e-9f);
  ASSERT_EQ(tavsim_setTimeScale(1.0), 0);
  send("QJRP\n");
  EXPECT_EQ(status(101), 3) << "a run of 2^40 us goes on";
}

TEST_F(RunTest, ValuesComeDueOnTheRunClock) {
  ASSERT_EQ(tavsim_setTimeScale(1.0), 0);
  tavsim_setValueModel(101, TAVSIM_VALUE_INDEX);
  loadImage(101, encodeImage(slowProgram()));
  // The run clock at a read lies between the ends of these spans.
  const Clock::time_point beforeRun = Clock::now();
  send("QJRP\n");
  const Clock::time_point afterRun = Clock::now();
  auto dueAfter = [](Clock::duration elapsed) {
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    return ns < 0 ? 0 : std::min<int64_t>(3, ns / 100000000 + 1);
  };
  std::vector<float> seen;
  bool partly = false;
  while (seen.size() < 3 && Clock::now() - beforeRun < std::chrono::seconds(10)) {
    const Clock::time_point before = Clock::now();
    std::vector<float> block = values(measure(101));
    const Clock::time_point after = Clock::now();
    seen.insert(seen.end(), block.begin(), block.end());
    EXPECT_GE(static_cast<int64_t>(seen.size()), dueAfter(before - afterRun));
    EXPECT_LE(static_cast<int64_t>(seen.size()), dueAfter(after - beforeRun));
    partly = partly || (seen.size() == 1 || seen.size() == 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(seen, (std::vector<float>{0, 1, 2}));
  EXPECT_TRUE(partly) << "the values came one by one";
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(status(101), 0) << "the run has ended and its values are read";
}

TEST_F(RunTest, TheTimeScaleChangesRunningClocksFromWhereTheyStand) {
  // At this rate the clock stays near 0 for the test's duration: only the value at 0 is due.
  ASSERT_EQ(tavsim_setTimeScale(1e-12), 0);
  start(101, slowProgram());
  EXPECT_EQ(status(101), 3);
  EXPECT_EQ(values(measure(101)).size(), 1u);
  EXPECT_EQ(status(101), 1);
  ASSERT_EQ(tavsim_setTimeScale(0.0), 0);
  EXPECT_EQ(status(101), 2) << "over at once";
  EXPECT_EQ(values(measure(101)).size(), 2u);
  EXPECT_EQ(status(101), 0);
  EXPECT_EQ(tavsim_setTimeScale(-1.0), -1);
  EXPECT_EQ(tavsim_setTimeScale(std::numeric_limits<double>::infinity()), -1);
}

TEST_F(RunTest, TheEnvironmentSetsTheTimeScaleAtReset) {
  static char zero[] = "TAVSIM_TIME_SCALE=0";
  static char junk[] = "TAVSIM_TIME_SCALE=fast";
  static char none[] = "TAVSIM_TIME_SCALE=";
  putenv(zero);
  SimTest::SetUp();
  send("QJOM 101,1\n");
  start(101, slowProgram());
  EXPECT_EQ(status(101), 2) << "scale 0";
  putenv(junk);
  SimTest::SetUp();
  send("QJOM 101,1\n");
  start(101, slowProgram());
  EXPECT_EQ(status(101), 3) << "scale 1";
  putenv(none);
}

TEST_F(RunTest, OnlyChannelsWithAProgramInARunModeRun) {
  const std::string image = encodeImage(slowProgram());
  loadImage(101, image);
  loadImage(201, image);
  loadImage(202, image);
  send("QJOM 201,0\nQJOM 202,1\nQJSP 202,1\nQJRP\n");
  EXPECT_EQ(status(101), 2);
  EXPECT_EQ(status(102), 0) << "no program";
  EXPECT_EQ(status(201), 0) << "DC mode";
  EXPECT_EQ(status(202), 0) << "sp mode";
  EXPECT_EQ(query("QJST?\n"), "2\n");
  send("QJRST\n");
  EXPECT_EQ(status(101), 0) << "the reset ends the run and clears the memory";
}

TEST_F(RunTest, StopKeepsTheValuesProducedAndClearRemovesThem) {
  ASSERT_EQ(tavsim_setTimeScale(1e-12), 0);
  start(101, slowProgram());
  loadImage(102, encodeImage(slowProgram()));
  send("QJRP\nQJPP 101\n");
  EXPECT_EQ(status(101), 2) << "stopped; the value at 0 remains";
  EXPECT_EQ(status(102), 3);
  ASSERT_EQ(tavsim_setTimeScale(0.0), 0);
  EXPECT_EQ(values(measure(101)).size(), 1u) << "a stopped clock stands still";
  EXPECT_EQ(status(101), 0);
  EXPECT_EQ(status(102), 2);
  send("QJBC 102\n");
  EXPECT_EQ(status(102), 0);
  EXPECT_EQ(values(measure(102)).size(), 0u);

  send("QJRP\n");
  EXPECT_EQ(status(101), 2) << "a new run";
  send("QJPP\nQJBC\n");
  EXPECT_EQ(query("QJST?\n"), "0\n");
}

TEST_F(RunTest, ARunPlaysTheProgramItStartedWith) {
  tavsim_setValueModel(101, TAVSIM_VALUE_INDEX);
  start(101, slowProgram());
  loadImage(101, encodeImage(looped(0, {measuring(0, 10, kMeasureFirst, 1, 10)}, 1)));
  EXPECT_EQ(readAll(101).size(), 3u);
  send("QJRP\n");
  EXPECT_EQ(readAll(101).size(), 1u);
}

TEST_F(RunTest, MeasurementDisabledProducesNoValues) {
  ASSERT_EQ(tavsim_setTimeScale(1e-12), 0);
  send("QJMDC 101,0\n");
  start(101, slowProgram());
  EXPECT_EQ(status(101), 1) << "running, nothing in memory";
  ASSERT_EQ(tavsim_setTimeScale(0.0), 0);
  EXPECT_EQ(status(101), 0);
  EXPECT_EQ(values(measure(101)).size(), 0u);
}

TEST_F(RunTest, QueuedRepliesComeBeforeTheMemory) {
  start(101, slowProgram());
  const std::string queued("\0\0\0\0", 4);
  ASSERT_EQ(tavsim_queueMeasureReply(101, queued.data(), queued.size()), 0);
  EXPECT_EQ(measure(101), queued);
  EXPECT_EQ(values(measure(101, 2)).size(), 2u) << "count bounds the reply";
  EXPECT_EQ(values(measure(101)).size(), 1u);
}

TEST_F(RunTest, FailedTransferQueuesAnAnnouncedErrorAndKeepsTheValues) {
  ASSERT_EQ(tavsim_failMeasureTransfer(101, 1), 0);
  start(101, slowProgram());
  send("QJMB? 101,2000\n");
  EXPECT_EQ(statusByte(), 0x30);
  ViByte buffer[8];
  EXPECT_EQ(viRead(vi_, buffer, sizeof buffer, nullptr), VI_ERROR_TMO);
  EXPECT_EQ(drainErrors(), std::vector<std::string>{"-300,\"Device-specific error; measured data "
                                                    "transfer failed; QJMB? 101,2000\"\n"});
  EXPECT_EQ(values(measure(101)).size(), 3u);
  EXPECT_EQ(tavsim_failMeasureTransfer(301, 1), -1);
}

TEST_F(RunTest, FlaggedHeadersCarryValuesThatStayInMemory) {
  tavsim_setValueModel(101, TAVSIM_VALUE_INDEX);
  start(101, slowProgram());
  ASSERT_EQ(tavsim_setMeasureHeaderBits(101, 0x40, 1), 0);
  std::string flagged = measure(101);
  ASSERT_EQ(flagged.size(), 16u);
  EXPECT_EQ(static_cast<unsigned char>(flagged[0]), 0x40);
  ASSERT_EQ(tavsim_setMeasureHeaderBits(101, 0x80, 1), 0);
  EXPECT_EQ(static_cast<unsigned char>(measure(101)[0]), 0x80);
  EXPECT_EQ(values(measure(101)), (std::vector<float>{0, 1, 2}));
  for (int bits : {0, 0x20, 0x41, 0x100}) EXPECT_EQ(tavsim_setMeasureHeaderBits(101, bits, 1), -1);
}

TEST_F(RunTest, ExtraValuesComeAtTheRunsEnd) {
  ASSERT_EQ(tavsim_setExtraMeasureValues(101, 2), 0);
  tavsim_setValueModel(101, TAVSIM_VALUE_TIME);
  ASSERT_EQ(tavsim_setTimeScale(1e-12), 0);
  start(101, slowProgram());
  EXPECT_EQ(values(measure(101)).size(), 1u);
  ASSERT_EQ(tavsim_setTimeScale(0.0), 0);
  std::vector<float> rest = values(measure(101));
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_FLOAT_EQ(rest[3], 0.20000001f);
  EXPECT_EQ(tavsim_setExtraMeasureValues(101, -1), -1);
}

TEST_F(RunTest, LeftoverDataKeepsTheDataBitAfterTheLastValue) {
  ASSERT_EQ(tavsim_setLeftoverData(101, 1), 0);
  start(101, slowProgram());
  EXPECT_EQ(readAll(101).size(), 3u);
  send("QJBC 101\n");
  EXPECT_EQ(status(101), 2);
  tavsim_setLeftoverData(101, 0);
  EXPECT_EQ(status(101), 0);
}

TEST_F(RunTest, AnEndlessRunKeepsRunningUntilStopped) {
  ASSERT_EQ(tavsim_setEndlessRun(101, 1), 0);
  start(101, slowProgram());
  EXPECT_EQ(readAll(101).size(), 3u) << "every value came";
  EXPECT_EQ(status(101), 1);
  send("QJPP 101\n");
  EXPECT_EQ(status(101), 0);
}

TEST_F(RunTest, ClearFaultsEndsTheMeasuredDataFaults) {
  tavsim_failMeasureTransfer(101, TAVSIM_ALWAYS);
  tavsim_setMeasureHeaderBits(101, 0xC0, TAVSIM_ALWAYS);
  tavsim_setExtraMeasureValues(101, 5);
  tavsim_setLeftoverData(101, 1);
  tavsim_setEndlessRun(101, 1);
  start(101, slowProgram());
  tavsim_clearFaults();
  std::string reply = measure(101);
  EXPECT_EQ(reply[0], 0);
  EXPECT_EQ(values(reply).size(), 3u);
  EXPECT_EQ(status(101), 0);
  EXPECT_EQ(tavsim_errorCount(), 0);
}

}  // namespace
}  // namespace tavsim_test
