// The channel queries at the edge of the interface's 32-bit integers, through the exported
// functions on the simulated mainframe: the loops of a sequence multiply its force points,
// values and measurement events far beyond what an int counts, and a query answers every item
// whose numbers its int outputs carry and refuses every other one with -7 and the number that
// does not fit, never with a number cut to 32 bits (nor a crash).

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "session_fixture.h"

namespace session_test {
namespace {

constexpr int kChannel = 101;
constexpr int64_t k2To30 = int64_t{1} << 30;
constexpr int64_t k2To31 = int64_t{1} << 31;
constexpr int64_t k2To32 = int64_t{1} << 32;
constexpr int64_t k2To40 = int64_t{1} << 40;

std::string beyondInt(const std::string& what, int64_t value) {
  return "Channel 101: the " + what + " = " + std::to_string(value) + " exceeds 2147483647.";
}
const std::string kNoValues = "There is no measure event on channel 101.";

// The queries, each asked about loop L of the channel's only sequence: its occurrence of "e"
// (by name and loop, or as occurrence L where the query takes an int index: one occurrence per
// loop), value L, force points 2L and 2L + 1, and the middle of the loop in time. The pattern
// is 1 us long and forces 0 V, then 1 V at its end.
enum class Query {
  isMeasureEventCompleted,       // completed, index, offset, size
  getMeasureEvent,               // cycle, loop, count, offset, size
  getMeasureEventAttribute,      // time, points
  getCompletedMeasureEventSize,  // measured, total (whatever the loop)
  getMeasureTime,                // time
  getMeasureValues,              // size, time
  getForceValues,                // size, time and voltage of 2L and 2L + 1
  getForceValue,                 // time and voltage of 2L + 1
  getInterpolatedForceValue,     // the voltage 0.5 us into the loop
};

struct Answer {
  int code;
  std::vector<double> outputs;  // as listed above, on success
  std::string error;            // the message of the error recorded, on failure

  bool operator==(const Answer& other) const {
    return code == other.code && outputs == other.outputs && error == other.error;
  }
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  out << answer.code << " {";
  for (double value : answer.outputs) out << " " << value;
  return out << " } \"" << answer.error << "\"";
}

Answer ok(std::vector<double> outputs) { return {0, std::move(outputs), ""}; }
Answer refused(int code, const std::string& error) { return {code, {}, error}; }

// The loop's first item in the form the query takes: an int where its parameter is one, so a
// loop beyond the ints is asked only through the queries of doubles.
Answer ask(Query query, int64_t loop) {
  const double at = static_cast<double>(loop);
  const int index = loop <= INT_MAX ? static_cast<int>(loop) : -1;
  QueueWatch watch;
  std::vector<double> out;
  int code = 0;
  switch (query) {
    case Query::isMeasureEventCompleted: {
      int completed = 0, found = 0, offset = 0, size = 0;
      code = TAVRO_isMeasureEventCompleted(kChannel, "P", "e", 0, at, 0, &completed, &found,
                                           &offset, &size);
      out = {double(completed), double(found), double(offset), double(size)};
      break;
    }
    case Query::getMeasureEvent: {
      char pattern[8], event[8];
      int cycle = 0, count = 0, offset = 0, size = 0;
      double loopOut = 0;
      code = TAVRO_getMeasureEvent(kChannel, index, pattern, event, &cycle, &loopOut, &count,
                                   &offset, &size);
      out = {double(cycle), loopOut, double(count), double(offset), double(size)};
      break;
    }
    case Query::getMeasureEventAttribute: {
      double time = 0, interval = 0, averaging = 0;
      int points = 0, raw = 0;
      code = TAVRO_getMeasureEventAttribute(kChannel, index, &time, &points, &interval, &averaging,
                                            &raw);
      out = {time, double(points)};
      break;
    }
    case Query::getCompletedMeasureEventSize: {
      int measured = 0, total = 0;
      code = TAVRO_getCompletedMeasureEventSize(kChannel, &measured, &total);
      out = {double(measured), double(total)};
      break;
    }
    case Query::getMeasureTime: {
      double time = 0;
      code = TAVRO_getMeasureTime(kChannel, index, &time);
      out = {time};
      break;
    }
    case Query::getMeasureValues: {
      double times[1] = {0}, values[1] = {0};
      int size = 1;
      code = TAVRO_getMeasureValues(kChannel, index, &size, times, values);
      out = {double(size), times[0]};
      break;
    }
    case Query::getForceValues: {
      double times[2] = {0, 0}, volts[2] = {0, 0};
      int size = 2;
      code = TAVRO_getForceValues(kChannel, 2 * at, &size, times, volts);
      out = {double(size), times[0], volts[0], times[1], volts[1]};
      break;
    }
    case Query::getForceValue: {
      double time = 0, volts = 0;
      code = TAVRO_getForceValue(kChannel, 2 * at + 1, &time, &volts);
      out = {time, volts};
      break;
    }
    case Query::getInterpolatedForceValue: {
      double volts = 0;
      // Half a ns more, so that the cut to whole ns stays at 500.
      code = TAVRO_getInterpolatedForceValue(kChannel, (at * 1000 + 500.5) / 1e9, &volts);
      out = {volts};
      break;
    }
  }
  if (code == 0) return ok(out);
  // "<code>: Error in <call>\n\t<message>\n"
  const std::string entry = watch.newErrors();
  const size_t tab = entry.find("\n\t");
  return refused(code,
                 tab == std::string::npos ? entry : entry.substr(tab + 2, entry.size() - tab - 3));
}

struct Case {
  Query query;
  int64_t loop;
  Answer expected;
};

// A session with the time scale 0 (every run is over as it starts); channel 101 in FastIV.
class Int32EdgeTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(openSession(), 0);
    ASSERT_EQ(tavsim_setTimeScale(0), 0);
    ASSERT_EQ(TAVRO_setOperationMode(kChannel, TAVRO_OPERATION_MODE_FASTIV), 0);
  }

  // "P" with "e" of `points` values 10 ns apart at its start, played `loops` times on 101.
  static void play(int points, int64_t loops) {
    ASSERT_EQ(TAVRO_createPattern("P", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("P", 1e-6, 1.0), 0);
    ASSERT_EQ(TAVRO_setMeasureEvent("P", "e", 0.0, points, 10e-9, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
    ASSERT_EQ(TAVRO_addSequence(kChannel, "P", static_cast<double>(loops)), 0);
  }

  static void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE("query " + std::to_string(static_cast<int>(c.query)) + ", loop " +
                   std::to_string(c.loop));
      EXPECT_EQ(ask(c.query, c.loop), c.expected);
    }
  }
};

// The force points of loop L: 2L at L us (0 V), 2L + 1 at L + 1 us (1 V), 0.5 V in between.
std::vector<Case> forcePointCases(const std::vector<int64_t>& loops) {
  std::vector<Case> cases;
  for (int64_t loop : loops) {
    const double start = static_cast<double>(loop) * 1000 / 1e9;
    const double end = static_cast<double>(loop) * 1000 / 1e9 + 1e-6;
    cases.push_back({Query::getForceValues, loop, ok({2, start, 0, end, 1})});
    cases.push_back({Query::getForceValue, loop, ok({end, 1})});
    cases.push_back({Query::getInterpolatedForceValue, loop, ok({0.5})});
  }
  return cases;
}

// What a channel of one occurrence per loop over 2^40 loops answers whatever its values: the
// occurrences of loops 2^31 and 2^32 - 1 have indexes beyond the ints; the event list as a
// whole is beyond them, so its queries by an int index refuse it; the force points of every
// loop carry no int.
std::vector<Case> over2To40Loops() {
  const std::string events = beyondInt("number of measurement events", k2To40);
  std::vector<Case> cases = {
      {Query::isMeasureEventCompleted, k2To31,
       refused(-7, beyondInt("index of the measurement event", k2To31))},
      {Query::isMeasureEventCompleted, k2To32 - 1,
       refused(-7, beyondInt("index of the measurement event", k2To32 - 1))},
      {Query::getMeasureEvent, 0, refused(-7, events)},
      {Query::getMeasureEvent, INT_MAX, refused(-7, events)},
      {Query::getMeasureEventAttribute, 0, refused(-7, events)},
      {Query::getMeasureEventAttribute, INT_MAX, refused(-7, events)},
  };
  for (const Case& c : forcePointCases({0, INT_MAX, k2To31, k2To32 - 1})) cases.push_back(c);
  return cases;
}

// The measurement event of no points: 2^40 occurrences, no value, so each one is complete from
// the start (it shares its place, 0, with the next value there would be).
TEST_F(Int32EdgeTest, OccurrencesWithoutValuesOver2To40Loops) {
  play(0, k2To40);
  ASSERT_EQ(TAVRO_execute(), 0);
  check(over2To40Loops());
  check({
      {Query::isMeasureEventCompleted, 0, ok({TAVRO_MEASURE_EVENT_COMPLETED, 0, 0, 0})},
      {Query::isMeasureEventCompleted, INT_MAX, ok({TAVRO_MEASURE_EVENT_COMPLETED, INT_MAX, 0, 0})},
      {Query::getCompletedMeasureEventSize, 0,
       refused(-7, beyondInt("number of completed measurement events", k2To40))},
      {Query::getMeasureTime, 0, refused(-3, kNoValues)},
      {Query::getMeasureTime, INT_MAX, refused(-3, kNoValues)},
  });
}

// Two values per occurrence, 2^41 in all, which no run could store: the channel measures
// nothing. Occurrence L has its values at 2L and 2L + 1.
TEST_F(Int32EdgeTest, OccurrencesOfTwoValuesOver2To40Loops) {
  play(2, k2To40);
  ASSERT_EQ(TAVRO_setMeasureEnabled(kChannel, TAVRO_MEASURE_DISABLED), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  const std::string values = beyondInt("number of measurement values", 2 * k2To40);
  const double notCompleted = TAVRO_MEASURE_EVENT_NOT_COMPLETED;
  check(over2To40Loops());
  check({
      {Query::isMeasureEventCompleted, 0, ok({notCompleted, 0, 0, 2})},
      {Query::isMeasureEventCompleted, k2To30 - 1, ok({notCompleted, k2To30 - 1, INT_MAX - 1, 2})},
      {Query::isMeasureEventCompleted, k2To30,
       refused(-7, beyondInt("offset of the measurement event", k2To31))},
      {Query::isMeasureEventCompleted, INT_MAX,
       refused(-7, beyondInt("offset of the measurement event", k2To32 - 2))},
      // None has arrived, so none is complete; the total is beyond the ints.
      {Query::getCompletedMeasureEventSize, 0,
       refused(-7, beyondInt("number of measurement events", k2To40))},
      {Query::getMeasureTime, 0, refused(-7, values)},
      {Query::getMeasureTime, INT_MAX, refused(-7, values)},
      {Query::getMeasureValues, 0, refused(-7, values)},
      {Query::getMeasureValues, INT_MAX, refused(-7, values)},
  });
}

// 2^31 - 1 occurrences of two values: the event list fits the ints, its values' offsets only
// up to occurrence 2^30 - 1. Asked without a run.
TEST_F(Int32EdgeTest, OffsetsOfOccurrencesBeyondTheInts) {
  play(2, INT_MAX);
  std::vector<Case> cases = {
      {Query::getMeasureEvent, 0, ok({0, 0, 0, 0, 2})},
      {Query::getMeasureEvent, k2To30 - 1, ok({0, k2To30 - 1, 0, INT_MAX - 1, 2})},
      {Query::getMeasureEvent, k2To30,
       refused(-7, beyondInt("offset of the measurement event", k2To31))},
      {Query::getMeasureEvent, INT_MAX - 1,
       refused(-7, beyondInt("offset of the measurement event", k2To32 - 4))},
      // The attributes hold no offset.
      {Query::getMeasureEventAttribute, INT_MAX - 1, ok({0, 2})},
  };
  check(cases);
  ASSERT_EQ(TAVRO_setMeasureEnabled(kChannel, TAVRO_MEASURE_DISABLED), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  check({{Query::isMeasureEventCompleted, INT_MAX - 1,
          refused(-7, beyondInt("offset of the measurement event", k2To32 - 4))},
         // Past the last loop there is no occurrence.
         {Query::isMeasureEventCompleted, INT_MAX, refused(-11, "Event not found.")}});
}

}  // namespace
}  // namespace session_test
