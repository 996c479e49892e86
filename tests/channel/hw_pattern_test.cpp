// The compiled hardware form of a pattern: splits at event boundaries and their corner
// voltages, the attributes each event kind leaves on its segments, the trigger at start, the
// refusals in their order, and the compiled-form cache holding the result.
#include "channel/hw_pattern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/argument_checks.h"
#include "core/exception.h"
#include "pattern/event.h"
#include "pattern/pattern.h"

namespace tavro {
namespace {

struct Segment {
  int64_t time;
  int64_t duration;
  int32_t voltage;
  int flags = 0;
  int rangeIndex = 0;
  int averagingCount = 0;
  int interval = 0;
};

// Every field of every segment, so that an attribute on the wrong segment shows too.
void expectSegments(const HWPattern& compiled, const std::vector<Segment>& expected) {
  ASSERT_EQ(compiled.getVectorCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < compiled.getVectorCount(); ++i) {
    const HWVector& actual = compiled.getVector(i);
    const Segment& e = expected[i];
    EXPECT_EQ(actual.getTime(), e.time) << "segment " << i;
    EXPECT_EQ(actual.getDuration(), e.duration) << "segment " << i;
    EXPECT_EQ(actual.getVoltage(), e.voltage) << "segment " << i;
    EXPECT_EQ(actual.getFlags(), e.flags) << "segment " << i;
    EXPECT_EQ(actual.getRangeIndex(), e.rangeIndex) << "segment " << i;
    EXPECT_EQ(actual.getAveragingCount(), e.averagingCount) << "segment " << i;
    EXPECT_EQ(actual.getInterval(), e.interval) << "segment " << i;
  }
}

std::string compileError(const Pattern& pattern) {
  try {
    HWPattern compiled(pattern);
  } catch (const GeneralException& error) {
    return error.getMessage();
  }
  return "(compiled)";
}

// A measurement of one point lasting `averaging` ns (10 ns when 0), every `interval` ns.
std::unique_ptr<MeasurementEvent> measurement(int64_t time, int64_t interval, int64_t averaging,
                                              int rawData) {
  return std::make_unique<MeasurementEvent>("m", time, 1, interval, averaging, rawData);
}

TEST(HWPatternTest, AMeasurementInsideOneRampCutsItTwice) {
  Pattern pattern("p", 0);
  pattern.addVector(1000, 1000000);
  pattern.setEvent(measurement(250, 500, 500, 1), nullptr);
  HWPattern compiled(pattern);
  EXPECT_EQ(compiled.getName(), "p");
  EXPECT_EQ(compiled.getInitialVoltage(), 0);
  EXPECT_FALSE(compiled.isTriggerAtStart());
  expectSegments(compiled,
                 {{0, 250, 250000}, {250, 500, 750000, 0x01, 0, 100, 500}, {750, 250, 1000000}});
}

TEST(HWPatternTest, EventsOnSegmentBoundariesSplitNothing) {
  Pattern pattern("p", 100);
  pattern.addVector(100, 1000000);
  pattern.addVector(100, 2000000);
  pattern.addVector(100, 3000000);
  // Three points 100 ns apart, each averaging 100 ns: exactly the three segments.
  pattern.setEvent(std::make_unique<MeasurementEvent>("m", 0, 3, 100, 100, 1), nullptr);
  pattern.setEvent(std::make_unique<TriggerOutEvent>("t", 100, 100), nullptr);
  HWPattern compiled(pattern);
  expectSegments(compiled, {{0, 100, 1000000, 0x01, 0, 20, 100},
                            {100, 100, 2000000, 0x82, 0, 20, 100},
                            {200, 100, 3000000, 0x02, 0, 20, 100}});
}

TEST(HWPatternTest, CornerVoltageIsTheRampsVoltageRoundedHalfAwayFromZero) {
  // Two ramps of 20 ns; a range event of 10 ns at `cut` adds one corner at `cut`.
  struct Case {
    int32_t initial;
    int32_t firstEnd;
    int32_t secondEnd;
    int64_t cut;
    int32_t corner;
  } cases[] = {
      {0, 1, 0, 10, 1},                    // +0.5 µV
      {0, -1, 0, 10, -1},                  // -0.5 µV
      {-1, 1, 0, 10, 0},                   // 0.0
      {0, 1000000, 3000000, 30, 2000000},  // ramps from the first segment's end, not from 0
      {0, -1, -2, 30, -2},                 // -1.5 µV
  };
  for (const Case& c : cases) {
    Pattern pattern("p", c.initial);
    pattern.addVector(20, c.firstEnd);
    pattern.addVector(20, c.secondEnd);
    pattern.setEvent(std::make_unique<RangeEvent>("r", c.cut, 2), nullptr);
    HWPattern compiled(pattern);
    ASSERT_EQ(compiled.getVectorCount(), 3) << "cut at " << c.cut;
    int cornerIndex = c.cut == 10 ? 0 : 1;
    EXPECT_EQ(compiled.getVector(cornerIndex).getVoltage(), c.corner)
        << c.initial << ", " << c.firstEnd << ", " << c.secondEnd;
    EXPECT_EQ(compiled.getVector(cornerIndex + 1).getRangeIndex(), 2);
  }
}

TEST(HWPatternTest, MeasurementAttributes) {
  struct Case {
    int64_t averaging;
    int rawData;
    int flags;
    int averagingCount;
  } cases[] = {
      {0, 0, 0x01, 1},   // a single sample never counts as averaging without raw data
      {12, 0, 0x05, 2},  // whole 5 ns units
      {20, 0, 0x05, 4}, {20, 1, 0x01, 4}, {3, 0, 0x05, 1},  // below one unit still counts one
  };
  for (const Case& c : cases) {
    Pattern pattern("p", 0);
    pattern.addVector(100, 0);
    pattern.setEvent(measurement(0, 50, c.averaging, c.rawData), nullptr);
    HWPattern compiled(pattern);
    const HWVector& first = compiled.getVector(0);
    EXPECT_EQ(first.getFlags(), c.flags) << c.averaging << " ns, rawData " << c.rawData;
    EXPECT_EQ(first.getAveragingCount(), c.averagingCount) << c.averaging << " ns";
    EXPECT_EQ(first.getInterval(), 50);
    EXPECT_EQ(compiled.getVector(1).getFlags(), 0);
  }
}

TEST(HWPatternTest, TriggerOutAtStart) {
  Pattern pattern("p", 0);
  pattern.addVector(50, 500000);
  pattern.addVector(100, 1500000);
  pattern.setEvent(std::make_unique<TriggerOutEvent>("t", 0, 0), nullptr);
  HWPattern atStart(pattern);
  EXPECT_TRUE(atStart.isTriggerAtStart());
  expectSegments(atStart, {{0, 50, 500000}, {50, 100, 1500000}});

  Pattern lasting("p", 0);
  lasting.addVector(50, 500000);
  lasting.addVector(100, 1500000);
  lasting.setEvent(std::make_unique<TriggerOutEvent>("t", 0, 100), nullptr);
  HWPattern lastingCompiled(lasting);
  EXPECT_FALSE(lastingCompiled.isTriggerAtStart());
  expectSegments(lastingCompiled,
                 {{0, 50, 500000, 0x80}, {50, 50, 1000000, 0x80}, {100, 50, 1500000}});

  // Another kind of event of no duration at 0 marks no trigger.
  Pattern others("p", 0);
  others.addVector(50, 0);
  others.setEvent(std::make_unique<MeasurementEvent>("m", 0, 0, 10, 10, 0), nullptr);
  EXPECT_FALSE(HWPattern(others).isTriggerAtStart());

  // A pattern without segments still has its start.
  Pattern empty("e", 0);
  empty.setEvent(std::make_unique<TriggerOutEvent>("t", 0, 0), nullptr);
  HWPattern emptyCompiled(empty);
  EXPECT_TRUE(emptyCompiled.isTriggerAtStart());
  EXPECT_EQ(emptyCompiled.getVectorCount(), 0);
}

TEST(HWPatternTest, AttributesGoOnAfterEverySplitIsMade) {
  // The range event, placed later, cuts the segment that the measurement already covers: the
  // measurement still covers all three pieces.
  Pattern pattern("p", 0);
  pattern.addVector(1000, 1000000);
  pattern.setEvent(std::make_unique<MeasurementEvent>("m", 0, 1, 1000, 1000, 0), nullptr);
  pattern.setEvent(std::make_unique<RangeEvent>("r", 400, 3), nullptr);
  HWPattern compiled(pattern);
  expectSegments(compiled, {{0, 400, 400000, 0x05, 0, 200, 1000},
                            {400, 10, 410000, 0x06, 3, 200, 1000},
                            {410, 590, 1000000, 0x06, 0, 200, 1000}});
}

// A corner ramps from the corners that stood when it was cut, rounded as they are, so the
// order of the events counts. One ramp of 30 ns from 0 to 1 µV, cut at 10 and 20 ns: cut at 10
// first, the corner there is 1/3 -> 0 µV and the one at 20 ns then 0.5 -> 1 µV; cut at 20 first
// (2/3 -> 1 µV), the one at 10 ns is 0.5 -> 1 µV.
TEST(HWPatternTest, CornersFollowTheOrderOfTheEvents) {
  Pattern tenFirst("p", 0);
  tenFirst.addVector(30, 1);
  tenFirst.setEvent(std::make_unique<TriggerOutEvent>("t", 10, 10), nullptr);
  expectSegments(HWPattern(tenFirst), {{0, 10, 0}, {10, 10, 1, 0x80}, {20, 10, 1}});

  Pattern twentyFirst("p", 0);
  twentyFirst.addVector(30, 1);
  twentyFirst.setEvent(std::make_unique<RangeEvent>("r", 20, 4), nullptr);
  twentyFirst.setEvent(std::make_unique<TriggerOutEvent>("t", 0, 10), nullptr);
  expectSegments(HWPattern(twentyFirst), {{0, 10, 1, 0x80}, {10, 10, 1}, {20, 10, 1, 0, 4}});
}

// The segments of random patterns against the plain form of the split: every boundary, in the
// events' order and each event's start first, cuts the segment it falls in, found by a walk
// from the first one. Ramps of few µV over tens of ns make most corners round, and many
// events on few ramps cut the same ramp in every order.
TEST(HWPatternTest, SplitsAsCuttingOneBoundaryAfterTheOther) {
  std::mt19937 random(20241118);
  auto draw = [&random](int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
  };
  for (int round = 0; round < 2000; ++round) {
    const int32_t scale = round % 2 ? 10000000 : 3;
    Pattern pattern("p", static_cast<int32_t>(draw(-scale, scale)));
    const int vectorCount = static_cast<int>(draw(0, 4));
    for (int i = 0; i < vectorCount; ++i) {
      pattern.addVector(draw(10, 200), static_cast<int32_t>(draw(-scale, scale)));
    }
    const int64_t length = pattern.getLength();
    for (int e = static_cast<int>(draw(0, 40)); e > 0 && length > 0; --e) {
      const int64_t time = draw(0, length - 10);
      switch (draw(0, 2)) {
        case 0:
          pattern.setEvent(std::make_unique<TriggerOutEvent>("t", time, draw(1, length - time)),
                           nullptr);
          break;
        case 1:
          pattern.setEvent(std::make_unique<RangeEvent>("r", time, 1), nullptr);
          break;
        default:
          pattern.setEvent(std::make_unique<MeasurementEvent>("m", time, 1, 10, 0, 0), nullptr);
      }
    }
    if (draw(0, 3) == 0) pattern.setEvent(std::make_unique<TriggerOutEvent>("z", 0, 0), nullptr);

    std::vector<Segment> expected;
    for (int i = 0; i < pattern.getVectorSize(); ++i) {
      const Vector& vector = pattern.getVector(i);
      expected.push_back(
          {vector.getTime() - vector.getDeltaTime(), vector.getDeltaTime(), vector.getVoltage()});
    }
    const auto cut = [&](int64_t at) {
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const Segment piece = expected[i];
        if (at <= piece.time || at >= piece.time + piece.duration) continue;
        const double from = i == 0 ? pattern.getInitialVoltage() : expected[i - 1].voltage;
        const int64_t first = at - piece.time;
        const int64_t second = piece.duration - first;
        const int32_t corner = roundHalfAway(
            (from * static_cast<double>(second) + piece.voltage * static_cast<double>(first)) /
            static_cast<double>(piece.duration));
        expected[i] = {at, second, piece.voltage};
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(i),
                        {piece.time, first, corner});
        return;
      }
    };
    for (int i = 0; i < pattern.getEventSize(); ++i) {
      const Event& event = *pattern.getEvent(i);
      cut(event.getTime());
      cut(event.getTime() + event.getDuration());
    }

    const HWPattern compiled(pattern);
    ASSERT_EQ(compiled.getVectorCount(), static_cast<int>(expected.size())) << "round " << round;
    for (int i = 0; i < compiled.getVectorCount(); ++i) {
      const HWVector& actual = compiled.getVector(i);
      ASSERT_EQ(actual.getTime(), expected[i].time) << "round " << round << ", segment " << i;
      ASSERT_EQ(actual.getDuration(), expected[i].duration)
          << "round " << round << ", segment " << i;
      ASSERT_EQ(actual.getVoltage(), expected[i].voltage) << "round " << round << ", segment " << i;
    }
  }
}

TEST(HWPatternTest, RefusalsInTheirOrder) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const std::string outside = "Event \"t\" cannot be set outside pattern \"p\". ";
  const std::string measure = "Measurement event \"m\" on pattern \"p\": ";
  struct Case {
    int32_t initial;
    std::vector<std::pair<int64_t, int32_t>> vectors;
    std::unique_ptr<Event> (*event)();
    std::string message;
  };
  const Case cases[] = {
      {11000000,
       {{1000, 0}},
       nullptr,
       "Initial voltage on pattern \"p\". initialVoltage = 11.0000000000 is invalid. The value "
       "must be -10.0000000000 <= initialVoltage < = 10.0000000000."},
      {0,
       {{1000, 0}, {9, 0}},
       nullptr,
       "Vector on pattern \"p\". deltaTime = 0.0000000090 is invalid. The value must be "
       "0.0000000100 <= deltaTime < = 10995.1162777500."},
      {0,
       {{10995116277760, 0}},
       nullptr,
       "Vector on pattern \"p\". deltaTime = 10995.1162777600 is invalid. The value must be "
       "0.0000000100 <= deltaTime < = 10995.1162777500."},
      // Vector by vector: the first vector's voltage before the second one's deltaTime, and
      // within one vector its deltaTime first.
      {0,
       {{1000, 11000000}, {9, 0}},
       nullptr,
       "Vector on pattern \"p\". voltage = 11.0000000000 is invalid. The value must be "
       "-10.0000000000 <= voltage < = 10.0000000000."},
      {0,
       {{9, -11000000}},
       nullptr,
       "Vector on pattern \"p\". deltaTime = 0.0000000090 is invalid. The value must be "
       "0.0000000100 <= deltaTime < = 10995.1162777500."},
      {0,
       {{1000, 0}},
       [] { return std::unique_ptr<Event>(new TriggerOutEvent("t", 500, 0)); },
       outside + "When time is not equal to 0, duration must be greater than 0."},
      // Past the end before the zero duration.
      {0,
       {{1000, 0}},
       [] { return std::unique_ptr<Event>(new TriggerOutEvent("t", 1100, 0)); },
       outside + "time = 0.0000011000, duration = 0.0000000000. time + duration = 0.0000011000 "
                 "is greater than pattern length = 0.0000010000."},
      {0,
       {{1000, 0}},
       [] { return std::unique_ptr<Event>(new TriggerOutEvent("t", 900, 200)); },
       outside + "time = 0.0000009000, duration = 0.0000002000. time + duration = 0.0000011000 "
                 "is greater than pattern length = 0.0000010000."},
      // The interval is out of range too, but the comparison with it comes first.
      {0,
       {{1000, 0}},
       [] { return std::unique_ptr<Event>(measurement(0, 5, 30, 0)); },
       measure + "averagingTime = 0.0000000300 is greater than measurementInterval = "
                 "0.0000000050."},
      {0,
       {{30000000, 0}},
       [] { return std::unique_ptr<Event>(measurement(0, 30000000, 20971530, 0)); },
       measure + "averagingTime = 0.0209715300 is invalid. The value must be 0.0000000000 <= "
                 "averagingTime < = 0.0209715200."},
      {0,
       {{1000, 0}},
       [] { return std::unique_ptr<Event>(measurement(0, 5, 0, 0)); },
       measure + "measurementInterval = 0.0000000050 is invalid. The value must be "
                 "0.0000000100 <= measurementInterval <= 1.3421772800."},
      {0,
       {{1000, 0}},
       [] { return std::unique_ptr<Event>(measurement(0, 1342177290, 0, 0)); },
       measure + "measurementInterval = 1.3421772900 is invalid. The value must be "
                 "0.0000000100 <= measurementInterval <= 1.3421772800."},
  };
  for (const Case& c : cases) {
    Pattern pattern("p", c.initial);
    for (const auto& [deltaTime, voltage] : c.vectors) pattern.addVector(deltaTime, voltage);
    if (c.event) pattern.setEvent(c.event(), nullptr);
    EXPECT_EQ(compileError(pattern), c.message);
  }

  // An end past the int64 range is refused as lying outside, not wrapped around into it.
  Pattern pattern("p", 0);
  pattern.addVector(1000, 0);
  pattern.setEvent(std::make_unique<TriggerOutEvent>("t", 500, kMax), nullptr);
  std::string message = compileError(pattern);
  EXPECT_EQ(message.rfind(outside + "time = 0.0000005000, duration = 9223372036.", 0), 0u)
      << message;
  EXPECT_NE(message.find(" is greater than pattern length = 0.0000010000."), std::string::npos)
      << message;
}

// The module channel's part in the pattern's compiled-form cache.
class Compiler : public IPatternCompiler {
 public:
  CompiledPattern* compilePattern(const Pattern& pattern) override {
    ++compilations;
    return new HWPattern(pattern);
  }
  void validate() override {}
  const void* getTypeId() override { return &compilations; }
  int compilations = 0;
};

TEST(HWPatternTest, TheCacheKeepsOnlyWhatCompiled) {
  Compiler compiler;
  Pattern pattern("p", 11000000);
  pattern.addVector(100, 1000000);
  EXPECT_THROW(pattern.getCompiledPattern(&compiler), GeneralException);
  EXPECT_THROW(pattern.getCompiledPattern(&compiler), GeneralException);
  EXPECT_EQ(compiler.compilations, 2);

  pattern.setVector(0, 0);  // now a valid initial voltage
  auto* first = dynamic_cast<HWPattern*>(pattern.getCompiledPattern(&compiler));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pattern.getCompiledPattern(&compiler), first);
  EXPECT_EQ(compiler.compilations, 3);
}

}  // namespace
}  // namespace tavro
