// The pattern query operations through the exported C interface.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <limits>
#include <string>

#include "support/pointer_text.h"
#include "support/queue_watch.h"
#include "tavro.h"

namespace {

// The value left in a double output after a refused call; int outputs get INT_MIN in the same
// role. DBL_MIN would not do, as it is the smallest positive normal double.
const double kLowest = -DBL_MAX;

struct Cleared {
  Cleared() { TAVRO_clear(); }
};

// Pattern "p": initial 0 V; 10 ns to 1 V, 20 ns to 2 V, 10 ns to 3 V (ends 10, 30, 40 ns).
// Pattern "m": 2 µs at 0 V with measurement events giving values at 0, 50, 1000, 1100, 1200 ns.
class PatternQueryTest : public ::testing::Test {
 protected:
  // The body runs after the members are built, so the patterns go into an engine already cleared.
  // Return codes are not checked here; a failed setup shows up in the tests that read the
  // patterns.
  PatternQueryTest() {
    TAVRO_createPattern("p", 0.0);
    const double deltaTimes[] = {1e-8, 2e-8, 1e-8};
    const double voltages[] = {1.0, 2.0, 3.0};
    TAVRO_addVectors("p", deltaTimes, voltages, 3);
    TAVRO_createPattern("m", 0.0);
    TAVRO_addVector("m", 2e-6, 0.0);
    // A is set first but starts later than B. The tests find B's 50 ns at index 1, so the table is
    // ordered by time and not by insertion or name.
    TAVRO_setMeasureEvent("m", "A", 1e-6, 3, 1e-7, 0.0, 12000);
    TAVRO_setMeasureEvent("m", "B", 0.0, 2, 5e-8, 0.0, 12000);
    TAVRO_createPattern("empty", 1.5);
    // Restarts the watch so that nothing queued while the patterns were built counts in a test.
    watch = QueueWatch();
  }
  void TearDown() override { TAVRO_clear(); }

  Cleared cleared;
  QueueWatch watch;
};

TEST_F(PatternQueryTest, ForcePointsOneByOneAndAsArrays) {
  int size = 0;
  // Three vectors and the initial voltage at time 0 make four points, so valid indexes run from 0
  // to 3.
  ASSERT_EQ(Vk_getptfovalsz("p", &size), 0);
  EXPECT_EQ(size, 4);
  double time = 1.0;
  double value = 1.0;
  ASSERT_EQ(TAVRO_getPatternForceValue("p", 2, &time, &value), 0);
  EXPECT_DOUBLE_EQ(time, 3e-8);
  EXPECT_DOUBLE_EQ(value, 2.0);
  ASSERT_EQ(Vk_getptfoval("empty", 0, &time, &value), 0);
  EXPECT_DOUBLE_EQ(time, 0.0);
  EXPECT_DOUBLE_EQ(value, 1.5);

  // Index 4 equals the size and is the first one refused. Both outputs are overwritten, so the
  // values read before are gone after this failure.
  EXPECT_EQ(TAVRO_getPatternForceValue("p", 4, &time, &value), -1);
  EXPECT_EQ(time, kLowest);
  EXPECT_EQ(value, kLowest);
  EXPECT_EQ(watch.newErrors(), "-1: Error in TAVRO_getPatternForceValue(\"p\", 4, " +
                                   pointerText(&time) + ", " + pointerText(&value) +
                                   ");\n\tindex = 4 is invalid. The value must be 0 <= index <= "
                                   "3.\n");

  double times[4] = {};
  double values[4] = {};
  // The size goes in as the capacity and comes back as the number of points written. Offset 0 plus
  // capacity 4 equals the total of 4, so no warning is due.
  size = 4;
  ASSERT_EQ(TAVRO_getPatternForceValues("p", 0, &size, times, values), 0);
  EXPECT_EQ(size, 4);
  EXPECT_DOUBLE_EQ(times[3], 4e-8);
  EXPECT_DOUBLE_EQ(values[3], 3.0);
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(PatternQueryTest, ArraysPastTheEndAreFilledAsFarAsTheyGo) {
  double times[10];
  double values[10];
  int size = 10;
  // From offset 2 two points are left, at 30 ns and 40 ns, for ten places. The call succeeds and
  // sets size to 2, but warns because 2 + 10 = 12 exceeds 4.
  ASSERT_EQ(Vk_getptfovals("p", 2, &size, times, values), 0);
  EXPECT_EQ(size, 2);
  EXPECT_DOUBLE_EQ(times[1], 4e-8);
  EXPECT_DOUBLE_EQ(values[0], 2.0);
  // The number in parentheses is the capacity passed in, 10, although size is 2 by now.
  const std::string call = "Vk_getptfovals(\"p\", 2, " + pointerText(&size) + "(10), " +
                           pointerText(times) + ", " + pointerText(values) + ");\n\t";
  EXPECT_EQ(watch.newWarnings(),
            "1002: Warning in " + call +
                "All available information is stored in forceTimes but the array is not fully "
                "filled because offset + *size = 12 is greater than the total size = 4.\n"
                "1002: Warning in " +
                call +
                "All available information is stored in forceValues but the array is not fully "
                "filled because offset + *size = 12 is greater than the total size = 4.\n");

  // A capacity whose sum with the offset passes the int range is reported as that sum.
  size = INT_MAX;
  // INT_MAX + 3 is 2147483650, which a 32-bit int cannot hold, so the sum needs a wider type. The
  // arrays have just ten places, but from offset 3 a single point is left to write.
  ASSERT_EQ(TAVRO_getPatternForceValues("p", 3, &size, times, values), 0);
  EXPECT_EQ(size, 1);
  EXPECT_NE(watch.newWarnings().find("offset + *size = 2147483650 is greater"), std::string::npos);

  // Raised as an error, the first warning ends the call with forceTimes filled.
  TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_2);
  times[0] = values[0] = 99.0;
  size = 5;
  // 1 + 5 = 6 is past the total of 4, and level 2 turns the resulting warning 1002 into -7.
  // forceTimes is handled first and already holds 10 ns, while forceValues keeps its 99.0.
  EXPECT_EQ(TAVRO_getPatternForceValues("p", 1, &size, times, values), -7);
  EXPECT_DOUBLE_EQ(times[0], 1e-8);
  EXPECT_EQ(values[0], 99.0);
  EXPECT_EQ(size, INT_MIN);
}

TEST_F(PatternQueryTest, ArrayRefusalsAndWhatTheyLeave) {
  // 7.0 goes into the first element and the rest become zero, so element 0 is the one that tells
  // whether an array was touched.
  double times[4] = {7.0};
  double values[4] = {7.0};
  int size = 0;
  // The fate of size depends on the refusal: a capacity of 0 and an unknown pattern leave it as it
  // was, while a bad offset replaces it with INT_MIN.
  EXPECT_EQ(TAVRO_getPatternForceValues("p", 0, &size, times, values), -1);
  EXPECT_EQ(size, 0);
  size = 3;
  EXPECT_EQ(TAVRO_getPatternForceValues("none", 0, &size, times, values), -10);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(TAVRO_getPatternForceValues("p", 4, &size, times, values), -1);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_EQ(times[0], 7.0);
  size = 3;
  EXPECT_EQ(TAVRO_getPatternForceValues("p", 0, &size, nullptr, values), -7);
  EXPECT_EQ(values[0], 7.0);
  // Without a size there is no capacity to print, so this error stands under the bare function
  // name, yet with -7 and not the -2 of a null pattern name.
  EXPECT_EQ(TAVRO_getPatternMeasureTimes("m", 0, nullptr, times), -7);
  size = 2;
  EXPECT_EQ(Vk_getptmetims("m", 0, &size, nullptr), -7);
  int sizeOut = 5;
  // Here the size is purely an output and becomes INT_MIN for an unknown pattern, unlike the array
  // form above, which keeps its 3.
  EXPECT_EQ(TAVRO_getPatternForceValueSize("none", &sizeOut), -10);
  EXPECT_EQ(sizeOut, INT_MIN);
  EXPECT_EQ(TAVRO_getPatternMeasureTimeSize(nullptr, &sizeOut), -2);

  const std::string sizeText = pointerText(&size);
  EXPECT_EQ(watch.newErrors(),
            "-1: Error in TAVRO_getPatternForceValues(\"p\", 0, " + sizeText + "(0), " +
                pointerText(times) + ", " + pointerText(values) +
                ");\n\t*size = 0 must be greater than 0.\n"
                "-10: Error in TAVRO_getPatternForceValues(\"none\", 0, " +
                sizeText + "(3), " + pointerText(times) + ", " + pointerText(values) +
                ");\n\tPattern \"none\" is not found.\n"
                "-1: Error in TAVRO_getPatternForceValues(\"p\", 4, " +
                sizeText + "(3), " + pointerText(times) + ", " + pointerText(values) +
                ");\n\toffset = 4 is invalid. The value must be 0 <= offset <= 3.\n"
                "-7: Error in TAVRO_getPatternForceValues(\"p\", 0, " +
                sizeText + "(3), " + kNull + ", " + pointerText(values) +
                ");\n\tforceTimes = " + kNull +
                " is an illegal pointer.\n"
                "-7: Error in TAVRO_getPatternMeasureTimes\n\tsize = " +
                kNull +
                " is an illegal pointer.\n"
                "-7: Error in Vk_getptmetims(\"m\", 0, " +
                sizeText + "(2), " + kNull + ");\n\tmeasureTimes = " + kNull +
                " is an illegal pointer.\n"
                "-10: Error in TAVRO_getPatternForceValueSize(\"none\", " +
                pointerText(&sizeOut) +
                ");\n\tPattern \"none\" is not found.\n"
                "-2: Error in TAVRO_getPatternMeasureTimeSize\n\tpatternName = " +
                kNull + " is an illegal pointer.\n");
}

TEST_F(PatternQueryTest, Interpolation) {
  // Times are cut to whole nanoseconds toward zero: 5.9 ns counts as 5 ns and gives 0.5 V, and
  // -0.5 ns counts as 0. At 20 ns the value is halfway between 1 V at 10 ns and 2 V at 30 ns. The
  // end at 40 ns is included.
  struct Case {
    double time;
    double value;
  } cases[] = {
      {5e-9, 0.5}, {5.9e-9, 0.5}, {-0.5e-9, 0.0}, {2e-8, 1.5}, {4e-8, 3.0},
  };
  for (const Case& c : cases) {
    double value = 0.0;
    ASSERT_EQ(Vk_getptidfoval("p", c.time, &value), 0) << c.time;
    EXPECT_DOUBLE_EQ(value, c.value) << c.time;
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 41 ns lies just past the end, and -2 ns stays negative after the cut. 9.3e9 s is finite but
  // more than int64 nanoseconds can hold.
  for (double bad : {4.1e-8, -2e-9, nan, inf, -inf, 1e300, 9.3e9}) {
    double value = 0.0;
    EXPECT_EQ(TAVRO_getPatternInterpolatedForceValue("p", bad, &value), -1) << bad;
    EXPECT_EQ(value, kLowest);
  }
  double value = 0.0;
  // The upper limit in the message is the length of this pattern, 40 ns, not the largest time that
  // can be stored.
  EXPECT_EQ(TAVRO_getPatternInterpolatedForceValue("p", 5e-8, &value), -1);
  // The text also holds the entries of the loop above, so single messages are searched for in it.
  std::string errors = watch.newErrors();
  EXPECT_NE(
      errors.find("-1: Error in TAVRO_getPatternInterpolatedForceValue(\"p\", 0.0000000500, " +
                  pointerText(&value) +
                  ");\n\ttime = 0.0000000500 is invalid. The value must be 0.0000000000 <= "
                  "time <= 0.0000000400.\n"),
      std::string::npos)
      << errors;
  EXPECT_NE(errors.find("\ttime = 9300000000.0000000000 is invalid."), std::string::npos);
  EXPECT_EQ(TAVRO_getPatternInterpolatedForceValue("p", 0.0, nullptr), -7);
}

TEST_F(PatternQueryTest, MeasurementTimes) {
  int size = 0;
  ASSERT_EQ(Vk_getptmetimsz("m", &size), 0);
  EXPECT_EQ(size, 5);
  double times[10];
  size = 10;
  // Offset 3 leaves the last two of five values. With one output array there is one warning, for 3
  // + 10 = 13.
  ASSERT_EQ(TAVRO_getPatternMeasureTimes("m", 3, &size, times), 0);
  EXPECT_EQ(size, 2);
  EXPECT_DOUBLE_EQ(times[0], 1.1e-6);
  EXPECT_DOUBLE_EQ(times[1], 1.2e-6);
  EXPECT_EQ(watch.newWarnings(),
            "1002: Warning in TAVRO_getPatternMeasureTimes(\"m\", 3, " + pointerText(&size) +
                "(10), " + pointerText(times) +
                ");\n\tAll available information is stored in measureTimes but the array is not "
                "fully filled because offset + *size = 13 is greater than the total size = 5.\n");
  double time = 0.0;
  ASSERT_EQ(Vk_getptmetim("m", 1, &time), 0);
  EXPECT_DOUBLE_EQ(time, 5e-8);

  // An index past the values is refused as an offset.
  EXPECT_EQ(TAVRO_getPatternMeasureTime("m", 5, &time), -1);
  EXPECT_EQ(time, kLowest);
  EXPECT_EQ(watch.newErrors(), "-1: Error in TAVRO_getPatternMeasureTime(\"m\", 5, " +
                                   pointerText(&time) +
                                   ");\n\toffset = 5 is invalid. The value must be 0 <= offset "
                                   "<= 4.\n");

  // Pattern p has no measurement events. The upper limit of the offset is the size minus one, here
  // -1, so even offset 0 is refused and a caller has to check for a size of 0 first.
  ASSERT_EQ(TAVRO_getPatternMeasureTimeSize("p", &size), 0);
  EXPECT_EQ(size, 0);
  size = 1;
  EXPECT_EQ(TAVRO_getPatternMeasureTimes("p", 0, &size, times), -1);
  EXPECT_EQ(TAVRO_getPatternMeasureTime("p", 0, &time), -1);
  const std::string expected = "\toffset = 0 is invalid. The value must be 0 <= offset <= -1.\n";
  EXPECT_EQ(watch.newErrors(), "-1: Error in TAVRO_getPatternMeasureTimes(\"p\", 0, " +
                                   pointerText(&size) + "(1), " + pointerText(times) + ");\n" +
                                   expected +
                                   "-1: Error in TAVRO_getPatternMeasureTime(\"p\", 0, " +
                                   pointerText(&time) + ");\n" + expected);
}

TEST_F(PatternQueryTest, AChangeRebuildsTheMeasurementTable) {
  int size = 0;
  ASSERT_EQ(TAVRO_getPatternMeasureTimeSize("m", &size), 0);
  ASSERT_EQ(size, 5);
  // Ends at 2.5 µs, after the pattern: left out until the pattern is long enough.
  ASSERT_EQ(TAVRO_setMeasureEvent("m", "late", 1.5e-6, 2, 1e-6, 0.0, 12001), 0);
  // The two points of this event would be at 1.5 µs and 2.5 µs. It is left out as a whole: 1.5 µs
  // lies within the 2 µs pattern but is not counted.
  ASSERT_EQ(TAVRO_getPatternMeasureTimeSize("m", &size), 0);
  EXPECT_EQ(size, 5);
  ASSERT_EQ(TAVRO_addVector("m", 1e-6, 0.0), 0);
  // The pattern now lasts 3 µs, and the stored event takes part without being set again: 5 + 2 = 7
  // values, with 2.5 µs last at index 6.
  ASSERT_EQ(TAVRO_getPatternMeasureTimeSize("m", &size), 0);
  EXPECT_EQ(size, 7);
  double time = 0.0;
  ASSERT_EQ(TAVRO_getPatternMeasureTime("m", 6, &time), 0);
  EXPECT_DOUBLE_EQ(time, 2.5e-6);
}

}  // namespace
