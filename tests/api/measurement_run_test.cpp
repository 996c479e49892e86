// Real runs on the simulated mainframe: the library downloads, starts and watches the run, the
// mainframe's clock delivers the measured values, and the library pairs each value with its
// time stamp. The value models prove the pairing: with the voltage model a value is the voltage
// the library itself reports the channel forcing at the value's stamp, with the index model its
// place in the series, with the time model its own stamp. Runs that must be over at once use
// time scale 0; a run that must still be going is seconds long at scale 1 and is looked at
// right after its start, then ended by scale 0 or an abort, so that no test waits for it.

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "session_fixture.h"
#include "tavsim_visa_types.h"

namespace session_test {
namespace {

constexpr int kChannel = 101;
constexpr int kOtherChannel = 201;
constexpr double kPreset = -1.7976931348623157e308;
constexpr const char* kOutOfDate = "Result out of date.";
constexpr const char* kNoSession = "A session has not opened yet.";
constexpr const char* kNoEngineSession = "No session has been opened by TAVRO_openSession.";
constexpr const char* kNotRunnable =
    "This fuction did nothing because the status is not runnning, done or completed.";
constexpr const char* kCorruption =
    "Measurement data corruption is detected on HW. No more data is retrieved. ";

// 96 values over four sequences of three patterns: single samples on ramps, a flat pattern
// that measures nothing, then raw samples from the very start of a pattern and averaged
// windows, in the order of their start times.
void buildMixedProgram(int channel) {
  // 2.5 mV per ns up to a corner at 1200 ns, where a sample lies, then 1.875 mV per ns down.
  ASSERT_EQ(TAVRO_createPattern("ramp", -1.0), 0);
  ASSERT_EQ(TAVRO_addVector("ramp", 1.2e-6, 2.0), 0);
  ASSERT_EQ(TAVRO_addVector("ramp", 8e-7, 0.5), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("ramp", "m", 1e-7, 15, 1e-7, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(TAVRO_createPattern("flat", 0.25), 0);
  ASSERT_EQ(TAVRO_addVector("flat", 5e-7, 0.25), 0);
  // 10 mV per ns down, then 8 mV per ns up. The averaged event is set first, the raw one
  // starts first.
  ASSERT_EQ(TAVRO_createPattern("steep", 3.0), 0);
  ASSERT_EQ(TAVRO_addVector("steep", 5e-7, -2.0), 0);
  ASSERT_EQ(TAVRO_addVector("steep", 5e-7, 2.0), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("steep", "a", 2e-7, 6, 1e-7, 4e-8, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("steep", "r", 0.0, 3, 3e-8, 2e-8, TAVRO_RAW_DATA_ENABLED), 0);
  for (auto [pattern, loops] :
       {std::pair<const char*, double>{"ramp", 3}, {"flat", 2}, {"steep", 2}, {"ramp", 1}}) {
    ASSERT_EQ(TAVRO_addSequence(channel, pattern, loops), 0);
  }
}
constexpr int kMixedValues = 3 * 15 + 2 * (12 + 6) + 15;

// 15200 values, more than one call fetches: four loops of a 40 us saw with 1900 single samples
// on the way up and 1900 averaged ones on the way down, 10 ns apart. 8 occurrences.
void buildLongProgram(int channel) {
  ASSERT_EQ(TAVRO_createPattern("saw", -1.0), 0);
  ASSERT_EQ(TAVRO_addVector("saw", 2e-5, 1.0), 0);
  ASSERT_EQ(TAVRO_addVector("saw", 2e-5, -1.0), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("saw", "up", 5e-8, 1900, 1e-8, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(
      TAVRO_setMeasureEvent("saw", "down", 2.005e-5, 1900, 1e-8, 1e-8, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(TAVRO_addSequence(channel, "saw", 4), 0);
}
constexpr int kLongValues = 4 * 3800;

// A run of 2.0002 s: ten values within its first 200 ns ("early"), then after 2 s a 200 us
// ramp down with more values than one call fetches ("late").
constexpr int kSlowEarly = 10;
constexpr int kSlowLate = 10010;
constexpr int kSlowValues = kSlowEarly + kSlowLate;
constexpr double kSlowLength = 2.000201;
constexpr double kSlowLateStamp = 2.0000011;

void buildSlowProgram(int channel) {
  ASSERT_EQ(TAVRO_createPattern("slow", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("slow", 1e-6, 1.0), 0);
  ASSERT_EQ(TAVRO_addVector("slow", 2.0, 1.0), 0);
  ASSERT_EQ(TAVRO_addVector("slow", 2e-4, 0.0), 0);
  ASSERT_EQ(
      TAVRO_setMeasureEvent("slow", "early", 1e-7, kSlowEarly, 1e-8, 0.0, TAVRO_RAW_DATA_DISABLED),
      0);
  ASSERT_EQ(TAVRO_setMeasureEvent("slow", "late", kSlowLateStamp, kSlowLate, 1e-8, 0.0,
                                  TAVRO_RAW_DATA_DISABLED),
            0);
  ASSERT_EQ(TAVRO_addSequence(channel, "slow", 1), 0);
}

struct Series {
  std::vector<double> times;
  std::vector<double> values;

  explicit Series(size_t size = 0) : times(size), values(size) {}
};

// (received, expected) values, or (completed, all) occurrences, asked for with success.
using Counts = std::pair<int, int>;

Counts valueCounts(int channel) {
  Counts counts;
  EXPECT_EQ(TAVRO_getMeasureValueSize(channel, &counts.first, &counts.second), 0);
  return counts;
}

Counts eventCounts(int channel) {
  Counts counts;
  EXPECT_EQ(TAVRO_getCompletedMeasureEventSize(channel, &counts.first, &counts.second), 0);
  return counts;
}

// The channel's values from offset on into a series of `size`; *size after the call in count.
int readValues(int channel, int offset, Series* series, int* count) {
  *count = static_cast<int>(series->values.size());
  return TAVRO_getMeasureValues(channel, offset, count, series->times.data(),
                                series->values.data());
}

// `size` values from offset on, in one call that must succeed.
Series readValues(int channel, int offset, int size) {
  Series series(size);
  int count = 0;
  EXPECT_EQ(readValues(channel, offset, &series, &count), 0);
  EXPECT_EQ(count, size);
  return series;
}

// Every value of the channel's run, `count` of them, all of which must have arrived.
Series readAll(int channel, int count) {
  EXPECT_EQ(valueCounts(channel), Counts(count, count));
  return readValues(channel, 0, count);
}

// The stamps the channel's values are paired with are the channel's measurement times.
void expectChannelStamps(int channel, const Series& series, int offset = 0) {
  std::vector<double> times(series.times.size());
  int size = static_cast<int>(times.size());
  ASSERT_EQ(TAVRO_getMeasureTimes(channel, offset, &size, times.data()), 0);
  EXPECT_EQ(times, series.times);
}

double forcedAt(int channel, double time) {
  double volts = 0;
  EXPECT_EQ(TAVRO_getInterpolatedForceValue(channel, time, &volts), 0) << time;
  return volts;
}

// Each value against the voltage the library reports the channel forcing at the value's stamp,
// give or take the microvolt of the image's rounding and the precision of the float the value
// travelled in. The library cuts a time to whole nanoseconds toward zero, and some stamps come
// back a hair below their nanosecond (1.2e-7 s times 1e9 is 119.99999999999999): for those it
// reports the voltage of the nanosecond before, and the value is the one of the next. Where
// the waveforms measure they change by at least 5 uV per ns, and neighbouring stamps lie at
// least 5 ns apart, so a value paired with another stamp fails.
void expectForcedVoltages(int channel, const Series& series) {
  const double slack = 2e-6;
  for (size_t i = 0; i < series.values.size(); ++i) {
    const double stamp = series.times[i];
    const double at = forcedAt(channel, stamp);
    if (std::fabs(series.values[i] - at) <= slack) continue;
    const double ns = stamp * 1e9;
    ASSERT_NE(std::trunc(ns), std::round(ns))
        << "value " << i << " at " << stamp << " s is " << series.values[i] << ", forced " << at;
    EXPECT_NEAR(series.values[i], forcedAt(channel, (std::round(ns) + 0.5) / 1e9), slack)
        << "value " << i << " at " << stamp << " s";
  }
}

void expectOwnStamps(const Series& series) {
  for (size_t i = 0; i < series.values.size(); ++i) {
    EXPECT_EQ(series.values[i], static_cast<float>(series.times[i])) << "value " << i;
  }
}

void expectIndexes(const Series& series, int offset = 0) {
  for (size_t i = 0; i < series.values.size(); ++i) {
    EXPECT_EQ(series.values[i], static_cast<double>(offset + i)) << "value " << i;
  }
}

struct Status {
  int code;
  double elapsed;
  double total;
};

int readStatus(Status* status) {
  return TAVRO_getStatus(&status->code, &status->elapsed, &status->total);
}

int readChannelStatus(int channel, Status* status) {
  return TAVRO_getChannelStatus(channel, &status->code, &status->elapsed, &status->total);
}

Status runStatus() {
  Status status{};
  EXPECT_EQ(readStatus(&status), 0);
  return status;
}

Status channelStatus(int channel) {
  Status status{};
  EXPECT_EQ(readChannelStatus(channel, &status), 0);
  return status;
}

// An occurrence's completion, index, first value and number of values.
using Completion = std::array<int, 4>;

int isCompleted(int channel, const char* pattern, const char* event, int cycle, double loop,
                Completion* out) {
  return TAVRO_isMeasureEventCompleted(channel, pattern, event, cycle, loop, 0, &(*out)[0],
                                       &(*out)[1], &(*out)[2], &(*out)[3]);
}

// The first occurrence of the event in that cycle and loop, asked for with success.
Completion completion(int channel, const char* pattern, const char* event, int cycle, int loop) {
  Completion found{};
  EXPECT_EQ(isCompleted(channel, pattern, event, cycle, loop, &found), 0);
  return found;
}

// The message of the one error entry recorded since the watch looked last.
std::string newErrorMessage(QueueWatch& watch) {
  const std::string entry = watch.newErrors();
  const size_t start = entry.find("\n\t");
  if (start == std::string::npos || entry.back() != '\n') return "(no single entry) " + entry;
  return entry.substr(start + 2, entry.size() - start - 3);
}

// Calls that must fail alike, each with the outputs below (a table of plain functions).
struct Refusal {
  const char* operation;
  int (*call)();
  const char* message;
};

struct Outputs {
  Series series{10};
  Counts counts;
  Completion completion;
  Status status;
  double time;
  double value;
  int index;
} outputs;

void expectRefusals(const std::vector<Refusal>& refusals, int code) {
  for (const Refusal& refusal : refusals) {
    QueueWatch watch;
    EXPECT_EQ(refusal.call(), code) << refusal.operation;
    EXPECT_EQ(newErrorMessage(watch), refusal.message) << refusal.operation;
  }
}

// Whether the channel's first occurrence, named as its event list names it, is complete.
int isFirstOccurrenceCompleted() {
  char pattern[16];
  char event[16];
  int cycle = 0;
  double loop = 0;
  int count = 0;
  int offset = 0;
  int size = 0;
  int code =
      TAVRO_getMeasureEvent(kChannel, 0, pattern, event, &cycle, &loop, &count, &offset, &size);
  return code != 0 ? code : isCompleted(kChannel, pattern, event, cycle, loop, &outputs.completion);
}

// The five reads of the run's results on channel 101, value valueIndex among them, each
// refused with the message.
std::vector<Refusal> resultReads(const char* message, int valueIndex = 0) {
  outputs.index = valueIndex;
  return {
      {"getMeasureValueSize",
       [] {
         return TAVRO_getMeasureValueSize(kChannel, &outputs.counts.first, &outputs.counts.second);
       },
       message},
      {"getMeasureValues",
       [] { return readValues(kChannel, 0, &outputs.series, &outputs.counts.first); }, message},
      {"getMeasureValue",
       [] { return TAVRO_getMeasureValue(kChannel, outputs.index, &outputs.time, &outputs.value); },
       message},
      {"getCompletedMeasureEventSize",
       [] {
         return TAVRO_getCompletedMeasureEventSize(kChannel, &outputs.counts.first,
                                                   &outputs.counts.second);
       },
       message},
      {"isMeasureEventCompleted", isFirstOccurrenceCompleted, message},
  };
}

// The number of "QJMB?" exchanges in the trace, for the channel.
int measureDataExchanges(int channel) {
  int count = 0;
  const std::string prefix = "QJMB? " + std::to_string(channel) + ",";
  for (const std::string& line : sentCommands(trace())) count += line.rfind(prefix, 0) == 0;
  return count;
}

// The number of measured values the binary replies in the trace carried (after the 4-byte
// header, 4 bytes each).
int valuesHandedOut() {
  size_t bytes = 0;
  for (const Call& call : trace()) {
    if (call.function == TAVSIM_VI_READ && call.reply.size() >= 4) bytes += call.reply.size() - 4;
  }
  return static_cast<int>(bytes / 4);
}

// "<head> not ready on HW and being taken in <r> s (Currently, <ready> results are ready on
// SW).": r, written with 10 decimals; -1 when the message has another form.
double secondsToGo(const std::string& message, const std::string& head, int ready) {
  const std::string before = head + " not ready on HW and being taken in ";
  const std::string after =
      " s (Currently, " + std::to_string(ready) + " results are ready on SW).";
  if (message.size() < before.size() + after.size() || message.rfind(before, 0) != 0 ||
      message.compare(message.size() - after.size(), after.size(), after) != 0) {
    return -1;
  }
  const std::string number =
      message.substr(before.size(), message.size() - before.size() - after.size());
  const size_t point = number.find('.');
  if (point == std::string::npos || point == 0 || number.size() - point - 1 != 10 ||
      number.find_first_not_of("0123456789.") != std::string::npos) {
    return -1;
  }
  return std::stod(number);
}

class MeasurementRunTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(tavsim_setTimeScale(0), 0);
    ASSERT_EQ(openSession(), 0);
    ASSERT_EQ(TAVRO_setOperationMode(kChannel, TAVRO_OPERATION_MODE_FASTIV), 0);
  }

  // Starts the run and waits for its end; scale 0 ends it at once.
  static void runToEnd() {
    ASSERT_EQ(TAVRO_execute(), 0);
    ASSERT_EQ(TAVRO_waitUntilCompleted(), 0);
  }
};

TEST_F(MeasurementRunTest, EveryValueModelPairsValuesWithTheirStamps) {
  ASSERT_NO_FATAL_FAILURE(buildMixedProgram(kChannel));
  struct Case {
    TavsimValueModel model;
    void (*expect)(int, const Series&);
  };
  const Case cases[] = {
      {TAVSIM_VALUE_VOLTAGE, expectForcedVoltages},
      {TAVSIM_VALUE_INDEX, [](int, const Series& series) { expectIndexes(series); }},
      {TAVSIM_VALUE_TIME, [](int, const Series& series) { expectOwnStamps(series); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ASSERT_EQ(tavsim_setValueModel(kChannel, c.model), 0);
    ASSERT_NO_FATAL_FAILURE(runToEnd());
    Status status = runStatus();
    EXPECT_EQ(status.code, TAVRO_STATUS_COMPLETED);
    EXPECT_EQ(status.elapsed, status.total);
    Series series = readAll(kChannel, kMixedValues);
    expectChannelStamps(kChannel, series);
    c.expect(kChannel, series);
  }
}

TEST_F(MeasurementRunTest, StampsFollowSequencesLoopsAndEventsInStartOrder) {
  ASSERT_NO_FATAL_FAILURE(buildMixedProgram(kChannel));
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  Series series = readAll(kChannel, kMixedValues);
  // Sequence 0: ramp, 3 loops of 2000 ns; the 50 ns hold; flat, 2 loops of 500 ns; the hold;
  // steep from 7100 ns, 2 loops of 1000 ns, raw samples first (0, 5, 10, 15, 30 ... ns), then
  // window middles (220, 320 ... ns); the hold; ramp again from 9150 ns.
  const struct {
    int index;
    double stampNs;
  } points[] = {
      {0, 100},         {14, 1500}, {15, 2100},       {44, 5500},      {45, 7100},
      {46, 7105},       {48, 7115}, {49, 7130},       {56, 7100 + 75}, {57, 7100 + 220},
      {62, 7100 + 720}, {63, 8100}, {80, 8100 + 720}, {81, 9250},      {95, 10650},
  };
  for (const auto& point : points) {
    EXPECT_NEAR(series.times[point.index], point.stampNs * 1e-9, 1e-15) << point.index;
  }
  // From an offset in ramp's last loop over flat into steep, and one at a time: the same pairs.
  Series middle = readValues(kChannel, 40, 20);
  EXPECT_TRUE(std::equal(middle.times.begin(), middle.times.end(), series.times.begin() + 40));
  EXPECT_TRUE(std::equal(middle.values.begin(), middle.values.end(), series.values.begin() + 40));
  for (int i = 0; i < kMixedValues; ++i) {
    double time = 0;
    double value = 0;
    EXPECT_EQ(TAVRO_getMeasureValue(kChannel, i, &time, &value), 0);
    EXPECT_EQ(time, series.times[i]) << i;
    EXPECT_EQ(value, series.values[i]) << i;
  }
  // The occurrences place their values in the same series: 3 of ramp, none of flat, 2 per loop
  // of steep ("r" before "a"), then ramp's second cycle.
  const struct {
    const char* pattern;
    const char* event;
    int cycle;
    int loop;
    Completion expected;
  } occurrences[] = {
      {"ramp", "m", 0, 2, {TAVRO_MEASURE_EVENT_COMPLETED, 2, 30, 15}},
      {"steep", "r", 0, 0, {TAVRO_MEASURE_EVENT_COMPLETED, 3, 45, 12}},
      {"steep", "a", 0, 1, {TAVRO_MEASURE_EVENT_COMPLETED, 6, 75, 6}},
      {"ramp", "m", 1, 0, {TAVRO_MEASURE_EVENT_COMPLETED, 7, 81, 15}},
  };
  for (const auto& o : occurrences) {
    EXPECT_EQ(completion(kChannel, o.pattern, o.event, o.cycle, o.loop), o.expected)
        << o.pattern << " " << o.event << " " << o.cycle << " " << o.loop;
  }
}

TEST_F(MeasurementRunTest, ValuesFetchedInPiecesWhileTheRunGoesOnKeepTheirPlaces) {
  // Both channels play the same sequences, 101 with the voltage model, 201 (in the PG mode)
  // with the index model, on a clock slowed so that the run of 11.15 us lasts about 22 ms:
  // every poll of the wait fetches what came due since the one before, wherever that falls
  // within an event.
  ASSERT_EQ(TAVRO_setOperationMode(kOtherChannel, TAVRO_OPERATION_MODE_PG), 0);
  ASSERT_NO_FATAL_FAILURE(buildMixedProgram(kChannel));
  for (auto [pattern, loops] :
       {std::pair<const char*, double>{"ramp", 3}, {"flat", 2}, {"steep", 2}, {"ramp", 1}}) {
    ASSERT_EQ(TAVRO_addSequence(kOtherChannel, pattern, loops), 0);
  }
  ASSERT_EQ(tavsim_setValueModel(kOtherChannel, TAVSIM_VALUE_INDEX), 0);
  ASSERT_EQ(tavsim_setTimeScale(5e-4), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  EXPECT_EQ(TAVRO_waitUntilCompleted(), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_COMPLETED);
  Series voltages = readAll(kChannel, kMixedValues);
  Series indexes = readAll(kOtherChannel, kMixedValues);
  expectForcedVoltages(kChannel, voltages);
  expectIndexes(indexes);
  EXPECT_EQ(voltages.times, indexes.times);
}

TEST_F(MeasurementRunTest, MoreThan10000ValuesComeInBlocksOf2000AndAtMost10000PerCall) {
  ASSERT_NO_FATAL_FAILURE(buildLongProgram(kChannel));
  ASSERT_EQ(TAVRO_execute(), 0);
  // The run is over; its values wait in the instrument. Each call moves up to five blocks.
  tavsim_clearTrace();
  // 10000 values: two loops of both events, and 2400 of the third loop's "up" and "down".
  EXPECT_EQ(eventCounts(kChannel), Counts(5, 8));
  EXPECT_EQ(measureDataExchanges(kChannel), 5);
  tavsim_clearTrace();
  EXPECT_EQ(valueCounts(kChannel), Counts(kLongValues, kLongValues));
  EXPECT_EQ(measureDataExchanges(kChannel), 3);  // 2000, 2000 and the last 1200
  tavsim_clearTrace();
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_COMPLETED);
  EXPECT_EQ(measureDataExchanges(kChannel), 0);
  Series series = readAll(kChannel, kLongValues);
  expectChannelStamps(kChannel, series);
  expectForcedVoltages(kChannel, series);

  // Asked for all of them at once, the first call has only 10000, the next one all; with the
  // index model each is in its place, across the blocks and the calls.
  ASSERT_EQ(tavsim_setValueModel(kChannel, TAVSIM_VALUE_INDEX), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  QueueWatch watch;
  Series first(kLongValues);
  int size = 0;
  EXPECT_EQ(readValues(kChannel, 0, &first, &size), TAVRO_ERROR_DATA_NOT_READY);
  EXPECT_EQ(first.times, series.times);
  EXPECT_EQ(size, INT_MIN);
  // Whether the last value's stamp still lies ahead of the stopwatch depends on the machine.
  const std::string message = newErrorMessage(watch);
  EXPECT_EQ(message.rfind("All or parts of required results are not ready on ", 0), 0u) << message;
  const std::string ready = "(Currently, 10000 results are ready on SW).";
  EXPECT_EQ(message.substr(message.size() - std::min(message.size(), ready.size())), ready);
  Series again = readValues(kChannel, 0, kLongValues);
  EXPECT_EQ(again.times, series.times);
  expectIndexes(again);
  // From an offset, across the first call's end.
  Series part = readValues(kChannel, 9990, 20);
  expectChannelStamps(kChannel, part, 9990);
  expectIndexes(part, 9990);
}

TEST_F(MeasurementRunTest, RunningRunDeliversValuesAsTheirTimeComes) {
  ASSERT_NO_FATAL_FAILURE(buildSlowProgram(kChannel));
  ASSERT_EQ(tavsim_setTimeScale(1), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  Status running = runStatus();
  EXPECT_EQ(running.code, TAVRO_STATUS_RUNNING);
  EXPECT_GE(running.elapsed, 0.0);
  EXPECT_LT(running.elapsed, 1.0);
  EXPECT_DOUBLE_EQ(running.total, kSlowLength);
  EXPECT_EQ(channelStatus(kChannel).code, TAVRO_STATUS_RUNNING);

  // The early values have come, the late ones are seconds ahead.
  QueueWatch watch;
  double time = 0;
  double value = 0;
  EXPECT_EQ(TAVRO_getMeasureValue(kChannel, kSlowEarly, &time, &value), TAVRO_ERROR_DATA_NOT_READY);
  EXPECT_DOUBLE_EQ(time, kSlowLateStamp);
  EXPECT_EQ(value, kPreset);
  double toGo = secondsToGo(newErrorMessage(watch), "The required result is", 10);
  EXPECT_GT(toGo, 1.0);
  EXPECT_LE(toGo, kSlowLateStamp);
  Series late(5);
  int size = 0;
  EXPECT_EQ(readValues(kChannel, 8, &late, &size), TAVRO_ERROR_DATA_NOT_READY);
  // For the last value asked for, 20 ns after the first late one.
  toGo = secondsToGo(newErrorMessage(watch), "All or parts of required results are", 10);
  EXPECT_GT(toGo, 1.0);
  EXPECT_LE(toGo, kSlowLateStamp + 2e-8);

  EXPECT_EQ(valueCounts(kChannel), Counts(kSlowEarly, kSlowValues));
  Series early = readValues(kChannel, 0, kSlowEarly);
  expectChannelStamps(kChannel, early);
  expectForcedVoltages(kChannel, early);
  EXPECT_EQ(completion(kChannel, "slow", "early", 0, 0),
            (Completion{TAVRO_MEASURE_EVENT_COMPLETED, 0, 0, 10}));
  EXPECT_EQ(completion(kChannel, "slow", "late", 0, 0),
            (Completion{TAVRO_MEASURE_EVENT_NOT_COMPLETED, 1, kSlowEarly, kSlowLate}));
  EXPECT_EQ(eventCounts(kChannel), Counts(1, 2));

  // The run's clock jumps to its end: one call takes 10000 of the late values, the next one
  // the rest.
  ASSERT_EQ(tavsim_setTimeScale(0), 0);
  Status ended = runStatus();
  EXPECT_EQ(ended.code, TAVRO_STATUS_DONE);
  EXPECT_DOUBLE_EQ(ended.elapsed, kSlowLength);
  EXPECT_DOUBLE_EQ(ended.total, kSlowLength);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_COMPLETED);
  EXPECT_EQ(completion(kChannel, "slow", "late", 0, 0),
            (Completion{TAVRO_MEASURE_EVENT_COMPLETED, 1, kSlowEarly, kSlowLate}));
  EXPECT_EQ(eventCounts(kChannel), Counts(2, 2));
  Series all = readAll(kChannel, kSlowValues);
  expectForcedVoltages(kChannel, all);
  EXPECT_EQ(TAVRO_waitUntilCompleted(), 0);
}

TEST_F(MeasurementRunTest, AbortedRunKeepsWhatArrivedAndRefusesTheRest) {
  ASSERT_NO_FATAL_FAILURE(buildSlowProgram(kChannel));
  ASSERT_EQ(tavsim_setTimeScale(1), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_RUNNING);
  ASSERT_EQ(TAVRO_abort(), 0);
  Status aborted = runStatus();
  EXPECT_EQ(aborted.code, TAVRO_STATUS_ABORT_COMPLETED);
  EXPECT_LT(aborted.elapsed, 1.0);
  EXPECT_DOUBLE_EQ(aborted.total, kSlowLength);
  // The stopwatch stopped at the abort.
  EXPECT_EQ(runStatus().elapsed, aborted.elapsed);

  constexpr const char* kAborted =
      "The channel has already been aborted. No more measurement is performed on HW. "
      "*measuredSize = 10 may not reach *totalSize = 10020.";
  expectRefusals(
      {
          {"getMeasureValue",
           [] { return TAVRO_getMeasureValue(kChannel, 10, &outputs.time, &outputs.value); },
           kAborted},
          {"getMeasureValues",
           [] {
             Series all(kSlowValues);
             return readValues(kChannel, 0, &all, &outputs.counts.first);
           },
           kAborted},
      },
      TAVRO_ERROR_DATA_NOT_READY);
  expectRefusals({{"waitUntilCompleted", [] { return TAVRO_waitUntilCompleted(); }, kNotRunnable}},
                 TAVRO_ERROR_ILLEGAL_CONTEXT);
  Series early = readValues(kChannel, 0, kSlowEarly);
  expectForcedVoltages(kChannel, early);
}

TEST_F(MeasurementRunTest, AbortReportsValuesLeftInTheInstrumentUntilTheyAreRead) {
  ASSERT_NO_FATAL_FAILURE(buildLongProgram(kChannel));
  ASSERT_EQ(TAVRO_execute(), 0);
  ASSERT_EQ(TAVRO_abortChannel(kChannel), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_ABORT_DONE);  // 10000 read, 5200 still there
  EXPECT_EQ(channelStatus(kChannel).code, TAVRO_STATUS_ABORT_COMPLETED);
  EXPECT_EQ(TAVRO_waitUntilCompleted(), TAVRO_ERROR_ILLEGAL_CONTEXT);
  // What came before the abort is all there.
  readAll(kChannel, kLongValues);
  // The next run is not aborted.
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_COMPLETED);
}

TEST_F(MeasurementRunTest, PatternChangedDuringTheRunMakesItsResultsOutOfDate) {
  ASSERT_NO_FATAL_FAILURE(buildSlowProgram(kChannel));
  ASSERT_EQ(tavsim_setTimeScale(1), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_RUNNING);
  ASSERT_EQ(TAVRO_addVector("slow", 1e-6, 0.5), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_OUT_OF_DATE);
  EXPECT_EQ(channelStatus(kChannel).code, TAVRO_STATUS_OUT_OF_DATE);
  expectRefusals(resultReads(kOutOfDate), TAVRO_ERROR_DATA_OUT_OF_DATE);
  EXPECT_EQ(TAVRO_waitUntilCompleted(), TAVRO_ERROR_ILLEGAL_CONTEXT);

  // Once the instrument stops, the channel is idle; the next run plays the changed pattern.
  ASSERT_EQ(tavsim_setTimeScale(0), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_IDLE);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_DOUBLE_EQ(runStatus().total, kSlowLength + 1e-6);
  Series series = readAll(kChannel, kSlowValues);
  expectForcedVoltages(kChannel, series);
}

TEST_F(MeasurementRunTest, EndedRunWhosePatternChangedIsIdleAndItsValuesAreCleared) {
  ASSERT_NO_FATAL_FAILURE(buildLongProgram(kChannel));
  ASSERT_EQ(TAVRO_execute(), 0);
  ASSERT_EQ(TAVRO_addVector("saw", 1e-6, 0.0), 0);
  // The status query still fetches one call's worth of the old run; the rest is cleared.
  tavsim_clearTrace();
  Status idle = runStatus();
  EXPECT_EQ(idle.code, TAVRO_STATUS_IDLE);
  // No run on the changed waveform, which has not been started.
  EXPECT_EQ(idle.elapsed, 0.0);
  EXPECT_EQ(idle.total, 0.0);
  EXPECT_EQ(measureDataExchanges(kChannel), 5);
  EXPECT_EQ(countSent(trace(), "QJBC 101\n"), 1);
  tavsim_clearTrace();
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_IDLE);
  EXPECT_EQ(countSent(trace(), "QJBC 101\n"), 0);
  QueueWatch watch;
  Counts counts;
  EXPECT_EQ(TAVRO_getMeasureValueSize(kChannel, &counts.first, &counts.second),
            TAVRO_ERROR_DATA_OUT_OF_DATE);
  EXPECT_EQ(newErrorMessage(watch), kOutOfDate);
}

TEST_F(MeasurementRunTest, RunWithoutMeasurementAsksForNoValuesAndCompletesWhenItStops) {
  ASSERT_NO_FATAL_FAILURE(buildSlowProgram(kChannel));
  ASSERT_EQ(TAVRO_setMeasureEnabled(kChannel, TAVRO_MEASURE_DISABLED), 0);
  ASSERT_EQ(tavsim_setTimeScale(1), 0);
  tavsim_clearTrace();
  ASSERT_EQ(TAVRO_execute(), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_RUNNING);
  EXPECT_EQ(valueCounts(kChannel), Counts(0, 0));
  ASSERT_EQ(tavsim_setTimeScale(0), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_COMPLETED);
  EXPECT_EQ(TAVRO_waitUntilCompleted(), 0);
  EXPECT_EQ(measureDataExchanges(kChannel), 0);

  // Enabled again, the next run measures.
  ASSERT_EQ(TAVRO_setMeasureEnabled(kChannel, TAVRO_MEASURE_ENABLED), 0);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  readAll(kChannel, kSlowValues);
}

TEST_F(MeasurementRunTest, TwoChannelsRunTogetherEachWithItsOwnValues) {
  ASSERT_EQ(TAVRO_setOperationMode(kOtherChannel, TAVRO_OPERATION_MODE_FASTIV), 0);
  ASSERT_NO_FATAL_FAILURE(buildLongProgram(kChannel));
  ASSERT_NO_FATAL_FAILURE(buildMixedProgram(kOtherChannel));
  ASSERT_EQ(TAVRO_execute(), 0);
  EXPECT_EQ(channelStatus(kOtherChannel).code, TAVRO_STATUS_COMPLETED);
  // The overall status is the larger one: 101 has 10000 of its values after one call.
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_DONE);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_COMPLETED);
  expectForcedVoltages(kChannel, readAll(kChannel, kLongValues));
  expectForcedVoltages(kOtherChannel, readAll(kOtherChannel, kMixedValues));
}

TEST_F(MeasurementRunTest, FailedTransferEndsTheFetchAndHandsOutOnlyWhatWasReceived) {
  ASSERT_NO_FATAL_FAILURE(buildLongProgram(kChannel));
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  const Series clean = readAll(kChannel, kLongValues);
  const struct {
    int received;
    int completedEvents;  // of the 8, with that many values
  } cases[] = {{0, 0}, {10000, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.received);
    ASSERT_EQ(TAVRO_execute(), 0);
    if (c.received > 0) {
      ASSERT_EQ(valueCounts(kChannel).first, c.received);
    }
    QueueWatch watch;
    ASSERT_EQ(tavsim_failMeasureTransfer(kChannel, 1), 0);
    Counts counts;
    EXPECT_EQ(TAVRO_getMeasureValueSize(kChannel, &counts.first, &counts.second),
              TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch),
              "-300,\"Device-specific error; measured data transfer failed; QJMB? 101,2000\"\n");
    EXPECT_EQ(counts, Counts(INT_MIN, INT_MIN));

    // From now on the library asks for no value, and refuses every one that did not come.
    tavsim_clearTrace();
    const std::string received = std::to_string(c.received);
    EXPECT_EQ(TAVRO_getMeasureValueSize(kChannel, &counts.first, &counts.second),
              TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch),
              kCorruption + ("*measuredSize = " + received + " never reaches *totalSize = 15200."));
    EXPECT_EQ(counts, Counts(c.received, kLongValues));
    double time = 0;
    double value = 0;
    EXPECT_EQ(TAVRO_getMeasureValue(kChannel, c.received, &time, &value), TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch), kCorruption + ("index can not be greater than " +
                                                     std::to_string(c.received - 1) + "."));
    EXPECT_EQ(time, clean.times[c.received]);
    EXPECT_EQ(value, kPreset);
    Series all(kLongValues);
    int size = 0;
    EXPECT_EQ(readValues(kChannel, 0, &all, &size), TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch),
              kCorruption + ("offset + *size can not be greater than " + received + "."));
    EXPECT_EQ(size, INT_MIN);
    EXPECT_EQ(TAVRO_getCompletedMeasureEventSize(kChannel, &counts.first, &counts.second),
              TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch),
              kCorruption + ("*measuredSize = " + std::to_string(c.completedEvents) +
                             " never reaches *totalSize = 8."));
    EXPECT_EQ(counts, Counts(c.completedEvents, 8));
    Completion missing{};
    EXPECT_EQ(isCompleted(kChannel, "saw", "down", 0, 2, &missing), TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch),
              std::string(kCorruption) +
                  "*completed never becomes TAVRO_MEASURE_EVENT_COMPLETED = 11001.");
    EXPECT_EQ(missing[0], TAVRO_MEASURE_EVENT_NOT_COMPLETED);
    // The rest stays in the instrument and will never be fetched: once the run has ended, the
    // status and the wait say so instead of reporting values still to come for ever.
    Status status{};
    EXPECT_EQ(readStatus(&status), TAVRO_ERROR_COMMAND);
    const std::string never =
        kCorruption + ("*measuredSize = " + received + " never reaches *totalSize = 15200.");
    EXPECT_EQ(newErrorMessage(watch), never);
    EXPECT_EQ(status.code, INT_MIN);
    EXPECT_EQ(TAVRO_waitUntilCompleted(), TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch), never);
    EXPECT_EQ(measureDataExchanges(kChannel), 0);

    if (c.received > 0) {
      Series before = readValues(kChannel, 0, c.received);
      EXPECT_TRUE(std::equal(before.values.begin(), before.values.end(), clean.values.begin()));
      EXPECT_EQ(completion(kChannel, "saw", "up", 0, 2)[0], TAVRO_MEASURE_EVENT_COMPLETED);
    }
  }
  // The next run starts clean.
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(readAll(kChannel, kLongValues).values, clean.values);
}

// `count` single samples 10 ns apart on a flat pattern, one sequence.
void buildCountedProgram(int channel, int count) {
  ASSERT_EQ(TAVRO_createPattern("counted", 0.5), 0);
  ASSERT_EQ(TAVRO_addVector("counted", count * 1e-8 + 1e-7, 0.5), 0);
  ASSERT_EQ(
      TAVRO_setMeasureEvent("counted", "v", 5e-8, count, 1e-8, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(TAVRO_addSequence(channel, "counted", 1), 0);
}

// Every way the measured-data exchange can fail once the instrument may have sent a block on
// its way: the block is gone, so the run's fetch ends there, the values before it keep their
// places, and neither the status nor the wait ever reports the run complete.
TEST_F(MeasurementRunTest, AnyFailureOfTheDataExchangeEndsTheFetchAndTheRunNeverCompletes) {
  const struct {
    const char* fault;
    int values;    // in the run
    int received;  // before the failing exchange
    int code;      // of the call that meets it
    void (*arm)();
  } cases[] = {
      {"the second command line", 5000, 2000, TAVRO_ERROR_IO,
       [] { tavsim_failFunction(TAVSIM_VI_VPRINTF, VI_ERROR_TMO, 1, 1); }},
      {"the second binary read", 5000, 2000, TAVRO_ERROR_IO,
       [] { tavsim_failFunction(TAVSIM_VI_READ, VI_ERROR_TMO, 1, 1); }},
      // The lost block is the last: nothing is left in the instrument afterwards.
      {"the last binary read", 4000, 2000, TAVRO_ERROR_IO,
       [] { tavsim_failFunction(TAVSIM_VI_READ, VI_ERROR_TMO, 1, 1); }},
      // Three status bytes an exchange: the wait before the second exchange's read fails.
      {"a status byte", 5000, 2000, TAVRO_ERROR_IO,
       [] { tavsim_failFunction(TAVSIM_VI_READ_STB, VI_ERROR_TMO, 4, 1); }},
      // The instrument's error after the command makes the library read its error queue.
      {"the formatted read of the error queue", 5000, 0, TAVRO_ERROR_IO,
       [] {
         tavsim_armError("QJMB?", -300, "Device-specific error", 1);
         tavsim_failFunction(TAVSIM_VI_VSCANF, VI_ERROR_TMO, 0, 1);
       }},
      {"the status wait after the command", 5000, 0, TAVRO_ERROR_IO,
       [] {
         TAVRO_setTimeout(1.0);
         tavsim_setBusy(TAVSIM_BUSY_AFTER_COMMAND, "QJMB?", TAVSIM_FOREVER, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    ASSERT_EQ(TAVRO_clear(), 0);
    ASSERT_EQ(TAVRO_setOperationMode(kChannel, TAVRO_OPERATION_MODE_FASTIV), 0);
    ASSERT_EQ(tavsim_setValueModel(kChannel, TAVSIM_VALUE_INDEX), 0);
    ASSERT_NO_FATAL_FAILURE(buildCountedProgram(kChannel, c.values));
    ASSERT_EQ(TAVRO_execute(), 0);
    QueueWatch watch;
    c.arm();
    Counts counts;
    EXPECT_EQ(TAVRO_getMeasureValueSize(kChannel, &counts.first, &counts.second), c.code);
    tavsim_clearFaults();
    ASSERT_EQ(TAVRO_setTimeout(100.0), 0);
    watch.newErrors();

    const std::string never = kCorruption + ("*measuredSize = " + std::to_string(c.received) +
                                             " never reaches *totalSize = " +
                                             std::to_string(c.values) + ".");
    tavsim_clearTrace();
    EXPECT_EQ(TAVRO_getMeasureValueSize(kChannel, &counts.first, &counts.second),
              TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch), never);
    EXPECT_EQ(counts, Counts(c.received, c.values));
    double time = 0;
    double value = 0;
    EXPECT_EQ(TAVRO_getMeasureValue(kChannel, c.received, &time, &value), TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch), kCorruption + ("index can not be greater than " +
                                                     std::to_string(c.received - 1) + "."));
    Status status{};
    EXPECT_EQ(readStatus(&status), TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch), never);
    EXPECT_EQ(TAVRO_waitUntilCompleted(), TAVRO_ERROR_COMMAND);
    EXPECT_EQ(newErrorMessage(watch), never);
    EXPECT_EQ(measureDataExchanges(kChannel), 0);
    if (c.received > 0) expectIndexes(readValues(kChannel, 0, c.received));
  }
  // The next run starts clean and brings every value in its place.
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  expectIndexes(readAll(kChannel, 5000));
}

// A second channel with 2^40 loops of a pattern measuring one value: more values than an int
// counts, so that channel can never run.
void buildUncountableProgram(int channel) {
  ASSERT_EQ(TAVRO_createPattern("many", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("many", 1e-6, 0.0), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("many", "m", 1e-7, 1, 1e-8, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(TAVRO_addSequence(channel, "many", 1099511627776.0), 0);
}

// A run start that fails leaves no channel started: the wait, the status and the result
// queries answer as before any run, nothing of the instrument's memory is fetched for it, and
// the next run brings every value in its place. A channel outside the run never fails it.
TEST_F(MeasurementRunTest, FailedExecuteLeavesNoRunBehind) {
  constexpr int kValues = 20000;
  constexpr int kOther = 102;
  const std::string uncountable =
      "Channel 102: the number of measurement values = 1099511627776 exceeds 2147483647.";
  const struct {
    const char* what;
    int otherMode;        // of channel 102, which holds the uncountable program
    bool earlierRun;      // a run before it, half of its values read, the rest in the instrument
    void (*arm)();        // the fault of this execute
    int code;             // of the execute
    std::string message;  // of its error, when it is the library's own
  } cases[] = {
      {"a channel outside the run", TAVRO_OPERATION_MODE_DC, false, [] {}, 0, ""},
      {"a later channel's run start", TAVRO_OPERATION_MODE_FASTIV, false, [] {},
       TAVRO_ERROR_GENERAL, uncountable},
      {"the buffer clear", TAVRO_OPERATION_MODE_DC, true,
       [] { tavsim_failFunction(TAVSIM_VI_VPRINTF, VI_ERROR_IO, 0, 1); }, TAVRO_ERROR_IO, ""},
      {"the run command", TAVRO_OPERATION_MODE_DC, true,
       [] { tavsim_failFunction(TAVSIM_VI_VPRINTF, VI_ERROR_IO, 1, 1); }, TAVRO_ERROR_IO, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(TAVRO_clear(), 0);
    ASSERT_EQ(TAVRO_setOperationMode(kChannel, TAVRO_OPERATION_MODE_FASTIV), 0);
    ASSERT_EQ(TAVRO_setOperationMode(kOther, c.otherMode), 0);
    ASSERT_EQ(tavsim_setValueModel(kChannel, TAVSIM_VALUE_INDEX), 0);
    ASSERT_NO_FATAL_FAILURE(buildCountedProgram(kChannel, kValues));
    ASSERT_NO_FATAL_FAILURE(buildUncountableProgram(kOther));
    if (c.earlierRun) {
      ASSERT_EQ(TAVRO_execute(), 0);
      ASSERT_EQ(valueCounts(kChannel), Counts(kValues / 2, kValues));
      // One by one, those received need no fetch: the rest stays in the instrument.
      for (int i = 0; i < kValues / 2; ++i) {
        double time = 0;
        double value = 0;
        ASSERT_EQ(TAVRO_getMeasureValue(kChannel, i, &time, &value), 0);
        ASSERT_EQ(value, i);
      }
    }
    QueueWatch watch;
    c.arm();
    const int code = TAVRO_execute();
    tavsim_clearFaults();
    EXPECT_EQ(code, c.code);
    const std::string message = newErrorMessage(watch);
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message);
    }
    if (code == 0) {
      EXPECT_EQ(TAVRO_waitUntilCompleted(), 0);
      EXPECT_EQ(runStatus().code, TAVRO_STATUS_COMPLETED);
      expectIndexes(readAll(kChannel, kValues));
      continue;
    }

    // From here on the second channel stays outside the runs (active, its status would count
    // its values).
    ASSERT_EQ(TAVRO_setOperationMode(kOther, TAVRO_OPERATION_MODE_DC), 0);
    tavsim_clearTrace();
    // Whatever a result query hands out is the run's own: the index model shows its place.
    Series first(4);
    int count = 0;
    const int read = readValues(kChannel, 0, &first, &count);
    if (read == 0) expectIndexes(first);
    EXPECT_EQ(read, TAVRO_ERROR_DATA_OUT_OF_DATE);
    expectRefusals(resultReads(kOutOfDate), TAVRO_ERROR_DATA_OUT_OF_DATE);
    const Status status = channelStatus(kChannel);
    EXPECT_EQ(status.code, TAVRO_STATUS_IDLE);
    EXPECT_EQ(status.elapsed, 0.0);
    EXPECT_EQ(status.total, 0.0);
    EXPECT_EQ(runStatus().code, TAVRO_STATUS_IDLE);
    expectRefusals(
        {{"waitUntilCompleted", [] { return TAVRO_waitUntilCompleted(); }, kNotRunnable}},
        TAVRO_ERROR_ILLEGAL_CONTEXT);
    EXPECT_EQ(valuesHandedOut(), 0);

    // The next run brings its own values only.
    ASSERT_NO_FATAL_FAILURE(runToEnd());
    expectIndexes(readAll(kChannel, kValues));
  }
}

TEST_F(MeasurementRunTest, ChannelWithoutMeasureEventsHasNoneCompletedOfNone) {
  ASSERT_EQ(TAVRO_createPattern("flat", 0.25), 0);
  ASSERT_EQ(TAVRO_addVector("flat", 5e-7, 0.25), 0);
  ASSERT_EQ(TAVRO_addSequence(kChannel, "flat", 3), 0);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(eventCounts(kChannel), Counts(0, 0));
  EXPECT_EQ(valueCounts(kChannel), Counts(0, 0));
}

TEST_F(MeasurementRunTest, FlaggedRepliesAreIgnoredAndTheirValuesTakenLater) {
  ASSERT_NO_FATAL_FAILURE(buildMixedProgram(kChannel));
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  const Series clean = readAll(kChannel, kMixedValues);
  for (int bits : {0x40, 0x80, 0xC0}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(TAVRO_execute(), 0);
    // Three flagged replies, one per call: an exchange that brings nothing ends the fetch.
    ASSERT_EQ(tavsim_setMeasureHeaderBits(kChannel, bits, 3), 0);
    tavsim_clearTrace();
    EXPECT_EQ(valueCounts(kChannel), Counts(0, kMixedValues));
    EXPECT_EQ(measureDataExchanges(kChannel), 1);
    EXPECT_EQ(runStatus().code, TAVRO_STATUS_DONE);
    QueueWatch watch;
    double time = 0;
    double value = 0;
    EXPECT_EQ(TAVRO_getMeasureValue(kChannel, 0, &time, &value), TAVRO_ERROR_DATA_NOT_READY);
    EXPECT_EQ(newErrorMessage(watch),
              "The required result is not ready on SW (Currently, 0 results are ready on SW).");
    EXPECT_EQ(readAll(kChannel, kMixedValues).values, clean.values);
  }
}

TEST_F(MeasurementRunTest, ValuesBeyondTheProgramsAreRefusedAndThoseBeforeStay) {
  const struct {
    void (*build)(int);
    int values;
    int goodCalls;  // size queries that pass before the one that meets the excess
  } cases[] = {
      // One reply of 99 values: the excess is found at its value 96.
      {buildMixedProgram, kMixedValues, 0},
      // The second call's last reply holds 1203 values, 1200 of them expected.
      {buildLongProgram, kLongValues, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    TAVRO_clear();
    ASSERT_NO_FATAL_FAILURE(c.build(kChannel));
    ASSERT_EQ(tavsim_setExtraMeasureValues(kChannel, 3), 0);
    ASSERT_EQ(TAVRO_execute(), 0);
    for (int call = 0; call < c.goodCalls; ++call) valueCounts(kChannel);
    QueueWatch watch;
    Counts counts;
    EXPECT_EQ(TAVRO_getMeasureValueSize(kChannel, &counts.first, &counts.second),
              TAVRO_ERROR_GENERAL);
    EXPECT_EQ(newErrorMessage(watch),
              "The number of measurement data = " + std::to_string(c.values + 3) +
                  " exceeds measureValueSize = " + std::to_string(c.values) + ".");
    Series series = readAll(kChannel, c.values);
    expectForcedVoltages(kChannel, series);
    EXPECT_EQ(runStatus().code, TAVRO_STATUS_COMPLETED);
  }
}

TEST_F(MeasurementRunTest, DataLeftInTheInstrumentAfterTheLastValueIsAnError) {
  ASSERT_NO_FATAL_FAILURE(buildMixedProgram(kChannel));
  ASSERT_EQ(tavsim_setLeftoverData(kChannel, 1), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  constexpr const char* kLeftover =
      "The expected number of data = 96 has already been retrieved but data is still remained "
      "in the HW memory.";
  expectRefusals(
      {
          {"getStatus", [] { return readStatus(&outputs.status); }, kLeftover},
          {"getChannelStatus", [] { return readChannelStatus(kChannel, &outputs.status); },
           kLeftover},
          {"waitUntilCompleted", [] { return TAVRO_waitUntilCompleted(); }, kLeftover},
      },
      TAVRO_ERROR_GENERAL);
  EXPECT_EQ(outputs.status.code, INT_MIN);
  EXPECT_EQ(outputs.status.elapsed, kPreset);
  Series series = readAll(kChannel, kMixedValues);
  expectForcedVoltages(kChannel, series);
}

TEST_F(MeasurementRunTest, EndlessRunStaysRunningUntilAborted) {
  ASSERT_NO_FATAL_FAILURE(buildMixedProgram(kChannel));
  ASSERT_EQ(tavsim_setEndlessRun(kChannel, 1), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(runStatus().code, TAVRO_STATUS_RUNNING);
  // Its values come as their time passes, all of them here.
  Series series = readAll(kChannel, kMixedValues);
  expectForcedVoltages(kChannel, series);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_RUNNING);
  ASSERT_EQ(TAVRO_abort(), 0);
  EXPECT_EQ(runStatus().code, TAVRO_STATUS_ABORT_COMPLETED);
  EXPECT_EQ(TAVRO_waitUntilCompleted(), TAVRO_ERROR_ILLEGAL_CONTEXT);
}

TEST_F(MeasurementRunTest, IndexesAndOffsetsOutsideTheRunsValuesAreRefused) {
  ASSERT_NO_FATAL_FAILURE(buildMixedProgram(kChannel));
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  expectRefusals(
      {
          {"getMeasureValue -1",
           [] { return TAVRO_getMeasureValue(kChannel, -1, &outputs.time, &outputs.value); },
           "index = -1 is invalid. The value must be 0 <= index <= 95."},
          {"getMeasureValue 96",
           [] { return TAVRO_getMeasureValue(kChannel, 96, &outputs.time, &outputs.value); },
           "index = 96 is invalid. The value must be 0 <= index <= 95."},
          {"getMeasureValues 96",
           [] { return readValues(kChannel, 96, &outputs.series, &outputs.counts.first); },
           "offset = 96 is invalid. The value must be 0 <= offset <= 95."},
      },
      TAVRO_ERROR_ILLEGAL_PARAMETER);
}

TEST_F(MeasurementRunTest, WithoutSessionOnlyValuesAlreadyReceivedAreHandedOut) {
  ASSERT_NO_FATAL_FAILURE(buildLongProgram(kChannel));
  // Every value in: the results need no instrument, the status does.
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  const Series clean = readAll(kChannel, kLongValues);
  ASSERT_EQ(closeSession(), 0);
  EXPECT_EQ(readAll(kChannel, kLongValues).values, clean.values);
  EXPECT_EQ(eventCounts(kChannel), Counts(8, 8));
  EXPECT_EQ(completion(kChannel, "saw", "down", 0, 3)[0], TAVRO_MEASURE_EVENT_COMPLETED);
  expectRefusals({{"getStatus", [] { return readStatus(&outputs.status); }, kNoSession}},
                 TAVRO_ERROR_ILLEGAL_CONTEXT);

  // 10000 values in: what needs the rest fails; a value already there does not.
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  ASSERT_EQ(valueCounts(kChannel).first, 10000);
  ASSERT_EQ(closeSession(), 0);
  // Value 10000 has not come yet; the counts need the values still to come.
  std::vector<Refusal> refusals = resultReads(kNoSession, 10000);
  refusals.insert(refusals.end(),
                  {
                      {"getStatus", [] { return readStatus(&outputs.status); }, kNoSession},
                      {"getChannelStatus",
                       [] { return readChannelStatus(kChannel, &outputs.status); }, kNoSession},
                      {"waitUntilCompleted", [] { return TAVRO_waitUntilCompleted(); }, kNoSession},
                      {"abortChannel", [] { return TAVRO_abortChannel(kChannel); }, kNoSession},
                      {"updateChannel", [] { return TAVRO_updateChannel(kChannel); }, kNoSession},
                      {"update", [] { return TAVRO_update(); }, kNoEngineSession},
                  });
  expectRefusals(refusals, TAVRO_ERROR_ILLEGAL_CONTEXT);
  for (int index : {0, 4321, 9999}) {
    double time = 0;
    double value = 0;
    EXPECT_EQ(TAVRO_getMeasureValue(kChannel, index, &time, &value), 0);
    EXPECT_EQ(time, clean.times[index]);
    EXPECT_EQ(value, clean.values[index]);
  }
  // The engine's channel steps take effect before it looks for the session: the failed start
  // has emptied the channel's values, and without its run command the channel has not run.
  expectRefusals(
      {
          {"abort", [] { return TAVRO_abort(); }, kNoEngineSession},
          {"execute", [] { return TAVRO_execute(); }, kNoEngineSession},
      },
      TAVRO_ERROR_ILLEGAL_CONTEXT);
  expectRefusals(resultReads(kOutOfDate), TAVRO_ERROR_DATA_OUT_OF_DATE);

  // With the session back, a run goes as before.
  ASSERT_EQ(openSession(), 0);
  ASSERT_NO_FATAL_FAILURE(runToEnd());
  EXPECT_EQ(readAll(kChannel, kLongValues).values, clean.values);
}

}  // namespace
}  // namespace session_test
