// The pattern building operations through the exported C interface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "support/pointer_text.h"
#include "support/queue_watch.h"
#include "tavro.h"

namespace {

// Starts every test from an empty engine; the watch is built after the clear.
struct Cleared {
  // Placed in a constructor so that the clear can run during member initialisation, before the
  // fixture's next member is built.
  Cleared() { TAVRO_clear(); }
};

class PatternBuildingTest : public ::testing::Test {
 protected:
  // The clear drops patterns, queues and warning levels together, so tests here may raise a level
  // without restoring it and may all use the short name "p".
  void TearDown() override { TAVRO_clear(); }

  // The force points of a pattern as (ns, µV) pairs.
  std::vector<std::pair<long long, long long>> points(const char* name) {
    // The capacity passed in equals the total, so the read fills both arrays completely and gives
    // no 1002 warning. The pattern must exist, because size sets the length of the vectors.
    int size = 0;
    EXPECT_EQ(TAVRO_getPatternForceValueSize(name, &size), 0);
    std::vector<double> times(size), values(size);
    EXPECT_EQ(TAVRO_getPatternForceValues(name, 0, &size, times.data(), values.data()), 0);
    std::vector<std::pair<long long, long long>> result;
    for (int i = 0; i < size; ++i) {
      // Whole nanoseconds and microvolts allow exact comparison; 3e-8 * 1e9 need not be exactly 30
      // as a double.
      result.emplace_back(std::llround(times[i] * 1e9), std::llround(values[i] * 1e6));
    }
    return result;
  }

  // Members are initialised in declaration order, so this one must stay above watch. Swapped, the
  // watch would start on queues that are emptied right after.
  Cleared cleared;
  QueueWatch watch;
};

using Points = std::vector<std::pair<long long, long long>>;

TEST_F(PatternBuildingTest, CreateAddAndSetVectors) {
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  // Adding is relative to the current end: 10 ns, then 20 ns more, puts the second point at 30 ns.
  ASSERT_EQ(Vk_addvector("p", 1e-8, 1.0), 0);
  ASSERT_EQ(TAVRO_addVector("p", 2e-8, 2.0), 0);
  EXPECT_EQ(points("p"), (Points{{0, 0}, {10, 1000000}, {30, 2000000}}));
  // Setting uses absolute time. 20 ns falls between two points and inserts a new one while the
  // later point stays in place; time 0 replaces the initial voltage.
  ASSERT_EQ(Vk_setvector("p", 2e-8, 5.0), 0);
  ASSERT_EQ(TAVRO_setVector("p", 0.0, -1.0), 0);
  EXPECT_EQ(points("p"), (Points{{0, -1000000}, {10, 1000000}, {20, 5000000}, {30, 2000000}}));

  // The times need not be sorted: 50 ns lies past the end at 30 ns and extends the pattern, then
  // 10 ns hits an existing point and replaces its 1 V with 4 V.
  const double times[] = {5e-8, 1e-8};
  const double voltages[] = {3.0, 4.0};
  ASSERT_EQ(Vk_setvectors("p", times, voltages, 2), 0);
  EXPECT_EQ(points("p"),
            (Points{{0, -1000000}, {10, 4000000}, {20, 5000000}, {30, 2000000}, {50, 3000000}}));
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(PatternBuildingTest, CreatePatternRefusesANameInUseAfterConvertingTheVoltage) {
  ASSERT_EQ(TAVRO_createPattern("", 1.0), 0) << "the empty name is a name";
  ASSERT_EQ(TAVRO_createPattern("p", 1.0), 0);
  TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3);
  // 2.0000004 V is 2000000.4 µV and rounds to 2000000 µV. The rounding warning is queued although
  // the call fails with -12, which shows that the conversion comes before the name check.
  EXPECT_EQ(Vk_creatept("p", 2.0000004), -12);
  EXPECT_EQ(watch.newWarnings(),
            "1003: Warning in Vk_creatept(\"p\", 2.0000004000);\n"
            "\tvoltage = 2.0000004000 was rounded to 2.0000000000.\n");
  EXPECT_EQ(watch.newErrors(),
            "-12: Error in Vk_creatept(\"p\", 2.0000004000);\n\tPattern \"p\" already exists.\n");
  // The refused call leaves the older pattern alone; a replacement would read 2 V here.
  EXPECT_EQ(points("p"), (Points{{0, 1000000}}));
}

TEST_F(PatternBuildingTest, TheOrderOfChecksDecidesTheFault) {
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  const double one[] = {1e-8};
  // The calls run as the braced list is evaluated, from left to right, so the queue fills in row
  // order. A null name gives -2 under the bare function name, while a null array gives -7 under
  // the whole call text.
  struct Case {
    int rc;
    int code;
    // The upper time limit in these texts is the int64 maximum in nanoseconds, printed from the
    // nearest double in seconds. The measurement interval of 1 ns is rounded to 0 before its range
    // check, so the message shows 0 against a minimum of 10 ns.
    std::string entry;
  } cases[] = {
      {TAVRO_createPattern(nullptr, 0.0), -2,
       "-2: Error in TAVRO_createPattern\n\tpatternName = " + kNull + " is an illegal pointer.\n"},
      {TAVRO_setMeasureEvent("p", nullptr, 0.0, 1, 1e-8, 0.0, 12000), -2,
       "-2: Error in TAVRO_setMeasureEvent\n\teventName = " + kNull + " is an illegal pointer.\n"},
      // The pattern is looked up before any number is converted.
      {TAVRO_addVector("none", 0.0, 0.0), -10,
       "-10: Error in TAVRO_addVector(\"none\", 0.0000000000, 0.0000000000);\n"
       "\tPattern \"none\" is not found.\n"},
      {Vk_addvectors("none", one, one, 0), -10,
       "-10: Error in Vk_addvectors(none, " + pointerText(one) + ", " + pointerText(one) +
           ", 0);\n\tPattern \"none\" is not found.\n"},
      {TAVRO_addVectors("p", one, one, 0), -1,
       "-1: Error in TAVRO_addVectors(p, " + pointerText(one) + ", " + pointerText(one) +
           ", 0);\n\tsize = 0 must be greater than 0.\n"},
      {TAVRO_setVectors("p", nullptr, one, 1), -7,
       "-7: Error in TAVRO_setVectors(\"p\", " + kNull + ", " + pointerText(one) +
           ", 1);\n\ttimes = " + kNull + " is an illegal pointer.\n"},
      {TAVRO_addVectors("p", one, nullptr, 1), -7,
       "-7: Error in TAVRO_addVectors(p, " + pointerText(one) + ", " + kNull +
           ", 1);\n\tvoltages = " + kNull + " is an illegal pointer.\n"},
      // rawData is checked before the time is converted ...
      {TAVRO_setMeasureEvent("p", "m", -1.0, 1, 1e-8, 0.0, 11999), -1,
       "-1: Error in TAVRO_setMeasureEvent(\"p\", \"m\", -1.0000000000, 1, 0.0000000100, "
       "0.0000000000, 11999);\n\trawData = 11999 is invalid. The value must be 12000 <= rawData "
       "<= 12001.\n"},
      // ... the range index only after it.
      {Vk_setrngevt("p", "r", -1.0, 6000), -1,
       "-1: Error in Vk_setrngevt(\"p\", \"r\", -1.0000000000, 6000);\n\ttime = -1.0000000000 is "
       "invalid. The value must be 0.0000000000 <= time <= 9223372036.8547763824.\n"},
      {TAVRO_setRangeEvent("p", "r", 0.0, 6006), -1,
       "-1: Error in TAVRO_setRangeEvent(\"p\", \"r\", 0.0000000000, 6006);\n\trangeIndex = 6006 "
       "is invalid. The value must be 6001 <= rangeIndex <= 6005.\n"},
      {Vk_settrgoutevt("p", "t", 0.0, -1e-8), -1,
       "-1: Error in Vk_settrgoutevt(\"p\", \"t\", 0.0000000000, -0.0000000100);\n\tduration = "
       "-0.0000000100 is invalid. The value must be 0.0000000000 <= duration <= "
       "9223372036.8547763824.\n"},
      {Vk_setmeevt("p", "m", 0.0, 1, 1e-9, 0.0, 12001), -1,
       "-1: Error in Vk_setmeevt(\"p\", \"m\", 0.0000000000, 1, 0.0000000010, 0.0000000000, "
       "12001);\n\tmeasurementInterval = 0.0000000000 is invalid. The value must be "
       "0.0000000100 <= measurementInterval <= 9223372036.8547763824.\n"},
  };
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, c.code) << c.entry;
    expected += c.entry;
  }
  EXPECT_EQ(watch.newErrors(), expected);
  // The refused calls must leave p as created, with its initial voltage as the single point.
  EXPECT_EQ(points("p"), (Points{{0, 0}}));
}

TEST_F(PatternBuildingTest, ArrayFormsStopAtTheFirstFailingElement) {
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  // 5 ns would round up to 10 ns; 4 ns rounds to 0 and is refused.
  const double deltaTimes[] = {1e-8, 2e-8, 4e-9, 1e-8};
  const double voltages[] = {1.0, 2.0, 3.0, 4.0};
  // Elements are applied one at a time and nothing is rolled back: the first two stay as points at
  // 10 ns and 30 ns, the third ends the call, and the fourth is not tried although it is valid.
  EXPECT_EQ(TAVRO_addVectors("p", deltaTimes, voltages, 4), -1);
  EXPECT_EQ(points("p"), (Points{{0, 0}, {10, 1000000}, {30, 2000000}}));
  // The message carries the value after rounding, 0 instead of 4 ns, and the literal name
  // deltaTimes[i] without the index.
  EXPECT_EQ(watch.newErrors(),
            "-1: Error in TAVRO_addVectors(p, " + pointerText(deltaTimes) + ", " +
                pointerText(voltages) +
                ", 4);\n\tdeltaTimes[i] = 0.0000000000 is invalid. The value must be "
                "0.0000000100 <= deltaTimes[i] <= 9223372036.8547763824.\n");

  const double times[] = {4e-8, 5e-8};
  const double badVoltages[] = {1.0, 3000.0};
  // This time the voltage fails: 3000 V is beyond 2147.483647 V, the int32 maximum in microvolts.
  // The first element has already extended the pattern to 40 ns, and no point appears at 50 ns.
  EXPECT_EQ(Vk_setvectors("p", times, badVoltages, 2), -1);
  EXPECT_EQ(points("p"), (Points{{0, 0}, {10, 1000000}, {30, 2000000}, {40, 1000000}}));
  EXPECT_EQ(watch.newErrors(),
            "-1: Error in Vk_setvectors(\"p\", " + pointerText(times) + ", " +
                pointerText(badVoltages) +
                ", 2);\n\tvoltage = 3000.0000000000 is invalid. The value must be "
                "-2147.4836470000 <= voltage <= 2147.4836470000.\n");
}

TEST_F(PatternBuildingTest, RoundingsWarnUnderTheElementNameAndCanEndTheCall) {
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3);
  const double deltaTimes[] = {2.5e-8, 1e-8};
  const double voltages[] = {1.0, 2.0};
  // 25 ns is halfway between two grid steps and goes up to 30 ns, so the points land at 30 ns and
  // 40 ns. The second step is exactly 10 ns and adds no warning.
  ASSERT_EQ(TAVRO_addVectors("p", deltaTimes, voltages, 2), 0);
  EXPECT_EQ(watch.newWarnings(),
            "1003: Warning in TAVRO_addVectors(p, " + pointerText(deltaTimes) + ", " +
                pointerText(voltages) +
                ", 2);\n\tdeltaTimes[i] = 0.0000000250 was rounded to 0.0000000300.\n");

  // Raised as an error, the rounding ends the call before that element changes anything.
  TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_3);
  // Both times mean 100 ns after rounding. The first is stored with 1 V; had the second been
  // applied before its rounding ended the call, the point would read 2 V.
  const double times[] = {1e-7, 1.04e-7};
  EXPECT_EQ(TAVRO_setVectors("p", times, voltages, 2), -7);
  EXPECT_EQ(watch.newErrors(), "-7: Error in TAVRO_setVectors(\"p\", " + pointerText(times) + ", " +
                                   pointerText(voltages) +
                                   ", 2);\n\t1003: times[i] = 0.0000001040 was rounded to "
                                   "0.0000001000.\n");
  EXPECT_EQ(points("p"), (Points{{0, 0}, {30, 1000000}, {40, 2000000}, {100, 1000000}}));
}

TEST_F(PatternBuildingTest, NumbersWithoutAValueInRangeAreRefused) {
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Converting NaN, infinity or an out-of-range double to an integer is undefined in C++, so such
  // input has to be refused while it is still a double.
  EXPECT_EQ(TAVRO_createPattern("q", nan), -1);
  EXPECT_EQ(TAVRO_addVector("p", nan, 0.0), -1);
  EXPECT_EQ(TAVRO_addVector("p", inf, 0.0), -1);
  EXPECT_EQ(TAVRO_addVector("p", 1e-8, -inf), -1);
  // Finite numbers can be out of range too: 1e300 here, and 9.3e9 s for the range event below,
  // which is just above the limit of about 9.223e9 s.
  EXPECT_EQ(TAVRO_setVector("p", 1e300, 0.0), -1);
  EXPECT_EQ(TAVRO_setVector("p", -inf, 0.0), -1);
  EXPECT_EQ(TAVRO_setTriggerOutEvent("p", "t", 0.0, nan), -1);
  EXPECT_EQ(TAVRO_setMeasureEvent("p", "m", 0.0, 1, inf, 0.0, 12000), -1);
  EXPECT_EQ(TAVRO_setMeasureEvent("p", "m", 0.0, 1, 1e-8, -nan, 12000), -1);
  EXPECT_EQ(TAVRO_setRangeEvent("p", "r", 9.3e9, 6001), -1);
  EXPECT_EQ(points("p"), (Points{{0, 0}}));
  int size = 0;
  EXPECT_EQ(TAVRO_getPatternMeasureTimeSize("p", &size), 0);
  EXPECT_EQ(size, 0);

  // A pattern as long as int64 nanoseconds allow refuses a vector past that end.
  ASSERT_EQ(TAVRO_addVector("p", 9223372036.0, 0.0), 0);
  EXPECT_EQ(TAVRO_addVector("p", 1.0, 0.0), -1);
  EXPECT_EQ(points("p"), (Points{{0, 0}, {9223372036000000000, 0}}));
}

TEST_F(PatternBuildingTest, OverwrittenEventsBecomeOneLevelOneWarning) {
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("p", 1e-6, 0.0), 0);
  // Events a (0 to 100 ns) and b (200 to 300 ns) do not touch. Event c, 50 to 150 ns, overlaps a
  // alone and removes it whole; d, 0 to 500 ns, then removes b and c.
  ASSERT_EQ(TAVRO_setTriggerOutEvent("p", "a", 0.0, 1e-7), 0);
  ASSERT_EQ(TAVRO_setTriggerOutEvent("p", "b", 2e-7, 1e-7), 0);
  ASSERT_EQ(TAVRO_setTriggerOutEvent("p", "c", 5e-8, 1e-7), 0);
  ASSERT_EQ(TAVRO_setTriggerOutEvent("p", "d", 0.0, 5e-7), 0);
  // One lost event gives a plain sentence, while two get a heading line first. b is listed before
  // c although c starts earlier, so the list does not follow time.
  EXPECT_EQ(watch.newWarnings(),
            "1001: Warning in TAVRO_setTriggerOutEvent(\"p\", \"c\", 0.0000000500, "
            "0.0000001000);\n\tAn event \"a\" (time = 0.0000000000, duration = 0.0000001000) "
            "is overwritten by the event \"c\" (time = 0.0000000500, duration = 0.0000001000).\n\n"
            "1001: Warning in TAVRO_setTriggerOutEvent(\"p\", \"d\", 0.0000000000, "
            "0.0000005000);\n\tThe following messages were generated:\n"
            "An event \"b\" (time = 0.0000002000, duration = 0.0000001000) is overwritten by "
            "the event \"d\" (time = 0.0000000000, duration = 0.0000005000).\n"
            "An event \"c\" (time = 0.0000000500, duration = 0.0000001000) is overwritten by "
            "the event \"d\" (time = 0.0000000000, duration = 0.0000005000).\n\n");

  // Raised as an error, the warning still comes after the change.
  TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_1);
  EXPECT_EQ(Vk_settrgoutevt("p", "e", 1e-7, 1e-8), -7);
  EXPECT_EQ(watch.newErrors(),
            "-7: Error in Vk_settrgoutevt(\"p\", \"e\", 0.0000001000, 0.0000000100);\n\t1001: An "
            "event \"d\" (time = 0.0000000000, duration = 0.0000005000) is overwritten by the "
            "event \"e\" (time = 0.0000001000, duration = 0.0000000100).\n\n");
  // Event f takes the same span as e, so an error that names e as overwritten proves that the
  // failed call before it had stored e.
  EXPECT_EQ(TAVRO_setTriggerOutEvent("p", "f", 1e-7, 1e-8), -7);
  EXPECT_NE(watch.newErrors().find("An event \"e\""), std::string::npos) << "e was stored";
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(PatternBuildingTest, EventsThatAreAcceptedWithoutAnEffect) {
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("p", 1e-5, 0.0), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("p", "m", 0.0, 2, 1e-6, 0.0, 12000), 0);
  // No points, an interval of 1 µs: a negative duration, refused without a message.
  EXPECT_EQ(TAVRO_setMeasureEvent("p", "m", 0.0, 0, 1e-6, 0.0, 12000), 0);
  // A duration of 0 is the lowest value the range check accepts, so this call passes without a
  // message.
  EXPECT_EQ(TAVRO_setTriggerOutEvent("p", "t", 0.0, 0.0), 0);
  EXPECT_EQ(Vk_setrngevt("p", "r", 0.0, 6003), 0);
  EXPECT_EQ(watch.newWarnings(), "");
  EXPECT_EQ(watch.newErrors(), "");
  int size = 0;
  // The event without points used the name "m" again. Had it replaced the first one, the count
  // would be 0 instead of the two points at 0 and 1 µs.
  ASSERT_EQ(TAVRO_getPatternMeasureTimeSize("p", &size), 0);
  EXPECT_EQ(size, 2) << "the first measurement event is still there";
}

TEST_F(PatternBuildingTest, ClearRemovesPatternsQueuesAndLevels) {
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3);
  TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_1);
  // This failure puts an entry in the error queue, so the size of 0 read after the clear really
  // shows that the queue was emptied.
  EXPECT_EQ(TAVRO_addVector("none", 1e-8, 0.0), -10);
  ASSERT_EQ(Vk_clear(), 0);
  // Starting at -1 shows that the size call writes the 0 itself.
  int size = -1;
  EXPECT_EQ(TAVRO_getErrorSummarySize(&size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(TAVRO_getWarningSummarySize(&size), 0);
  EXPECT_EQ(size, 0);
  int level = 0;
  EXPECT_EQ(TAVRO_getWarningLevel(&level), 0);
  EXPECT_EQ(level, TAVRO_WARNING_LEVEL_2);
  EXPECT_EQ(TAVRO_getPatternForceValueSize("p", &size), -10);
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0) << "the name is free again";
  // The old watch was started before the clear emptied the queues it follows, so a new one takes
  // its place.
  watch = QueueWatch();
}

}  // namespace
