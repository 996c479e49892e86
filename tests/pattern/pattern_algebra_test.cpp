#include "pattern/pattern_algebra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "engine/orlem.h"

namespace tavro {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Point {
  int64_t time;
  int32_t voltage;
  bool operator==(const Point& other) const {
    return time == other.time && voltage == other.voltage;
  }
};

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.time << " ns, " << point.voltage << " uV)";
}

// The force points of a pattern in ns and µV.
std::vector<Point> pointsOf(const Pattern& pattern) {
  std::vector<Point> points{{0, pattern.getInitialVoltage()}};
  for (int i = 0; i < pattern.getVectorSize(); ++i) {
    points.push_back({pattern.getVector(i).getTime(), pattern.getVector(i).getVoltage()});
  }
  return points;
}

// One line per event: kind, name, time and duration in ns, and the fields of its kind.
std::vector<std::string> eventsOf(const Pattern& pattern) {
  std::vector<std::string> lines;
  for (int i = 0; i < pattern.getEventSize(); ++i) {
    const Event& event = *pattern.getEvent(i);
    std::string line = event.getName() + " " + std::to_string(event.getTime()) + " " +
                       std::to_string(event.getDuration());
    if (event.getType() == MeasurementEvent::getStaticType()) {
      const auto& m = static_cast<const MeasurementEvent&>(event);
      line = "M " + line + " points " + std::to_string(m.getMeasurementPoints()) + " every " +
             std::to_string(m.getMeasurementInterval()) + " avg " +
             std::to_string(m.getAveragingTime()) + " raw " + std::to_string(m.getRawData());
    } else if (event.getType() == RangeEvent::getStaticType()) {
      line = "R " + line + " index " +
             std::to_string(static_cast<const RangeEvent&>(event).getRangeIndex());
    } else {
      line = "T " + line;
    }
    lines.push_back(line);
  }
  return lines;
}

class CountingListener : public IPatternModifiedListener {
 public:
  void patternModified(std::intptr_t) override { ++calls; }
  int calls = 0;
};

// Each test starts from an engine without patterns and with warnings of every level queued.
class PatternAlgebraTest : public testing::Test {
 protected:
  void SetUp() override {
    getEngine().clear();
    getEngine().setWarningLevel(3);
  }
  void TearDown() override { getEngine().clear(); }

  // A stored pattern of (duration ns, end voltage µV) vectors.
  static Pattern& make(const std::string& name, int32_t initial,
                       std::initializer_list<std::pair<int64_t, int32_t>> vectors) {
    Pattern& pattern = getEngine().createPattern(name, initial);
    for (const auto& [deltaTime, voltage] : vectors) pattern.addVector(deltaTime, voltage);
    return pattern;
  }

  static void trigger(Pattern& pattern, const std::string& name, int64_t time, int64_t duration,
                      StringStream* messages = nullptr) {
    pattern.setEvent(std::make_unique<TriggerOutEvent>(name, time, duration), messages);
  }

  static std::string warnings() {
    std::string text;
    getEngine().getWarningSummary(text);
    return text;
  }

  // The message and code of what the operation threw, or "" and 0 when it succeeded.
  static std::pair<int, std::string> failure(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const Exception& error) {
      return {error.getCode(), error.getMessage()};
    }
    return {0, ""};
  }
};

TEST_F(PatternAlgebraTest, JoinInTimeAppendsTheSecondAfterTheFirst) {
  Pattern& p1 = make("p1", 0, {{10, 1000000}});
  Pattern& p2 = make("p2", 5000000, {{20, 2000000}});
  trigger(p1, "a", 0, 10);
  trigger(p2, "b", 5, 10);
  StringStream messages;
  const Pattern joined = createMergedPattern("joined", p1, p2, 9000, &messages);
  EXPECT_EQ(pointsOf(joined), (std::vector<Point>{{0, 0}, {10, 1000000}, {30, 2000000}}));
  EXPECT_EQ(joined.getLength(), 30);
  EXPECT_EQ(eventsOf(joined), (std::vector<std::string>{"T a 0 10", "T b 15 10"}));
  EXPECT_EQ(messages.str(), "");
  // The sources stay as they were.
  EXPECT_EQ(pointsOf(p2), (std::vector<Point>{{0, 5000000}, {20, 2000000}}));
  EXPECT_EQ(eventsOf(p2), (std::vector<std::string>{"T b 5 10"}));
}

TEST_F(PatternAlgebraTest, AddingVoltagesWalksEveryEndTimeOfBothSources) {
  const std::vector<Point> expected{{0, 1000000}, {10, 2666667}, {15, 3000000}, {20, 3000000}};
  Pattern& p1 = make("p1", 0, {{10, 1000000}, {10, 1000000}});
  Pattern& p2 = make("p2", 1000000, {{15, 2000000}});
  const Pattern sum = createMergedPattern("sum", p1, p2, 9001, nullptr);
  EXPECT_EQ(pointsOf(sum), expected);
  // The longer source may come second.
  const Pattern swapped = createMergedPattern("swapped", p2, p1, 9001, nullptr);
  EXPECT_EQ(pointsOf(swapped), expected);

  // Equal end times give one vector; equally long sources walk p1 as the longer.
  Pattern& p3 = make("p3", 0, {{10, 1000000}, {10, 0}});
  Pattern& p4 = make("p4", 0, {{5, 500000}, {5, 500000}, {10, 2000000}});
  const Pattern even = createMergedPattern("even", p3, p4, 9001, nullptr);
  EXPECT_EQ(pointsOf(even),
            (std::vector<Point>{{0, 0}, {5, 1000000}, {10, 1500000}, {20, 2000000}}));
}

TEST_F(PatternAlgebraTest, AddedVoltagesKeepEventsInPlaceAndTheLaterOneWins) {
  Pattern& p1 = make("p1", 0, {{30, 0}});
  Pattern& p2 = make("p2", 0, {{30, 0}});
  trigger(p1, "a", 0, 20);
  trigger(p2, "b", 10, 20);
  StringStream messages;
  const Pattern sum = createMergedPattern("sum", p1, p2, 9001, &messages);
  EXPECT_EQ(eventsOf(sum), (std::vector<std::string>{"T b 10 20"}));
  EXPECT_EQ(messages.str(),
            "An event \"a\" (time = 0.0000000000, duration = 0.0000000200) is overwritten by "
            "the event \"b\" (time = 0.0000000100, duration = 0.0000000200).\n");
}

TEST_F(PatternAlgebraTest, MergeRefusalsComeInTheirOrderAndStoreNothing) {
  make("full", 0, {{10, 0}});
  make("empty", 0, {});
  make("huge", 2000000000, {{10, 2000000000}});
  make("long", 0, {{std::numeric_limits<int64_t>::max() - 100, 0}});
  getEngine().getPattern("long").setEvent(std::make_unique<TriggerOutEvent>("t", 0, 0), nullptr);
  make("late", 0, {{10, 0}});
  trigger(getEngine().getPattern("late"), "x", 200, 10);
  const std::string range =
      " is invalid. The value must be -2147.4836470000 <= voltage <= "
      "2147.4836470000.";
  struct Case {
    const char* p1;
    const char* p2;
    int axis;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"empty", "full", 7, -3, "The number of vectots on pattern \"empty\" = 0."},
      {"full", "empty", 7, -3, "The number of vectots on pattern \"empty\" = 0."},
      {"full", "full", 8999, -1, "axis = 8999 is invalid. The value must be 9000 <= axis <= 9001."},
      {"full", "full", 9002, -1, "axis = 9002 is invalid. The value must be 9000 <= axis <= 9001."},
      // 2000 V + 2000 V, first in the initial voltage, then at the end of the vectors.
      {"huge", "huge", 9001, -1, "voltage = 4000.0000000000" + range},
      // An event of the second pattern moved past the time range.
      {"long", "late", 9000, -1,
       "time = 9223372036.8547763824 is invalid. The value must be 0.0000000000 <= time <= "
       "9223372036.8547763824."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.p1) + " " + c.p2 + " " + std::to_string(c.axis));
    int count = getEngine().getPatternCount();
    auto [code, message] = failure([&] {
      createMergedPattern("out", getEngine().getPattern(c.p1), getEngine().getPattern(c.p2), c.axis,
                          nullptr);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(getEngine().getPatternCount(), count);
  }
  Pattern& low = make("low", 0, {{10, 2000000000}});
  auto [code, message] = failure(
      [&] { createMergedPattern("out", low, getEngine().getPattern("huge"), 9001, nullptr); });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(message, "voltage = 4000.0000000000" + range);
  // Two patterns whose lengths add up past the time range: the join refuses the vector.
  auto [longCode, longMessage] = failure([&] {
    createMergedPattern("out", getEngine().getPattern("long"), getEngine().getPattern("long"), 9000,
                        nullptr);
  });
  EXPECT_EQ(longCode, -1);
  EXPECT_EQ(longMessage.rfind("deltaTime = 9223372036.8547763824 is invalid.", 0), 0u)
      << longMessage;
}

TEST_F(PatternAlgebraTest, ForwardMultiplicationScalesTimesAndVoltages) {
  Pattern& source = make("src", 1000000, {{10, 2000000}, {20, -1000000}});
  source.setEvent(std::make_unique<MeasurementEvent>("m", 10, 3, 10, 20, 1), nullptr);
  source.setEvent(std::make_unique<RangeEvent>("r", 0, 4), nullptr);
  trigger(source, "t", 20, 10);
  const Pattern result = createMultipliedPattern("x2", source, 2.0, -1.5, nullptr);
  EXPECT_EQ(pointsOf(result), (std::vector<Point>{{0, -1500000}, {20, -3000000}, {60, 1500000}}));
  EXPECT_EQ(eventsOf(result), (std::vector<std::string>{
                                  "M m 20 80 points 3 every 20 avg 40 raw 1",
                                  "R r 0 10 index 4",
                                  "T t 40 20",
                              }));
  EXPECT_EQ(warnings(), "");
}

TEST_F(PatternAlgebraTest, NegativeTimeFactorRunsThePatternBackwards) {
  Pattern& source = make("src", 0, {{10, 1000000}, {20, 3000000}});
  trigger(source, "t", 0, 10);
  source.setEvent(std::make_unique<MeasurementEvent>("m", 10, 2, 10, 0, 0), nullptr);
  const Pattern result = createMultipliedPattern("back", source, -1.0, 1.0, nullptr);
  EXPECT_EQ(pointsOf(result), (std::vector<Point>{{0, 3000000}, {20, 1000000}, {30, 0}}));
  EXPECT_EQ(eventsOf(result),
            (std::vector<std::string>{"T t 20 10", "M m 0 20 points 2 every 10 avg 0 raw 0"}));
}

TEST_F(PatternAlgebraTest, MirroredEventPastTheNewEndMovesBackOnceFromTenNanoseconds) {
  // |f| = 0.45 shortens the two 30 ns vectors to 10 ns each (length 20) while the events
  // round up past that end.
  Pattern& source = make("src", 0, {{30, 0}, {30, 0}});
  source.setEvent(std::make_unique<RangeEvent>("late", 0, 1), nullptr);  // mirrored: 22.5 -> 20
  trigger(source, "early", 0, 60);                                       // mirrored: 0, 27 -> 30
  const Pattern result = createMultipliedPattern("back", source, -0.45, 1.0, nullptr);
  EXPECT_EQ(result.getLength(), 20);
  EXPECT_EQ(eventsOf(result), (std::vector<std::string>{"R late 10 10 index 1", "T early 0 30"}));
}

TEST_F(PatternAlgebraTest, MultiplicationWarnsUnderItsOperationNames) {
  Pattern& source = make("src", 0, {{10, 1000000}});
  trigger(source, "t", 10, 10);
  source.setEvent(std::make_unique<MeasurementEvent>("m", 10, 1, 10, 0, 0), nullptr);
  createMultipliedPattern("x", source, 1.5, 1.0, nullptr);
  EXPECT_EQ(warnings(),
            "1003: Warning in TAVRO_createMultipliedPattern\n"
            "\tdeltaTime = 0.0000000150 was rounded to 0.0000000200.\n"
            "1003: Warning in TAVRO_MultipliedPattern\n"
            "\ttime = 0.0000000150 was rounded to 0.0000000200.\n"
            "1003: Warning in TAVRO_MultipliedPattern\n"
            "\tduration = 0.0000000150 was rounded to 0.0000000200.\n"
            // A measurement event's time is converted once more while it is rebuilt.
            "1003: Warning in TAVRO_MultipliedPattern\n"
            "\ttime = 0.0000000150 was rounded to 0.0000000200.\n"
            "1003: Warning in TAVRO_MultipliedPattern\n"
            "\ttime = 0.0000000150 was rounded to 0.0000000200.\n"
            "1003: Warning in TAVRO_MultipliedPattern\n"
            "\tmeasurementInterval = 0.0000000150 was rounded to 0.0000000200.\n");
}

TEST_F(PatternAlgebraTest, MultiplicationRefusesBadFactorsAndOverflowingResults) {
  make("empty", 0, {});
  make("src", 1000000, {{10, 1000000}});
  make("second", 0, {{1000000000, 0}, {1000000000, 0}});
  make("far", 0, {{10, 0}});
  getEngine().getPattern("far").setEvent(
      std::make_unique<MeasurementEvent>("m", 10, 2147483647, 5000000000, 0, 0), nullptr);
  const std::string maxTime = " <= 9223372036.8547763824.";
  struct Case {
    const char* source;
    double timeFactor;
    double voltageFactor;
    std::string message;
  };
  const Case cases[] = {
      {"empty", 0.0, 0.0, "The number of vectots on pattern \"empty\" = 0."},
      {"src", 0.0, 0.0, "|timeFactor| = 0.0000000000 must be greater than 0.0000000000."},
      {"src", -0.0, 1.0, "|timeFactor| = -0.0000000000 must be greater than 0.0000000000."},
      {"src", kNaN, 1.0, "|timeFactor| = nan must be greater than 0.0000000000."},
      {"src", 1.0, 0.0, "|voltageFactor| = 0.0000000000 must be greater than 0.0000000000."},
      {"src", 1.0, kNaN,
       "voltage = nan is invalid. The value must be -2147.4836470000 <= voltage <= "
       "2147.4836470000."},
      {"src", 1.0, 3000.0,
       "voltage = 3000.0000000000 is invalid. The value must be -2147.4836470000 <= voltage "
       "<= 2147.4836470000."},
      {"src", kInf, 1.0,
       "deltaTime = inf is invalid. The value must be 0.0000000100 <= deltaTime" + maxTime},
      {"src", -1e30, 1.0,
       "deltaTime = 10000000000000000000000.0000000000 is invalid. The value must be "
       "0.0000000100 <= deltaTime" +
           maxTime},
      // The event of 2147483647 points ends past the int64 range of ns: its mirrored start is
      // far below 0.
      {"far", -1.0, 1.0,
       "time = -9223372036.8547763824 is invalid. The value must be 0.0000000000 <= time" +
           maxTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    int count = getEngine().getPatternCount();
    auto [code, message] = failure([&] {
      createMultipliedPattern("out", getEngine().getPattern(c.source), c.timeFactor,
                              c.voltageFactor, nullptr);
    });
    EXPECT_EQ(code, c.source == std::string("empty") ? -3 : -1);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(getEngine().getPatternCount(), count);
  }
  // Each 1 s vector scaled to 9e9 s fits on its own, not both together.
  auto [code, message] = failure(
      [&] { createMultipliedPattern("out", getEngine().getPattern("second"), 9e9, 1.0, nullptr); });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(message.rfind("deltaTime = 9000000000.0000000000 is invalid.", 0), 0u) << message;
}

TEST_F(PatternAlgebraTest, ForwardMultiplicationKeepsAnEventOfHugeDuration) {
  Pattern& source = make("src", 0, {{10, 0}});
  source.setEvent(std::make_unique<MeasurementEvent>("m", 0, 2147483647, 4000000000, 0, 0),
                  nullptr);
  const Pattern result = createMultipliedPattern("out", source, 2.0, 1.0, nullptr);
  ASSERT_EQ(result.getEventSize(), 1);
  // (2147483647 - 1) * 8 s does not fit in int64 ns: the duration stops at the range's end.
  EXPECT_EQ(result.getEvent(0)->getDuration(), std::numeric_limits<int64_t>::max());
}

TEST_F(PatternAlgebraTest, PositiveOffsetPrependsAFlatStretch) {
  Pattern& source = make("src", 0, {{10, 1000000}});
  trigger(source, "t", 0, 10);
  source.setEvent(std::make_unique<RangeEvent>("r", 10, 2), nullptr);
  const Pattern later = createOffsetPattern("later", source, 1e-6, 0.5, nullptr);
  EXPECT_EQ(pointsOf(later), (std::vector<Point>{{0, 500000}, {1000, 500000}, {1010, 1500000}}));
  EXPECT_EQ(eventsOf(later), (std::vector<std::string>{"T t 1000 10", "R r 1010 10 index 2"}));

  const Pattern same = createOffsetPattern("same", source, 0.0, -0.5, nullptr);
  EXPECT_EQ(pointsOf(same), (std::vector<Point>{{0, -500000}, {10, 500000}}));
}

TEST_F(PatternAlgebraTest, NegativeOffsetCutsTheBeginningOff) {
  Pattern& source = make("src", 0, {{10, 1000000}, {20, 3000000}});
  trigger(source, "before", 10, 20);  // reaches past the cut, still dropped
  source.setEvent(std::make_unique<RangeEvent>("at", 20, 1), nullptr);
  source.setEvent(std::make_unique<MeasurementEvent>("after", 30, 1, 10, 0, 0), nullptr);
  const Pattern cut = createOffsetPattern("cut", source, -20e-9, 0.0, nullptr);
  EXPECT_EQ(pointsOf(cut), (std::vector<Point>{{0, 2000000}, {10, 3000000}}));
  EXPECT_EQ(eventsOf(cut),
            (std::vector<std::string>{"R at 0 10 index 1",
                                      "M after 10 10 points 1 every 10 avg 0 raw 0"}));

  const Pattern nothing = createOffsetPattern("nothing", source, -30e-9, 0.0, nullptr);
  EXPECT_EQ(pointsOf(nothing), (std::vector<Point>{{0, 3000000}}));

  // A cut that rounds to 0 keeps the whole source.
  const Pattern tiny = createOffsetPattern("tiny", source, -1e-9, 0.0, nullptr);
  EXPECT_EQ(pointsOf(tiny), pointsOf(source));
  EXPECT_EQ(warnings(),
            "1003: Warning in TAVRO_createOffsetPattern\n"
            "\t-timeOffset = 0.0000000010 was rounded to 0.0000000000.\n"
            "1003: Warning in TAVRO_createOffsetPattern\n"
            "\ttime = 0.0000000090 was rounded to 0.0000000100.\n"
            "1003: Warning in TAVRO_createOffsetPattern\n"
            "\ttime = 0.0000000190 was rounded to 0.0000000200.\n"
            "1003: Warning in TAVRO_createOffsetPattern\n"
            "\ttime = 0.0000000290 was rounded to 0.0000000300.\n");
}

TEST_F(PatternAlgebraTest, OffsetRefusesWhatItCannotBuild) {
  make("empty", 0, {});
  make("src", 0, {{10, 1000000}, {20, 3000000}});
  make("long", 0, {{std::numeric_limits<int64_t>::max() - 1000, 0}});
  trigger(getEngine().getPattern("long"), "t", 10, 10);
  const std::string timeRange =
      " is invalid. The value must be 0.0000000000 <= timeOffset <= 9223372036.8547763824.";
  struct Case {
    const char* source;
    double timeOffset;
    double voltageOffset;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"empty", kNaN, kNaN, -3, "The number of vectots on pattern \"empty\" = 0."},
      {"src", -40e-9, 0.0, -3,
       "timeOffset = -0.0000000400 + length of \"src\" = 0.0000000300 must be greater than or "
       "equal to 0."},
      {"src", -kInf, 0.0, -3,
       "timeOffset = -inf + length of \"src\" = 0.0000000300 must be greater than or equal to "
       "0."},
      {"src", kNaN, 0.0, -1, "timeOffset = nan" + timeRange},
      {"src", kInf, 0.0, -1, "timeOffset = inf" + timeRange},
      {"src", 1e10, 0.0, -1, "timeOffset = 10000000000.0000000000" + timeRange},
      {"src", 0.0, kNaN, -1,
       "voltage = nan is invalid. The value must be -2147.4836470000 <= voltage <= "
       "2147.4836470000."},
      {"src", 0.0, 2146.0, -1,
       "voltage = 2149.0000000000 is invalid. The value must be -2147.4836470000 <= voltage "
       "<= 2147.4836470000."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    int count = getEngine().getPatternCount();
    auto [code, message] = failure([&] {
      createOffsetPattern("out", getEngine().getPattern(c.source), c.timeOffset, c.voltageOffset,
                          nullptr);
    });
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(getEngine().getPatternCount(), count);
  }
  // A lead that pushes the source past the time range.
  auto [code, message] = failure(
      [&] { createOffsetPattern("out", getEngine().getPattern("long"), 1.0, 0.0, nullptr); });
  EXPECT_EQ(code, -1);
  EXPECT_EQ(message.rfind("deltaTime = ", 0), 0u) << message;
}

TEST_F(PatternAlgebraTest, ResultReplacesASourceOfItsNameAndTellsItsListeners) {
  Pattern& source = make("src", 0, {{10, 1000000}});
  Pattern& other = make("other", 0, {{10, 0}});
  CountingListener listener;
  source.addListener(&listener);
  getEngine().storePattern(createMultipliedPattern("src", source, 2.0, 1.0, nullptr), {&source});
  EXPECT_EQ(&getEngine().getPattern("src"), &source);
  EXPECT_EQ(pointsOf(source), (std::vector<Point>{{0, 0}, {20, 1000000}}));
  EXPECT_EQ(listener.calls, 1);

  // The merge replaces p1 before p2.
  getEngine().storePattern(createMergedPattern("other", source, other, 9000, nullptr),
                           {&source, &other});
  EXPECT_EQ(pointsOf(other), (std::vector<Point>{{0, 0}, {20, 1000000}, {30, 0}}));
  EXPECT_EQ(pointsOf(source), (std::vector<Point>{{0, 0}, {20, 1000000}}));
  getEngine().storePattern(createOffsetPattern("src", source, 0.0, 1.0, nullptr), {&source});
  EXPECT_EQ(pointsOf(source), (std::vector<Point>{{0, 1000000}, {20, 2000000}}));
  EXPECT_EQ(listener.calls, 2);
  EXPECT_EQ(getEngine().getPatternCount(), 2);
}

TEST_F(PatternAlgebraTest, AThirdPatternOfTheNewNameIsLeftAlone) {
  Pattern& source = make("src", 0, {{10, 1000000}});
  Pattern& third = make("third", 7, {{40, 7}});
  const std::string exists = "Pattern \"third\" already exists.";
  const std::vector<std::function<void()>> operations{
      [&] {
        getEngine().storePattern(createMergedPattern("third", source, source, 9000, nullptr),
                                 {&source});
      },
      [&] {
        getEngine().storePattern(createMergedPattern("third", source, source, 9001, nullptr),
                                 {&source});
      },
      [&] {
        getEngine().storePattern(createMultipliedPattern("third", source, -1.0, 1.0, nullptr),
                                 {&source});
      },
      [&] {
        getEngine().storePattern(createOffsetPattern("third", source, -5e-9, 0.0, nullptr),
                                 {&source});
      },
  };
  for (const auto& operation : operations) {
    EXPECT_EQ(failure(operation), std::make_pair(-12, exists));
    EXPECT_EQ(pointsOf(third), (std::vector<Point>{{0, 7}, {40, 7}}));
  }
  EXPECT_EQ(getEngine().getPatternCount(), 2);
}

TEST_F(PatternAlgebraTest, AnEventOfNoKnownKindIsAnInternalError) {
  static const EventType otherType;
  struct OtherEvent : Event {
    OtherEvent() : Event("other", 0) {}
    int64_t getDuration() const override { return 10; }
    const EventType* getType() const override { return &otherType; }
  };
  Pattern& source = make("src", 0, {{10, 0}});
  source.setEvent(std::make_unique<OtherEvent>(), nullptr);
  const std::vector<std::function<void()>> operations{
      [&] { createMergedPattern("out", source, source, 9000, nullptr); },
      [&] { createMultipliedPattern("out", source, 1.0, 1.0, nullptr); },
      [&] { createMultipliedPattern("out", source, -1.0, 1.0, nullptr); },
      [&] { createOffsetPattern("out", source, 0.0, 0.0, nullptr); },
  };
  for (const auto& operation : operations) {
    EXPECT_EQ(failure(operation), std::make_pair(-7, std::string("Internal error occurs.")));
  }
  EXPECT_EQ(getEngine().getPatternCount(), 1);
}

}  // namespace
}  // namespace tavro
