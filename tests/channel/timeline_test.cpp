// The timeline of a channel's sequences: rows and totals with the 50 ns hold, the cursor's
// seeks and walks on each series (the hold an item of the force points only), the places of a
// value count and of a time, loop counts never expanded and totals that saturate.
#include "channel/timeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "channel/channel_test_support.h"
#include "pattern/event.h"
#include "pattern/pattern.h"

namespace tavro {
namespace {

constexpr int64_t k2To40 = int64_t{1} << 40;

// 1000 ns, 2 force points, one measurement event "m" of 2 values at 100 and 200 ns.
Pattern measured(const std::string& name) {
  Pattern pattern = makePattern(name, 0, {{1000, 1000000}});
  pattern.setEvent(std::make_unique<MeasurementEvent>("m", 100, 2, 100, 0, 0), nullptr);
  return pattern;
}

// What a cursor stands on, for comparing walks.
struct Step {
  int32_t sequence;
  int64_t loop;
  int32_t item;
  int64_t loopStart;
  bool hold;
  bool operator==(const Step& o) const {
    return sequence == o.sequence && loop == o.loop && item == o.item &&
           loopStart == o.loopStart && hold == o.hold;
  }
};

std::ostream& operator<<(std::ostream& out, const Step& s) {
  return out << "{" << s.sequence << "," << s.loop << "," << s.item << "," << s.loopStart << ","
             << s.hold << "}";
}

std::vector<Step> walk(TimelineCursor at) {
  std::vector<Step> steps;
  for (; !at.atEnd(); at.next()) {
    steps.push_back({at.getSequence(), at.getLoop(), at.getItem(), at.getLoopStart(), at.isHold()});
  }
  return steps;
}

// p twice, q (no values, 500 ns) once, p once.
class ThreeSequencesTest : public ::testing::Test {
 protected:
  ThreeSequencesTest() : timeline({{0, 2}, {1, 1}, {0, 1}}, {&p, &q}) {}

  Pattern p = measured("p");
  Pattern q = makePattern("q", 0, {{500, 0}});
  Timeline timeline;
};

TEST_F(ThreeSequencesTest, RowsAndTotals) {
  ASSERT_EQ(timeline.getSequenceCount(), 3);
  // Points: 2 * 2, hold, 2, hold, 2; time: 2000, 50, 500, 50, 1000.
  EXPECT_EQ(timeline.getPointCount(), 10);
  EXPECT_EQ(timeline.getValueCount(), 6);
  EXPECT_EQ(timeline.getEventCount(), 3);
  const TimelineRow& last = timeline.getRow(2);
  EXPECT_EQ(last.start, 2600);
  EXPECT_EQ(last.points.first, 8);
  EXPECT_EQ(last.values.first, 4);
  EXPECT_EQ(last.events.first, 2);
  EXPECT_EQ(last.cycle, 1);
  EXPECT_EQ(timeline.getRow(1).cycle, 0);
  ASSERT_NE(timeline.findSequencesOf("p"), nullptr);
  EXPECT_EQ(*timeline.findSequencesOf("p"), (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(timeline.findSequencesOf("r"), nullptr);
}

TEST_F(ThreeSequencesTest, ForcePointsWalkThroughTheHolds) {
  const std::vector<Step> all = {
      {0, 0, 0, 0, false},    {0, 0, 1, 0, false},    {0, 1, 0, 1000, false},
      {0, 1, 1, 1000, false}, {0, 2, 1, 2050, true},  {1, 0, 0, 2050, false},
      {1, 0, 1, 2050, false}, {1, 1, 1, 2600, true},  {2, 0, 0, 2600, false},
      {2, 0, 1, 2600, false},
  };
  EXPECT_EQ(walk(timeline.seekPoint(0)), all);
  for (int64_t point = 1; point < 10; ++point) {
    EXPECT_EQ(walk(timeline.seekPoint(point)),
              std::vector<Step>(all.begin() + point, all.end()))
        << "point " << point;
  }
  EXPECT_TRUE(timeline.seekPoint(10).atEnd());
  EXPECT_TRUE(timeline.seekPoint(-1).atEnd());
}

TEST_F(ThreeSequencesTest, ValuesAndEventsPassTheHoldsAndTheSequencesWithout) {
  EXPECT_EQ(walk(timeline.seekValue(1)), (std::vector<Step>{{0, 0, 1, 0, false},
                                                            {0, 1, 0, 1000, false},
                                                            {0, 1, 1, 1000, false},
                                                            {2, 0, 0, 2600, false},
                                                            {2, 0, 1, 2600, false}}));
  TimelineCursor loops = timeline.seekValue(1);
  EXPECT_EQ(loops.getItemsLeftInLoop(), 1);
  loops.nextLoop();
  EXPECT_EQ(loops.getItemsLeftInLoop(), 2);
  loops.nextLoop();
  EXPECT_EQ(loops.getSequence(), 2);
  EXPECT_EQ(loops.getLoopStart(), 2600);
  loops.nextLoop();
  EXPECT_TRUE(loops.atEnd());

  EXPECT_EQ(walk(timeline.seekEvent(1)),
            (std::vector<Step>{{0, 1, 0, 1000, false}, {2, 0, 0, 2600, false}}));
  EXPECT_TRUE(timeline.seekValue(6).atEnd());
  EXPECT_TRUE(timeline.seekEvent(3).atEnd());
}

TEST_F(ThreeSequencesTest, PlacesOfAValueCountAndOfATime) {
  // The count of all values lies behind the last loop of the last sequence with values.
  struct ValueCase {
    int64_t value;
    int32_t sequence;
    int64_t loop;
    int32_t item;
  } values[] = {{0, 0, 0, 0}, {3, 0, 1, 1}, {4, 2, 0, 0}, {6, 2, 1, 0}};
  for (const ValueCase& c : values) {
    Timeline::ValuePlace place = timeline.locateValue(c.value);
    ASSERT_NE(place.row, nullptr) << c.value;
    EXPECT_EQ(place.row->sequence, c.sequence) << c.value;
    EXPECT_EQ(place.loop, c.loop) << c.value;
    EXPECT_EQ(place.item, c.item) << c.value;
  }

  // The end of a loop belongs to it; the hold holds the pattern's end.
  struct TimeCase {
    int64_t time;
    int32_t sequence;
    int64_t within;
    bool hold;
  } times[] = {{0, 0, 0, false},    {999, 0, 999, false}, {1000, 0, 1000, false},
               {1001, 0, 1, false}, {2000, 0, 1000, false}, {2001, 0, 1000, true},
               {2050, 1, 0, false}, {2599, 1, 500, true},   {3600, 2, 1000, false}};
  for (const TimeCase& c : times) {
    Timeline::Moment moment = timeline.locateTime(c.time);
    ASSERT_NE(moment.row, nullptr) << c.time;
    EXPECT_EQ(moment.row->sequence, c.sequence) << c.time;
    EXPECT_EQ(moment.withinLoop, c.within) << c.time;
    EXPECT_EQ(moment.hold, c.hold) << c.time;
  }
}

TEST(TimelineTest, AChannelWithoutSequencesOrValues) {
  Timeline none;
  EXPECT_EQ(none.getPointCount(), 0);
  EXPECT_TRUE(none.seekPoint(0).atEnd());
  EXPECT_EQ(none.locateValue(0).row, nullptr);
  EXPECT_EQ(none.locateTime(0).row, nullptr);

  Pattern q = makePattern("q", 0, {{500, 0}});
  Timeline plain({{0, 3}}, {&q});
  EXPECT_EQ(plain.getPointCount(), 6);  // one sequence: no hold
  EXPECT_EQ(plain.getValueCount(), 0);
  EXPECT_TRUE(plain.seekValue(0).atEnd());
  EXPECT_EQ(plain.locateValue(0).row, nullptr);
}

TEST(TimelineTest, PatternsWithoutVectorsAndSequencesWithoutLoops) {
  // A pattern without vectors is one point that lasts no time; a sequence of no loops is only
  // its hold.
  Pattern point = makePattern("point", 500000, {});
  Pattern q = makePattern("q", 0, {{500, 0}});
  Timeline timeline({{0, 2}, {1, 0}, {0, 1}}, {&point, &q});
  EXPECT_EQ(timeline.getPointCount(), 2 + 1 + 0 + 1 + 1);
  EXPECT_EQ(walk(timeline.seekPoint(0)), (std::vector<Step>{{0, 0, 0, 0, false},
                                                            {0, 1, 0, 0, false},
                                                            {0, 2, 0, 50, true},
                                                            {1, 0, 1, 100, true},
                                                            {2, 0, 0, 100, false}}));
  Timeline::Moment atStart = timeline.locateTime(0);
  EXPECT_FALSE(atStart.hold);
  EXPECT_EQ(atStart.withinLoop, 0);
  EXPECT_TRUE(timeline.locateTime(20).hold);
}

TEST(TimelineTest, LoopsAreNeverExpandedAndTotalsSaturate) {
  Pattern p = measured("p");
  Timeline timeline({{0, k2To40}, {0, 1}}, {&p});
  EXPECT_EQ(timeline.getPointCount(), 2 * k2To40 + 1 + 2);
  TimelineCursor at = timeline.seekValue(2 * k2To40 - 1);
  EXPECT_EQ(at.getLoop(), k2To40 - 1);
  EXPECT_EQ(at.getItem(), 1);
  EXPECT_EQ(at.getLoopStart(), 1000 * (k2To40 - 1));
  at.next();
  EXPECT_EQ(at.getSequence(), 1);
  EXPECT_EQ(at.getLoopStart(), 1000 * k2To40 + 50);

  const int64_t huge = INT64_MAX / 2;
  Timeline saturated({{0, huge}, {0, huge}}, {&p});
  EXPECT_EQ(saturated.getPointCount(), INT64_MAX);
  EXPECT_EQ(saturated.getRow(1).start, INT64_MAX);
  EXPECT_EQ(Timeline::timeAt(INT64_MAX - 10, 100), INT64_MAX);
}

}  // namespace
}  // namespace tavro
