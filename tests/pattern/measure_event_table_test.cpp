// The measurement-event table: rows, value counts, value times and the lookups.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "pattern/event.h"
#include "pattern/pattern.h"

namespace tavro {
namespace {

void addMeasurement(Pattern& pattern, const std::string& name, int64_t time, int points,
                    int64_t interval, int64_t averaging, int rawData) {
  pattern.setEvent(
      std::make_unique<MeasurementEvent>(name, time, points, interval, averaging, rawData),
      nullptr);
}

std::vector<double> allTimesInNs(Pattern& pattern) {
  int size = pattern.getMeasureTimeSize();
  std::vector<double> times(size);
  if (size > 0) pattern.getMeasureTimes(0, &size, times.data());
  for (double& t : times) t = t * 1e9;
  return times;
}

void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << i;
}

TEST(MeasureEventTableTest, RowsInStartOrderWithTheirFirstValues) {
  Pattern pattern("p", 0);
  pattern.addVector(2000, 0);
  addMeasurement(pattern, "A", 1000, 3, 100, 0, 0);
  addMeasurement(pattern, "B", 0, 2, 50, 0, 0);
  pattern.setEvent(std::make_unique<TriggerOutEvent>("T", 0, 10), nullptr);
  EXPECT_EQ(pattern.getMeasureEventSize(), 2);
  EXPECT_EQ(pattern.getMeasureTimeSize(), 5);
  expectTimes(allTimesInNs(pattern), {0, 50, 1000, 1100, 1200});

  std::string name;
  int occurrence, first, count, points, raw;
  double time, interval, averaging;
  pattern.getMeasureEvent(1, name, occurrence, first, count, time, points, interval, averaging,
                          raw);
  EXPECT_EQ(name, "A");
  EXPECT_EQ(first, 2);
  EXPECT_EQ(count, 3);
  EXPECT_DOUBLE_EQ(time, 1e-6);
  EXPECT_EQ(points, 3);
  EXPECT_DOUBLE_EQ(interval, 1e-7);
  EXPECT_EQ(pattern.getMeasureEventIndexOfValue(1), 0);
  EXPECT_EQ(pattern.getMeasureEventIndexOfValue(2), 1);
  EXPECT_EQ(pattern.getMeasureEventIndexOfValue(4), 1);
  EXPECT_THROW(pattern.getMeasureEventIndexOfValue(5), GeneralException);
  EXPECT_THROW(pattern.getMeasureEvent(2, name, occurrence, first, count, time, points, interval,
                                       averaging, raw),
               GeneralException);
  EXPECT_DOUBLE_EQ(pattern.getMeasureTime(3), 1.1e-6);
  EXPECT_THROW(pattern.getMeasureTime(-1), GeneralException);
}

TEST(MeasureEventTableTest, AveragedAndRawValueTimes) {
  Pattern averaged("p", 0);
  averaged.addVector(1000, 0);
  addMeasurement(averaged, "m", 0, 2, 100, 20, 0);
  expectTimes(allTimesInNs(averaged), {10, 110});

  Pattern raw("p", 0);
  raw.addVector(1000, 0);
  addMeasurement(raw, "m", 0, 2, 100, 20, 1);
  expectTimes(allTimesInNs(raw), {0, 5, 10, 15, 100, 105, 110, 115});
  int size = 3;
  double times[3];
  raw.getMeasureTimes(3, &size, times);
  EXPECT_EQ(size, 3);
  EXPECT_NEAR(times[0] * 1e9, 15, 1e-6);
  EXPECT_NEAR(times[1] * 1e9, 100, 1e-6);
}

TEST(MeasureEventTableTest, OccurrencesByNameInStartOrder) {
  Pattern pattern("p", 0);
  pattern.addVector(1000, 0);
  addMeasurement(pattern, "x", 500, 1, 10, 0, 0);
  addMeasurement(pattern, "y", 300, 1, 10, 0, 0);
  addMeasurement(pattern, "x", 100, 1, 10, 0, 0);
  EXPECT_EQ(pattern.getMeasureEventIndex("x", 0), 0);
  EXPECT_EQ(pattern.getMeasureEventIndex("x", 1), 2);
  EXPECT_EQ(pattern.getMeasureEventIndex("y", 0), 1);
  for (auto [name, occurrence] : {std::pair<const char*, int>{"x", 2}, {"x", -1}, {"z", 0}}) {
    try {
      pattern.getMeasureEventIndex(name, occurrence);
      ADD_FAILURE() << name << occurrence;
    } catch (const EventNotFoundException& error) {
      EXPECT_EQ(error.getMessage(), "Event not found.");
    }
  }
}

TEST(MeasureEventTableTest, OnlyEventsInsideThePatternAndOnePerStartTime) {
  Pattern pattern("p", 0);
  pattern.addVector(100, 0);
  addMeasurement(pattern, "late", 50, 2, 100, 0, 0);  // ends at 160
  // Two measurement events with one start cannot both be set (they overlap), so the table's
  // rule of the first one offered shows only on a pattern built by copying events in.
  EXPECT_EQ(pattern.getMeasureTimeSize(), 0);
  EXPECT_TRUE(pattern.isMeasureEventTableValid());
  pattern.addVector(100, 0);
  EXPECT_FALSE(pattern.isMeasureEventTableValid());
  EXPECT_EQ(pattern.getMeasureTimeSize(), 2) << "it fits once the pattern is long enough";
  EXPECT_TRUE(pattern.isMeasureEventTableValid());

  int size = 1;
  double time;
  Pattern none("n", 0);
  none.addVector(100, 0);
  EXPECT_EQ(none.getMeasureTimeSize(), 0);
  try {
    none.getMeasureTimes(0, &size, &time);
    ADD_FAILURE();
  } catch (const IllegalParameterException& error) {
    EXPECT_EQ(error.getMessage(), "offset = 0 is invalid. The value must be 0 <= offset <= -1.");
  }
}

TEST(MeasureEventTableTest, ArrayReadLimits) {
  Pattern pattern("p", 0);
  pattern.addVector(1000, 0);
  addMeasurement(pattern, "m", 0, 5, 10, 0, 0);
  double times[10];
  int size = 10;
  pattern.getMeasureTimes(3, &size, times);
  EXPECT_EQ(size, 2);
  EXPECT_NEAR(times[1] * 1e9, 40, 1e-6);
  size = INT_MAX;
  pattern.getMeasureTimes(4, &size, times);
  EXPECT_EQ(size, 1);
  size = 0;
  try {
    pattern.getMeasureTimes(0, &size, times);
    ADD_FAILURE();
  } catch (const IllegalParameterException& error) {
    EXPECT_EQ(error.getMessage(), "size = 0 must be greater than or equal to 1.");
  }
}

TEST(MeasureEventTableTest, EventsWithoutPointsDeliverNoValues) {
  Pattern pattern("p", 0);
  pattern.addVector(1000, 0);
  addMeasurement(pattern, "a", 0, 2, 10, 0, 0);        // values 0, 1
  addMeasurement(pattern, "none", 100, 0, 10, 0, 0);   // duration 0: kept, no values
  addMeasurement(pattern, "neg", 200, -1, 10, 20, 1);  // duration 0: kept, no values
  addMeasurement(pattern, "b", 300, 3, 10, 0, 0);      // values 2, 3, 4
  EXPECT_EQ(pattern.getMeasureEventSize(), 4);
  EXPECT_EQ(pattern.getMeasureTimeSize(), 5);
  expectTimes(allTimesInNs(pattern), {0, 10, 300, 310, 320});
  // Value 2 belongs to "b", not to the empty rows that share its first index.
  EXPECT_EQ(pattern.getMeasureEventIndexOfValue(2), 3);
  EXPECT_DOUBLE_EQ(pattern.getMeasureTime(2), 3e-7);
  int size = 2;
  double times[2];
  pattern.getMeasureTimes(1, &size, times);
  EXPECT_NEAR(times[1] * 1e9, 300, 1e-6);
}

TEST(MeasureEventTableTest, MoreValuesThanAnIntCanCountAreRefused) {
  Pattern pattern("p", 0);
  pattern.addVector(int64_t{1} << 40, 0);
  addMeasurement(pattern, "m", 0, INT_MAX, 10, 20, 1);  // 4 samples a point
  EXPECT_THROW(pattern.getMeasureTimeSize(), GeneralException);
  EXPECT_FALSE(pattern.isMeasureEventTableValid());

  // A raw-data event whose count saturates the int64 range, after an event of one value: the
  // refusal must come before the sum, which would overflow.
  Pattern saturated("s", 0);
  saturated.addVector((int64_t{1} << 62) + (int64_t{1} << 40), 0);
  addMeasurement(saturated, "one", 0, 1, 10, 0, 0);
  addMeasurement(saturated, "huge", 100, INT_MAX, 10, int64_t{1} << 62, 1);
  EXPECT_THROW(saturated.getMeasureTimeSize(), GeneralException);
  EXPECT_FALSE(saturated.isMeasureEventTableValid());
}

}  // namespace
}  // namespace tavro
