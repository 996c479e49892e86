// The module channel's measured data: time stamps and measurement-event occurrences over
// sequences and loops, completed events by values received, the data gate, the block fetch
// with its limits, the refusals of missing values (not ready, aborted, corrupted, too many),
// event completion and the status decision table, over a fake instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "channel/channel_test_support.h"
#include "channel/fake_command.h"
#include "channel/tavro_channel.h"
#include "core/exception.h"
#include "pattern/event.h"
#include "pattern/pattern.h"

namespace tavro {
namespace {

using Calls = std::vector<std::string>;

constexpr int64_t k2To40 = int64_t{1} << 40;
constexpr double kTimeTolerance = 1e-15;

void addMeasurement(Pattern& pattern, const std::string& name, int64_t time, int32_t points,
                    int64_t interval, int64_t averaging = 0, int32_t rawData = 0) {
  pattern.setEvent(
      std::make_unique<MeasurementEvent>(name, time, points, interval, averaging, rawData),
      nullptr);
}

// 1000 ns long, with one measurement event "m" of 3 values at 100, 200 and 300 ns.
Pattern threeValues(const std::string& name = "p") {
  Pattern pattern = makePattern(name, 0, {{1000, 1000000}});
  addMeasurement(pattern, "m", 100, 3, 100);
  return pattern;
}

// A pattern of `length` ns without events.
Pattern plain(const std::string& name, int64_t length) {
  return makePattern(name, 0, {{length, 0}});
}

std::vector<double> timesInNs(TAVROChannel& channel, int32_t offset, int32_t size) {
  std::vector<double> times(static_cast<std::size_t>(size));
  channel.getMeasureTimes(offset, &size, times.data());
  times.resize(static_cast<std::size_t>(size));
  for (double& t : times) t *= 1e9;
  return times;
}

struct Occurrence {
  std::string pattern;
  std::string event;
  int32_t cycle;
  double loop;
  int32_t count;
  int32_t offset;
  int32_t size;
};

Occurrence occurrenceAt(TAVROChannel& channel, int32_t index) {
  char pattern[32];
  char event[32];
  Occurrence o;
  channel.getMeasureEvent(index, pattern, event, &o.cycle, &o.loop, &o.count, &o.offset, &o.size);
  o.pattern = pattern;
  o.event = event;
  return o;
}

void expectOccurrence(TAVROChannel& channel, int32_t index, const Occurrence& expected) {
  Occurrence o = occurrenceAt(channel, index);
  EXPECT_EQ(o.pattern, expected.pattern) << "event " << index;
  EXPECT_EQ(o.event, expected.event) << "event " << index;
  EXPECT_EQ(o.cycle, expected.cycle) << "event " << index;
  EXPECT_EQ(o.loop, expected.loop) << "event " << index;
  EXPECT_EQ(o.count, expected.count) << "event " << index;
  EXPECT_EQ(o.offset, expected.offset) << "event " << index;
  EXPECT_EQ(o.size, expected.size) << "event " << index;
}

// "p" played twice, then once, on an active channel that measures: 9 values, 3 events.
struct RunRig {
  explicit RunRig(int mode = 1, int measureEnabled = 1) {
    fake.operationMode = mode;
    fake.measureEnabled = measureEnabled;
    channel = std::make_unique<TAVROChannel>(101, &fake);
    channel->addSequence(p, 2);
    channel->addSequence(p, 1);
    fake.take();
  }
  // Starts the run as the engine does, after the download, and forgets the calls so far.
  void execute() {
    channel->download();
    channel->execute();
    fake.take();
  }
  // n values i * 0.5 from value `first` on, as one block of the instrument.
  void arrive(int first, int n) {
    std::vector<double> block;
    for (int i = first; i < first + n; ++i) block.push_back(i * 0.5);
    fake.measureBlocks.push_back(block);
  }

  Pattern p = threeValues();
  FakeCommand fake;
  std::unique_ptr<TAVROChannel> channel;
};

// The channel's end time: two loops, the hold, one loop.
constexpr double kEndTime = 3050e-9;
const std::vector<double> kValueNs = {100, 200, 300, 1100, 1200, 1300, 2150, 2250, 2350};

TEST(MeasurementTablesTest, TwoSequencesOfOnePattern) {
  RunRig run;
  TAVROChannel& channel = *run.channel;
  ASSERT_EQ(channel.getMeasureTimeSize(), 9);
  for (int32_t offset = 0; offset < 9; ++offset) {
    std::vector<double> times = timesInNs(channel, offset, 20);
    ASSERT_EQ(times.size(), 9u - offset) << "offset " << offset;
    for (std::size_t i = 0; i < times.size(); ++i) {
      EXPECT_NEAR(times[i], kValueNs[offset + i], 1e-6) << "value " << offset + i;
    }
  }
  // Value 6: two loops, the hold, then the event's first time.
  EXPECT_NEAR(channel.getMeasureTime(6), (2 * 1000 + 50 + 100) / 1e9, kTimeTolerance);
  EXPECT_EQ(timesInNs(channel, 2, 2).size(), 2u);

  ASSERT_EQ(channel.getMeasureEventSize(), 3);
  expectOccurrence(channel, 0, {"p", "m", 0, 0.0, 0, 0, 3});
  expectOccurrence(channel, 1, {"p", "m", 0, 1.0, 0, 3, 3});
  expectOccurrence(channel, 2, {"p", "m", 1, 0.0, 0, 6, 3});
  for (int32_t index = 0; index < 3; ++index) {
    double time, interval, averaging;
    int32_t points, raw;
    channel.getMeasureEventAttribute(index, &time, &points, &interval, &averaging, &raw);
    EXPECT_DOUBLE_EQ(time, 100e-9);
    EXPECT_EQ(points, 3);
    EXPECT_DOUBLE_EQ(interval, 100e-9);
    EXPECT_EQ(averaging, 0.0);
    EXPECT_EQ(raw, 0);
  }

  // Values received -> events complete.
  const int32_t completed[][2] = {{0, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {8, 2}, {9, 3}};
  for (const auto& [received, events] : completed) {
    EXPECT_EQ(channel.getCompletedMeasureEventCount(received), events) << received;
  }

  const std::string internal = "Internal error occurs.";
  double out[1];
  int32_t size = 1;
  int32_t i32;
  double d;
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { channel.getMeasureTimes(9, &size, out); }),
            "offset = 9 is invalid. The value must be 0 <= offset <= 8.");
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { channel.getMeasureTimes(-1, &size, out); }),
            "offset = -1 is invalid. The value must be 0 <= offset <= 8.");
  size = 0;
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { channel.getMeasureTimes(0, &size, out); }),
            "size = 0 must be greater than or equal to 1.");
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { channel.getMeasureTime(9); }),
            "index = 9 is invalid. The value must be 0 <= index <= 8.");
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { occurrenceAt(channel, 3); }),
            "index = 3 is invalid. The value must be 0 <= index <= 2.");
  EXPECT_EQ(messageOf<GeneralException>(
                [&] { channel.getMeasureEventAttribute(-1, &d, &i32, &d, &d, &i32); }),
            internal);
  EXPECT_EQ(messageOf<GeneralException>([&] { channel.getCompletedMeasureEventCount(-1); }),
            internal);
}

TEST(MeasurementTablesTest, SequencesWithoutValuesAndEventsOfOneName) {
  // Per loop of r: "a" at 0 (2 values, 0 and 50 ns), "b" at 300, "a" at 500 averaged over
  // 20 ns (stamped in the middle of its window); set out of order.
  Pattern r = makePattern("r", 0, {{1000, 0}});
  addMeasurement(r, "a", 500, 1, 10, 20);
  addMeasurement(r, "b", 300, 1, 10);
  addMeasurement(r, "a", 0, 2, 50);
  Pattern q = plain("q", 500);
  TAVROChannel channel(101, nullptr);
  channel.addSequence(r, 2);
  channel.addSequence(q, 1);
  channel.addSequence(r, 1);

  // The third sequence starts after two loops, the hold, q and the hold: 2600 ns.
  const std::vector<double> expected = {0,    50,   300,  510,  1000, 1050,
                                        1300, 1510, 2600, 2650, 2900, 3110};
  ASSERT_EQ(channel.getMeasureTimeSize(), 12);
  std::vector<double> times = timesInNs(channel, 0, 12);
  ASSERT_EQ(times.size(), expected.size());
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1e-6) << i;
  EXPECT_NEAR(timesInNs(channel, 7, 2)[1], 2600, 1e-6);  // a walk across q

  ASSERT_EQ(channel.getMeasureEventSize(), 9);
  const Occurrence occurrences[] = {
      {"r", "a", 0, 0, 0, 0, 2}, {"r", "b", 0, 0, 0, 2, 1},  {"r", "a", 0, 0, 1, 3, 1},
      {"r", "a", 0, 1, 0, 4, 2}, {"r", "b", 0, 1, 0, 6, 1},  {"r", "a", 0, 1, 1, 7, 1},
      {"r", "a", 1, 0, 0, 8, 2}, {"r", "b", 1, 0, 0, 10, 1}, {"r", "a", 1, 0, 1, 11, 1},
  };
  for (int32_t i = 0; i < 9; ++i) expectOccurrence(channel, i, occurrences[i]);
  double time, interval, averaging;
  int32_t points, raw;
  channel.getMeasureEventAttribute(8, &time, &points, &interval, &averaging, &raw);
  EXPECT_DOUBLE_EQ(time, 500e-9);
  EXPECT_DOUBLE_EQ(averaging, 20e-9);

  const int32_t completed[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {8, 6}, {11, 8}, {12, 9}};
  for (const auto& [received, events] : completed) {
    EXPECT_EQ(channel.getCompletedMeasureEventCount(received), events) << received;
  }
}

TEST(MeasurementTablesTest, OccurrencesWithoutValuesAreCompleteOnceTheValuesBeforeThemAre) {
  // z3: "z" of no points at 0, then "m" of 3 values; played twice, then p once, then z alone
  // (one occurrence of no points and no value at all) twice. 9 values, 7 occurrences:
  // z m z m (values 0-2, 3-5), m of p (6-8), z z (both at 9, after the last value).
  Pattern z3 = makePattern("z3", 0, {{1000, 0}});
  addMeasurement(z3, "z", 0, 0, 10);
  addMeasurement(z3, "m", 100, 3, 100);
  Pattern p = threeValues();
  Pattern z = makePattern("z", 0, {{1000, 0}});
  addMeasurement(z, "z", 0, 0, 10);
  TAVROChannel channel(101, nullptr);
  channel.addSequence(z3, 2);
  channel.addSequence(p, 1);
  channel.addSequence(z, 2);
  ASSERT_EQ(channel.getMeasureTimeSize(), 9);
  ASSERT_EQ(channel.getMeasureEventSize(), 7);
  expectOccurrence(channel, 2, {"z3", "z", 0, 1.0, 0, 3, 0});
  expectOccurrence(channel, 5, {"z", "z", 0, 0.0, 0, 9, 0});

  // Values received -> occurrences complete, never more than there are.
  const int32_t completed[][2] = {{0, 1}, {2, 1}, {3, 3}, {5, 3}, {6, 4}, {8, 4}, {9, 7}};
  for (const auto& [received, events] : completed) {
    EXPECT_EQ(channel.getCompletedMeasureEventCount(received), events) << received;
  }

  // Without any value, every occurrence is complete from the start.
  TAVROChannel empty(102, nullptr);
  empty.addSequence(z, 3);
  EXPECT_EQ(empty.getCompletedMeasureEventCount(0), 3);
}

TEST(MeasurementTablesTest, ChannelWithoutMeasurementEvents) {
  Pattern q = plain("q", 500);
  TAVROChannel channel(101, nullptr);
  channel.addSequence(q, 3);
  EXPECT_EQ(channel.getMeasureTimeSize(), 0);
  EXPECT_EQ(channel.getMeasureEventSize(), 0);
  double out[1];
  int32_t size = 1;
  int32_t i32;
  double d;
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { channel.getMeasureTimes(0, &size, out); }),
            "offset = 0 is invalid. The value must be 0 <= offset <= -1.");
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.getMeasureTime(0); }),
            "There is no measure event on channel 101.");
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { occurrenceAt(channel, 0); }),
            "index = 0 is invalid. The value must be 0 <= index <= -1.");
  EXPECT_EQ(messageOf<GeneralException>(
                [&] { channel.getMeasureEventAttribute(0, &d, &i32, &d, &d, &i32); }),
            "Internal error occurs.");
  // No values, no events: none complete, none missing.
  EXPECT_EQ(channel.getCompletedMeasureEventCount(0), 0);
}

TEST(MeasurementTablesTest, LoopCountsOf2To40AreNeverExpanded) {
  // q 2^40 times without values, then p 700 000 000 times: 2.1e9 values, 7e8 events.
  Pattern q = plain("q", 500);
  Pattern p = threeValues();
  FakeCommand fake;
  fake.measureEnabled = 1;
  TAVROChannel channel(101, &fake);
  channel.addSequence(q, k2To40);
  channel.addSequence(p, 700000000);
  ASSERT_EQ(channel.getMeasureTimeSize(), 2100000000);
  ASSERT_EQ(channel.getMeasureEventSize(), 700000000);

  const double start = 500.0 * static_cast<double>(k2To40) + 50;  // of p, in ns
  const int64_t loop = 666666666;                                 // of value 2e9 + 1
  EXPECT_NEAR(channel.getMeasureTime(2000000000),
              (start + static_cast<double>(loop) * 1000 + 300) / 1e9, 1e-9);
  std::vector<double> times = timesInNs(channel, 2099999999, 5);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_NEAR(times[0], start + 699999999.0 * 1000 + 300, 1e-3);
  expectOccurrence(channel, static_cast<int32_t>(loop),
                   {"p", "m", 0, static_cast<double>(loop), 0, 1999999998, 3});
  EXPECT_EQ(channel.getCompletedMeasureEventCount(2000000000), loop);

  channel.execute();
  fake.take();
  int32_t completed, index, offset, size;
  channel.isMeasureEventCompleted("p", "m", 0, loop, 0, &completed, &index, &offset, &size);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(index, loop);
  EXPECT_EQ(offset, 1999999998);
  EXPECT_EQ(fake.take(), Calls{"getMeasureData 101,2000"});

  // Counts beyond an int are refused, not cut.
  TAVROChannel beyond(102, nullptr);
  beyond.addSequence(p, k2To40);
  EXPECT_THROW(beyond.getMeasureTimeSize(), GeneralException);
  EXPECT_THROW(beyond.getMeasureEventSize(), GeneralException);
}

// A measurement event's settings, in ns.
struct EventSettings {
  const char* name;
  int64_t time;
  int32_t points;
  int64_t interval;
  int64_t averaging;
  int32_t rawData;
};

struct PatternSettings {
  const char* name;
  int64_t length;
  // In start order.
  std::vector<EventSettings> events;
};

// The times within a loop, in ns, of a pattern's values, straight from its events' settings:
// a single sample at its point's start, an average in the middle of its window, raw samples
// 5 ns apart from their window's start.
std::vector<double> valueTimesInLoop(const PatternSettings& settings) {
  std::vector<double> times;
  for (const EventSettings& e : settings.events) {
    if (e.rawData != 0 && e.averaging != 0) {
      const int64_t samples = e.averaging / 5;
      for (int64_t k = 0; k < e.points * samples; ++k) {
        times.push_back(static_cast<double>(e.time + k / samples * e.interval + k % samples * 5));
      }
    } else {
      for (int64_t k = 0; k < e.points; ++k) {
        const double start = static_cast<double>(e.time + k * e.interval);
        times.push_back(e.averaging != 0 ? start + static_cast<double>(e.averaging) / 2.0 : start);
      }
    }
  }
  return times;
}

uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(MeasurementTablesTest, BlockStampsAreThePerValueSumsBitForBit) {
  // Per loop of a: a zero-point event at its start, 3 single samples, 2 averages and 2 windows
  // of 4 raw samples: 13 values. Of b, on an odd length: 7 single samples and 1 average. n has
  // none. The last sequence's loop starts reach 82 s, where the sum of the loop's start and the
  // time within the loop rounds differently from the time counted in ns.
  const std::vector<PatternSettings> settings = {
      {"a",
       1000,
       {{"z", 0, 0, 10, 0, 0},
        {"x", 100, 3, 100, 0, 0},
        {"y", 400, 2, 100, 20, 0},
        {"r", 600, 2, 100, 20, 1}}},
      {"b", 330, {{"e", 10, 7, 30, 0, 0}, {"f", 250, 1, 10, 30, 0}}},
      {"n", 70, {}},
  };
  // Each sequence as (pattern, loops).
  const std::vector<std::pair<int, int64_t>> sequences = {
      {0, 3}, {2, 2}, {1, 5}, {0, 1}, {2, 1}, {0, 2}, {1, 250000000}};

  std::vector<Pattern> patterns;
  std::vector<std::vector<double>> inLoop;
  for (const PatternSettings& pattern : settings) {
    patterns.push_back(plain(pattern.name, pattern.length));
    for (const EventSettings& e : pattern.events) {
      addMeasurement(patterns.back(), e.name, e.time, e.points, e.interval, e.averaging, e.rawData);
    }
    inLoop.push_back(valueTimesInLoop(pattern));
  }
  TAVROChannel channel(101, nullptr);
  for (const auto& [pattern, loops] : sequences) channel.addSequence(patterns[pattern], loops);

  // The stamp of value i, one value at a time: the start of its loop over the sequences, their
  // loops and the 50 ns holds between sequences, in seconds, plus its time within the loop in
  // seconds.
  int64_t total = 0;
  for (const auto& [pattern, loops] : sequences) {
    total += static_cast<int64_t>(inLoop[pattern].size()) * loops;
  }
  auto stampOf = [&](int64_t i) {
    int64_t start = 0;
    for (const auto& [pattern, loops] : sequences) {
      const std::vector<double>& times = inLoop[pattern];
      const auto perLoop = static_cast<int64_t>(times.size());
      if (i < perLoop * loops) {
        const int64_t loopStart = start + i / perLoop * settings[pattern].length;
        return static_cast<double>(loopStart) / 1e9 + times[i % perLoop] / 1e9;
      }
      i -= perLoop * loops;
      start += settings[pattern].length * loops + 50;
    }
    ADD_FAILURE() << "no value " << i;
    return 0.0;
  };

  ASSERT_EQ(channel.getMeasureTimeSize(), total);
  auto expectBlock = [&](int32_t offset, int32_t size) {
    std::vector<double> times(static_cast<std::size_t>(size));
    int32_t written = size;
    channel.getMeasureTimes(offset, &written, times.data());
    ASSERT_EQ(written, std::min<int64_t>(size, total - offset)) << offset << " + " << size;
    for (int32_t k = 0; k < written; ++k) {
      const double expected = stampOf(offset + k);
      ASSERT_EQ(bitsOf(times[static_cast<std::size_t>(k)]), bitsOf(expected))
          << "value " << offset + k << " of the block " << offset << " + " << size << ": "
          << times[static_cast<std::size_t>(k)] << " instead of " << expected;
    }
  };
  // Every start in the short sequences and into the long one, with blocks within a loop, of
  // one loop, across loops, across sequences and the holds, and past several sequences.
  for (int32_t offset = 0; offset < 160; ++offset) {
    for (int32_t size : {1, 2, 8, 12, 13, 14, 27, 60, 200}) expectBlock(offset, size);
  }
  // Blocks of the long sequence from anywhere, of up to 30000 values, with a fixed seed; and
  // the last values, with a size past them.
  std::mt19937_64 random(20261101);
  for (int n = 0; n < 300; ++n) {
    const auto offset = static_cast<int32_t>(random() % static_cast<uint64_t>(total));
    expectBlock(offset, 1 + static_cast<int32_t>(random() % 30000));
  }
  expectBlock(static_cast<int32_t>(total - 17), 100);
}

// The five result queries, each as a call that throws or returns.
std::vector<std::pair<const char*, std::function<void(TAVROChannel&)>>> resultQueries() {
  return {
      {"getMeasureValueSize",
       [](TAVROChannel& c) {
         int32_t m, t;
         c.getMeasureValueSize(&m, &t);
       }},
      {"getMeasureValue",
       [](TAVROChannel& c) {
         double v;
         c.getMeasureValue(0, &v);
       }},
      {"getMeasureValues",
       [](TAVROChannel& c) {
         double v[9];
         int32_t size = 9;
         c.getMeasureValues(0, &size, v);
       }},
      {"getCompletedMeasureEventSize",
       [](TAVROChannel& c) {
         int32_t m, t;
         c.getCompletedMeasureEventSize(&m, &t);
       }},
      {"isMeasureEventCompleted",
       [](TAVROChannel& c) {
         int32_t completed = 7, index, offset, size;
         c.isMeasureEventCompleted("p", "m", 0, 0, 0, &completed, &index, &offset, &size);
         EXPECT_EQ(completed, 0);
       }},
  };
}

TEST(MeasuredDataTest, ResultsNeedARunOnTheCurrentCompiledState) {
  const std::string outOfDate = "Result out of date.";
  RunRig fresh;
  RunRig changed;
  changed.execute();
  changed.p.addVector(10, 0);
  RunRig recompiled;
  recompiled.execute();
  recompiled.channel->compile();
  for (RunRig* run : {&fresh, &changed, &recompiled}) {
    for (const auto& [name, query] : resultQueries()) {
      EXPECT_EQ(messageOf<DataOutOfDateException>([&] { query(*run->channel); }), outOfDate)
          << name;
    }
    EXPECT_TRUE(run->fake.take().empty());  // the gate comes before the fetch
  }

  // After the run start, without a session the fetch needs one; the gate still comes first.
  RunRig detached;
  detached.execute();
  detached.channel->setCommand(nullptr);
  int32_t m, t;
  EXPECT_EQ(
      messageOf<IllegalContextException>([&] { detached.channel->getMeasureValueSize(&m, &t); }),
      "A session has not opened yet.");
  detached.p.addVector(10, 0);
  EXPECT_EQ(
      messageOf<DataOutOfDateException>([&] { detached.channel->getMeasureValueSize(&m, &t); }),
      outOfDate);
}

TEST(MeasuredDataTest, ValuesAreServedOnceReceived) {
  RunRig run;
  TAVROChannel& channel = *run.channel;
  run.execute();
  run.arrive(0, 4);
  int32_t measured = -1;
  int32_t total = -1;
  channel.getMeasureValueSize(&measured, &total);
  EXPECT_EQ(measured, 4);
  EXPECT_EQ(total, 9);
  // The second exchange brings nothing, which ends the fetch.
  EXPECT_EQ(run.fake.take(), (Calls{"getMeasureData 101,2000", "getMeasureData 101,2000"}));
  channel.getCompletedMeasureEventSize(&measured, &total);
  EXPECT_EQ(measured, 1);
  EXPECT_EQ(total, 3);

  double value = 0;
  channel.getMeasureValue(3, &value);
  EXPECT_EQ(value, 1.5);
  double values[100] = {};
  int32_t size = 4;
  channel.getMeasureValues(0, &size, values);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(values[3], 1.5);
  // A value already received is served without an exchange.
  run.fake.take();
  channel.getMeasureValue(0, &value);
  EXPECT_TRUE(run.fake.take().empty());

  run.arrive(4, 5);
  size = 100;
  channel.getMeasureValues(5, &size, values);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(values[0], 2.5);
  EXPECT_EQ(values[3], 4.0);
  channel.getCompletedMeasureEventSize(&measured, &total);
  EXPECT_EQ(measured, 3);
  // Every expected value is in: nothing more is asked for.
  run.fake.take();
  channel.getMeasureValueSize(&measured, &total);
  EXPECT_EQ(measured, 9);
  EXPECT_TRUE(run.fake.take().empty());

  size = 1;
  EXPECT_EQ(
      messageOf<IllegalParameterException>([&] { channel.getMeasureValues(9, &size, values); }),
      "offset = 9 is invalid. The value must be 0 <= offset <= 8.");
  size = 0;
  EXPECT_EQ(
      messageOf<IllegalParameterException>([&] { channel.getMeasureValues(0, &size, values); }),
      "size = 0 must be greater than or equal to 1.");
}

TEST(MeasuredDataTest, FetchMovesAtMost2000PerExchangeAnd10000PerCall) {
  Pattern big = makePattern("big", 0, {{70000, 0}});
  addMeasurement(big, "m", 0, 7000, 10);
  FakeCommand fake;
  fake.measureEnabled = 1;
  TAVROChannel channel(101, &fake);
  channel.addSequence(big, 2);
  channel.execute();
  for (int i = 0; i < 8; ++i) fake.measureBlocks.push_back(std::vector<double>(2000, i));
  fake.take();
  int32_t measured, total;
  channel.getMeasureValueSize(&measured, &total);
  EXPECT_EQ(measured, 10000);
  EXPECT_EQ(total, 14000);
  EXPECT_EQ(fake.take(), Calls(5, "getMeasureData 101,2000"));
  // Two more blocks fill the buffer, and a full buffer asks for nothing more.
  channel.getMeasureValueSize(&measured, &total);
  EXPECT_EQ(measured, 14000);
  EXPECT_EQ(fake.take(), Calls(2, "getMeasureData 101,2000"));
  double value;
  channel.getMeasureValue(13999, &value);
  EXPECT_EQ(value, 6.0);
}

TEST(MeasuredDataTest, ValuesPastAMillionKeepTheirPlaces) {
  // 2^20 + 3001 values, arriving in blocks of 2000 and some shorter ones, so that exchanges
  // straddle the store's blocks at every offset.
  constexpr int32_t kMillion = 1 << 20;
  constexpr int32_t kTotal = kMillion + 3001;
  Pattern big = makePattern("big", 0, {{int64_t{10} * kTotal + 100, 0}});
  addMeasurement(big, "m", 0, kTotal, 10);
  FakeCommand fake;
  fake.measureEnabled = 1;
  TAVROChannel channel(101, &fake);
  channel.addSequence(big, 1);
  channel.execute();
  for (int32_t first = 0, n = 1999; first < kTotal; first += n, n = n == 1999 ? 2000 : 1999) {
    std::vector<double> block;
    for (int32_t i = first; i < std::min(kTotal, first + n); ++i) block.push_back(i);
    fake.measureBlocks.push_back(block);
  }
  int32_t measured = 0;
  int32_t total = 0;
  while (measured < kTotal) {
    channel.getMeasureValueSize(&measured, &total);
    ASSERT_EQ(total, kTotal);
  }
  EXPECT_EQ(measured, kTotal);
  double value = -1;
  for (int32_t index : {0, kMillion - 1, kMillion, kTotal - 1}) {
    channel.getMeasureValue(index, &value);
    EXPECT_EQ(value, index);
  }
  std::vector<double> values(20);
  int32_t size = 20;
  channel.getMeasureValues(kMillion - 10, &size, values.data());
  ASSERT_EQ(size, 20);
  for (int32_t i = 0; i < size; ++i) EXPECT_EQ(values[i], kMillion - 10 + i) << i;
  size = 20;
  channel.getMeasureValues(kTotal - 5, &size, values.data());
  EXPECT_EQ(size, 5);
  EXPECT_EQ(values[4], kTotal - 1);
}

TEST(MeasuredDataTest, MeasurementDisabledExpectsNoValues) {
  RunRig run(1, 0);
  run.execute();
  int32_t measured = -1, total = -1;
  run.channel->getMeasureValueSize(&measured, &total);
  EXPECT_EQ(measured, 0);
  EXPECT_EQ(total, 0);
  run.fake.statusWords = {1, 0};
  int32_t status;
  double elapsed, end;
  run.channel->getChannelStatus(&status, &elapsed, &end);
  EXPECT_EQ(status, 2);
  run.channel->getChannelStatus(&status, &elapsed, &end);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run.fake.take(), (Calls{"getChannelStatus 101", "getChannelStatus 101"}));

  // A setting that is not known yet is read at the run start.
  run.fake.failing = "isMeasureEnabled";
  EXPECT_THROW(run.channel->reset(), CommandException);
  run.fake.failing.clear();
  run.fake.measureEnabled = 1;
  run.fake.take();
  run.channel->execute();
  EXPECT_EQ(run.fake.take(), Calls{"isMeasureEnabled 101"});
  run.channel->getMeasureValueSize(&measured, &total);
  EXPECT_EQ(total, 9);
}

TEST(MeasuredDataTest, MissingValueTellsWhenItIsDue) {
  // Value 0 at 0 s, long past once the run has started; value 1 due 1000 s into the run.
  Pattern late = makePattern("late", 0, {{2000000000000, 0}});
  addMeasurement(late, "now", 0, 1, 10);
  addMeasurement(late, "later", 1000000000000, 1, 10);
  FakeCommand fake;
  fake.measureEnabled = 1;
  TAVROChannel channel(101, &fake);
  channel.addSequence(late, 1);
  channel.execute();

  const std::string ready = " (Currently, 0 results are ready on SW).";
  double values[2];
  auto valueText = [&](int32_t index) {
    return messageOf<DataNotReadyException>([&] { channel.getMeasureValue(index, values); });
  };
  auto valuesText = [&](int32_t size) {
    return messageOf<DataNotReadyException>([&] { channel.getMeasureValues(0, &size, values); });
  };
  EXPECT_EQ(valueText(0), "The required result is not ready on SW" + ready);
  EXPECT_EQ(valuesText(1), "All or parts of required results are not ready on SW" + ready);

  // "<head> not ready on HW and being taken in <r> s" + ready, with 999 < r <= 1000.
  auto expectDue = [&](const std::string& text, const std::string& head) {
    const std::string lead = head + " not ready on HW and being taken in ";
    ASSERT_EQ(text.substr(0, lead.size()), lead) << text;
    const std::size_t end = text.find(" s (");
    ASSERT_NE(end, std::string::npos) << text;
    const std::string r = text.substr(lead.size(), end - lead.size());
    EXPECT_EQ(r.size() - r.find('.'), 11u) << r;  // ten decimals
    EXPECT_GT(std::atof(r.c_str()), 999.0) << r;
    EXPECT_LE(std::atof(r.c_str()), 1000.0) << r;
    EXPECT_EQ(text.substr(end + 2), ready);
  };
  expectDue(valueText(1), "The required result is");
  expectDue(valuesText(2), "All or parts of required results are");
}

TEST(MeasuredDataTest, AfterAnAbortMissingValuesWillNotCome) {
  RunRig run;
  TAVROChannel& channel = *run.channel;
  run.execute();
  run.arrive(0, 4);
  channel.abort();
  const std::string aborted =
      "The channel has already been aborted. No more measurement is performed on HW. "
      "*measuredSize = 4 may not reach *totalSize = 9.";
  double values[9];
  EXPECT_EQ(messageOf<DataNotReadyException>([&] { channel.getMeasureValue(5, values); }), aborted);
  int32_t size = 3;
  EXPECT_EQ(messageOf<DataNotReadyException>([&] { channel.getMeasureValues(3, &size, values); }),
            aborted);
  EXPECT_EQ(size, 3);
  channel.getMeasureValue(3, values);
  EXPECT_EQ(values[0], 1.5);

  // Aborted: data left, then none; the stopwatch stopped at the abort.
  run.fake.statusWords = {2, 0};
  int32_t status;
  double first, elapsed, total;
  channel.getChannelStatus(&status, &first, &total);
  EXPECT_EQ(status, 4);
  EXPECT_DOUBLE_EQ(total, kEndTime);
  channel.getChannelStatus(&status, &elapsed, &total);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(elapsed, first);
}

TEST(MeasuredDataTest, AFailedTransferKeepsWhatHadArrived) {
  RunRig run;
  TAVROChannel& channel = *run.channel;
  run.execute();
  run.arrive(0, 4);
  run.fake.measureBlocks.push_back({});  // hands out nothing: the fetch ends
  int32_t measured, total;
  channel.getMeasureValueSize(&measured, &total);
  run.fake.failing = "getMeasureData";
  EXPECT_EQ(messageOf<CommandException>([&] { channel.getMeasureValueSize(&measured, &total); }),
            "fake failure");
  run.fake.take();

  // From now on nothing is fetched, and what will never come is refused.
  const std::string corruption =
      "Measurement data corruption is detected on HW. No more data is retrieved. ";
  measured = total = -1;
  EXPECT_EQ(messageOf<CommandException>([&] { channel.getMeasureValueSize(&measured, &total); }),
            corruption + "*measuredSize = 4 never reaches *totalSize = 9.");
  EXPECT_EQ(measured, 4);
  EXPECT_EQ(total, 9);
  EXPECT_EQ(
      messageOf<CommandException>([&] { channel.getCompletedMeasureEventSize(&measured, &total); }),
      corruption + "*measuredSize = 1 never reaches *totalSize = 3.");
  EXPECT_EQ(measured, 1);
  EXPECT_EQ(total, 3);
  double values[9];
  EXPECT_EQ(messageOf<CommandException>([&] { channel.getMeasureValue(4, values); }),
            corruption + "index can not be greater than 3.");
  int32_t size = 3;
  EXPECT_EQ(messageOf<CommandException>([&] { channel.getMeasureValues(2, &size, values); }),
            corruption + "offset + *size can not be greater than 4.");
  size = 4;
  channel.getMeasureValues(0, &size, values);
  EXPECT_EQ(values[3], 1.5);

  int32_t completed, index, offset;
  channel.isMeasureEventCompleted("p", "m", 0, 0, 0, &completed, &index, &offset, &size);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(messageOf<CommandException>([&] {
              channel.isMeasureEventCompleted("p", "m", 0, 1, 0, &completed, &index, &offset,
                                              &size);
            }),
            corruption + "*completed never becomes TAVRO_MEASURE_EVENT_COMPLETED = 11001.");
  EXPECT_EQ(completed, 11000);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(offset, 3);
  EXPECT_TRUE(run.fake.take().empty());

  // The next run starts clean.
  run.fake.failing.clear();
  run.execute();
  channel.getMeasureValueSize(&measured, &total);
  EXPECT_EQ(measured, 0);
  EXPECT_EQ(run.fake.take(), Calls{"getMeasureData 101,2000"});
}

TEST(MeasuredDataTest, MoreValuesThanExpectedKeepTheOnesThatFit) {
  RunRig run;
  run.execute();
  run.arrive(0, 5);
  run.arrive(5, 6);
  int32_t measured, total;
  EXPECT_EQ(
      messageOf<GeneralException>([&] { run.channel->getMeasureValueSize(&measured, &total); }),
      "The number of measurement data = 11 exceeds measureValueSize = 9.");
  double values[9];
  int32_t size = 9;
  run.channel->getMeasureValues(0, &size, values);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(values[8], 4.0);
}

TEST(MeasuredDataTest, EventCompletionNamesAnOccurrence) {
  RunRig run;
  TAVROChannel& channel = *run.channel;
  run.execute();
  run.arrive(0, 4);
  struct Case {
    const char* pattern;
    const char* event;
    int32_t cycle;
    int64_t loop;
    int32_t count;
    int32_t completed;  // -1: "Event not found."
    int32_t index;
    int32_t offset;
  } cases[] = {
      {"p", "m", 0, 0, 0, 1, 0, 0},  {"p", "m", 0, 1, 0, 0, 1, 3},  {"p", "m", 1, 0, 0, 0, 2, 6},
      {"q", "m", 0, 0, 0, -1, 0, 0}, {"p", "m", 2, 0, 0, -1, 0, 0}, {"p", "m", -1, 0, 0, -1, 0, 0},
      {"p", "m", 0, 2, 0, -1, 0, 0}, {"p", "m", 1, 1, 0, -1, 0, 0}, {"p", "m", 0, -1, 0, -1, 0, 0},
      {"p", "x", 0, 0, 0, -1, 0, 0}, {"p", "m", 0, 0, 1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.event + " " + std::to_string(c.cycle) + " " +
                 std::to_string(c.loop) + " " + std::to_string(c.count));
    int32_t completed = 7, index = -1, offset = -1, size = -1;
    auto ask = [&] {
      channel.isMeasureEventCompleted(c.pattern, c.event, c.cycle, c.loop, c.count, &completed,
                                      &index, &offset, &size);
    };
    if (c.completed < 0) {
      EXPECT_EQ(messageOf<EventNotFoundException>(ask), "Event not found.");
      EXPECT_EQ(completed, 0);
      continue;
    }
    ask();
    EXPECT_EQ(completed, c.completed);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(offset, c.offset);
    EXPECT_EQ(size, 3);
  }
}

TEST(ChannelStatusTest, DecisionTable) {
  enum Before { kNothing, kExecute, kExecuteChange, kExecuteAbort };
  enum Elapsed { kZero, kEnd, kStopwatch };
  const std::string fetch = "getMeasureData 101,2000";
  const std::string word = "getChannelStatus 101";
  const std::string clear = "clearBufferChannel 101";
  struct Case {
    const char* what;
    int mode;
    Before before;
    int word;
    int32_t status;
    Elapsed elapsed;
    double total;
    Calls calls;
  } cases[] = {
      {"not active", 0, kExecute, 1, 6, kZero, 0.0, {}},
      {"running", 1, kExecute, 1, 2, kStopwatch, kEndTime, {fetch, word}},
      {"running, out of date", 1, kExecuteChange, 1, 5, kStopwatch, kEndTime, {fetch, word}},
      {"aborted, data left", 1, kExecuteAbort, 2, 4, kStopwatch, kEndTime, {fetch, word}},
      {"aborted, none left", 1, kExecuteAbort, 0, 3, kStopwatch, kEndTime, {fetch, word}},
      {"ended, all read", 1, kExecute, 0, 0, kEnd, kEndTime, {fetch, word}},
      {"ended, data left", 1, kExecute, 2, 1, kEnd, kEndTime, {fetch, word}},
      {"other bits", 1, kExecute, ~3, 0, kEnd, kEndTime, {fetch, word}},
      {"never started, data left", 1, kNothing, 2, 6, kZero, 0.0, {word, clear}},
      {"never started", 1, kNothing, 0, 6, kZero, 0.0, {word}},
      // Idle resets the data, which compiles the changed pattern: no run, no end time.
      {"out of date, data left", 1, kExecuteChange, 2, 6, kZero, 0.0, {fetch, word, clear}},
      {"out of date, none left", 1, kExecuteChange, 0, 6, kZero, 0.0, {fetch, word}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunRig run(c.mode);
    if (c.before != kNothing) run.execute();
    if (c.before == kExecuteChange)
      run.p.setEvent(std::make_unique<TriggerOutEvent>("t", 0, 10), nullptr);
    if (c.before == kExecuteAbort) run.channel->onAbort();
    run.fake.statusWords = {c.word};
    int32_t status = -1;
    double elapsed = -1, total = -1;
    run.channel->getChannelStatus(&status, &elapsed, &total);
    EXPECT_EQ(status, c.status);
    EXPECT_DOUBLE_EQ(total, c.total);
    if (c.elapsed == kStopwatch) {
      EXPECT_GE(elapsed, 0.0);
      EXPECT_LT(elapsed, 60.0);
    } else {
      EXPECT_DOUBLE_EQ(elapsed, c.elapsed == kEnd ? kEndTime : 0.0);
    }
    EXPECT_EQ(run.fake.take(), c.calls);
  }
}

TEST(ChannelStatusTest, DataLeftAfterEveryValueArrivedIsAnError) {
  RunRig run;
  run.execute();
  run.arrive(0, 9);
  run.fake.statusWords = {2};
  int32_t status = -1;
  double elapsed = -1, total = -1;
  EXPECT_EQ(messageOf<GeneralException>(
                [&] { run.channel->getChannelStatus(&status, &elapsed, &total); }),
            "The expected number of data = 9 has already been retrieved but data is still "
            "remained in the HW memory.");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(total, -1);
  // The values stay.
  double value;
  run.channel->getMeasureValue(8, &value);
  EXPECT_EQ(value, 4.0);

  // Without a session an active channel cannot ask.
  run.channel->setCommand(nullptr);
  EXPECT_EQ(messageOf<IllegalContextException>(
                [&] { run.channel->getChannelStatus(&status, &elapsed, &total); }),
            "A session has not opened yet.");
}

}  // namespace
}  // namespace tavro
