// Vectors, the event kinds, their copies and the measurement-event factory.
#include "pattern/event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/call_text.h"
#include "core/exception.h"
#include "pattern/vector.h"

namespace tavro {
namespace {

TEST(EventTest, MeasurementDurations) {
  struct Case {
    int points;
    int64_t interval;
    int64_t averaging;
    int64_t duration;
  } cases[] = {
      {1, 1000, 0, 10},   {1, 1000, 100, 100}, {3, 1000, 0, 2010},
      {0, 1000, 0, -990}, {0, 10, 0, 0},       {-1, 10, 20, 0},
  };
  for (const Case& c : cases) {
    MeasurementEvent event("m", 0, c.points, c.interval, c.averaging, 0);
    EXPECT_EQ(event.getDuration(), c.duration) << c.points << " points";
  }
}

TEST(EventTest, DurationsBeyondTheInt64RangeSaturate) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  EXPECT_EQ(MeasurementEvent("m", 0, 1000, kMax / 10, 0, 0).getDuration(), kMax);
  EXPECT_EQ(
      MeasurementEvent("m", 0, std::numeric_limits<int32_t>::min(), kMax / 10, 0, 0).getDuration(),
      kMin + 10);
  MeasurementEvent late("m", kMax - 5, 1, 10, 100, 0);
  EXPECT_EQ(getEventEnd(late), kMax);
  TriggerOutEvent trigger("t", 100, kMax);
  EXPECT_EQ(getEventEnd(trigger), kMax);
}

TEST(EventTest, RangeAndTriggerOutDurations) {
  EXPECT_EQ(RangeEvent("r", 50, 1).getDuration(), 10);
  EXPECT_EQ(RangeEvent("r", 50, 5).getDuration(), 10);
  EXPECT_EQ(TriggerOutEvent("t", 0, 0).getDuration(), 0);
}

TEST(EventTest, KindTagsAreDistinctAndPerClass) {
  MeasurementEvent m("m", 0, 1, 10, 0, 0);
  RangeEvent r("r", 0, 1);
  TriggerOutEvent t("t", 0, 0);
  EXPECT_EQ(m.getType(), MeasurementEvent::getStaticType());
  EXPECT_EQ(r.getType(), RangeEvent::getStaticType());
  EXPECT_EQ(t.getType(), TriggerOutEvent::getStaticType());
  EXPECT_NE(m.getType(), r.getType());
  EXPECT_NE(r.getType(), t.getType());
  EXPECT_NE(m.getType(), t.getType());
}

TEST(EventTest, CloneCopiesEveryFieldAndIsIndependent) {
  MeasurementEvent m("meas", 30, 4, 50, 20, 1);
  auto mc = cloneEvent(m);
  ASSERT_EQ(mc->getType(), MeasurementEvent::getStaticType());
  auto& mcopy = static_cast<MeasurementEvent&>(*mc);
  EXPECT_EQ(mcopy.getName(), "meas");
  EXPECT_EQ(mcopy.getTime(), 30);
  EXPECT_EQ(mcopy.getMeasurementPoints(), 4);
  EXPECT_EQ(mcopy.getMeasurementInterval(), 50);
  EXPECT_EQ(mcopy.getAveragingTime(), 20);
  EXPECT_EQ(mcopy.getRawData(), 1);

  RangeEvent r("range", 40, 3);
  auto rc = cloneEvent(r);
  ASSERT_EQ(rc->getType(), RangeEvent::getStaticType());
  EXPECT_EQ(static_cast<RangeEvent&>(*rc).getRangeIndex(), 3);
  EXPECT_EQ(rc->getTime(), 40);

  TriggerOutEvent t("trig", 70, 90);
  auto tc = cloneEvent(t);
  ASSERT_EQ(tc->getType(), TriggerOutEvent::getStaticType());
  EXPECT_EQ(tc->getDuration(), 90);
  tc->setTime(500);
  EXPECT_EQ(t.getTime(), 70);
  EXPECT_EQ(tc->getName(), "trig");
}

TEST(EventTest, CloneOfAnUnknownKindIsNull) {
  class OtherEvent : public Event {
   public:
    OtherEvent() : Event("x", 0) {}
    int64_t getDuration() const override { return 10; }
    const EventType* getType() const override { return &tag; }
    EventType tag;
  } other;
  EXPECT_EQ(cloneEvent(other), nullptr);
}

TEST(EventTest, CreateMeasurementEventConvertsSecondsInOrder) {
  CallText call("f");
  auto event = createMeasurementEvent(call, "m", 1e-6, 3, 1e-7, 2e-8, 1);
  EXPECT_EQ(event->getTime(), 1000);
  EXPECT_EQ(event->getMeasurementPoints(), 3);
  EXPECT_EQ(event->getMeasurementInterval(), 100);
  EXPECT_EQ(event->getAveragingTime(), 20);
  EXPECT_EQ(event->getRawData(), 1);

  struct Case {
    double time, interval, averaging;
    std::string message;
  } cases[] = {
      // The time is refused before the interval is looked at.
      {-1e-6, 1e-9, 0.0,
       "time = -0.0000010000 is invalid. The value must be 0.0000000000 <= time <= "
       "9223372036.8547763824."},
      {0.0, 1e-9, 0.0,
       "measurementInterval = 0.0000000000 is invalid. The value must be 0.0000000100 <= "
       "measurementInterval <= 9223372036.8547763824."},
      {0.0, 1e-8, -1.0,
       "averagingTime = -1.0000000000 is invalid. The value must be 0.0000000000 <= "
       "averagingTime <= 9223372036.8547763824."},
  };
  for (const Case& c : cases) {
    try {
      createMeasurementEvent(call, "m", c.time, 1, c.interval, c.averaging, 0);
      ADD_FAILURE() << c.message;
    } catch (const IllegalParameterException& error) {
      EXPECT_EQ(error.getMessage(), c.message);
    }
  }
}

TEST(VectorTest, CopiesKeepAllThreeFields) {
  Vector v(10, 1000000);
  v.setTime(40);
  Vector copy = v;
  EXPECT_EQ(copy.getDeltaTime(), 10);
  EXPECT_EQ(copy.getVoltage(), 1000000);
  EXPECT_EQ(copy.getTime(), 40);
}

}  // namespace
}  // namespace tavro
