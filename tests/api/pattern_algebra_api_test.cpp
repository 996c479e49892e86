// The merged, multiplied and offset pattern operations through the exported C interface.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/pointer_text.h"
#include "support/queue_watch.h"
#include "tavro.h"

namespace {


// The engine is shared by the whole test program: every pattern name here starts with "alg.".
class PatternAlgebraApiTest : public ::testing::Test {
 protected:
  // The static serial outlives the fixture objects, so successive tests get "alg.1.", "alg.2." and
  // so on. TearDown leaves the patterns stored, and without a new prefix a second test making "a"
  // would be refused with -12.
  void SetUp() override {
    static int serial = 0;
    prefix = "alg." + std::to_string(++serial) + ".";
  }
  // Warning levels belong to the shared engine and not to the fixture, so a level raised by one
  // test would change what later tests see.
  void TearDown() override {
    TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_2);
    TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_0);
  }

  std::string name(const std::string& base) const { return prefix + base; }

  // A pattern of (seconds, volts) vectors.
  std::string make(const std::string& base, double initial,
                   std::vector<std::pair<double, double>> vectors) {
    // A refused call marks the test as failed but does not end the helper, and the full name is
    // still returned. An empty vector list leaves a pattern with its initial voltage alone.
    std::string full = name(base);
    EXPECT_EQ(TAVRO_createPattern(full.c_str(), initial), 0);
    // The first number is the time since the previous vector, not since the start: {1e-8, 1.0}
    // then {2e-8, 3.0} gives points at 10 ns and 30 ns.
    for (const auto& [deltaTime, voltage] : vectors) {
      EXPECT_EQ(TAVRO_addVector(full.c_str(), deltaTime, voltage), 0);
    }
    return full;
  }

  // The force points as (ns, µV), rounded from the seconds and volts handed out.
  static std::vector<std::pair<long long, long long>> points(const std::string& full) {
    // The size must be asked first because it fixes the length of both arrays and is then passed
    // as their capacity, so the pattern has to exist. It includes the initial voltage at time 0.
    int size = 0;
    EXPECT_EQ(TAVRO_getPatternForceValueSize(full.c_str(), &size), 0);
    std::vector<double> times(size), values(size);
    EXPECT_EQ(TAVRO_getPatternForceValues(full.c_str(), 0, &size, times.data(), values.data()),
              0);
    std::vector<std::pair<long long, long long>> result;
    for (int i = 0; i < size; ++i) {
      result.emplace_back(std::llround(times[i] * 1e9), std::llround(values[i] * 1e6));
    }
    return result;
  }

  std::string prefix;
  // Reading newErrors or newWarnings uses the entries up: a later read returns just what was
  // queued in between.
  QueueWatch watch;
};

TEST_F(PatternAlgebraApiTest, NullTextsAreRefusedBeforeTheCallTextIsWritten) {
  const std::string source = make("src", 0.0, {{1e-8, 1.0}});
  const char* s = source.c_str();
  // The calls run while the table is filled, and a braced list is evaluated from left to right, so
  // the error queue fills in row order. With several null texts the first one is named. The axis 0
  // of the merge rows is invalid too, but is not reached.
  struct Case {
    int rc;
    std::string entry;
  } cases[] = {
      {TAVRO_createMergedPattern(nullptr, nullptr, nullptr, 0),
       "TAVRO_createMergedPattern\n\tpatternName"},
      {Vk_createmgdpt("out", nullptr, nullptr, 0), "Vk_createmgdpt\n\tpattern1"},
      {TAVRO_createMergedPattern("out", s, nullptr, 0), "TAVRO_createMergedPattern\n\tpattern2"},
      {Vk_creatempdpt(nullptr, s, 1.0, 1.0), "Vk_creatempdpt\n\tpatternName"},
      {TAVRO_createMultipliedPattern("out", nullptr, 1.0, 1.0),
       "TAVRO_createMultipliedPattern\n\tpattern1"},
      {TAVRO_createOffsetPattern(nullptr, s, 0.0, 0.0), "TAVRO_createOffsetPattern\n\tpatternName"},
      {Vk_createostpt("out", nullptr, 0.0, 0.0), "Vk_createostpt\n\tpattern1"},
  };
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, -2) << c.entry;
    expected += "-2: Error in " + c.entry + " = " + kNull + " is an illegal pointer.\n";
  }
  EXPECT_EQ(watch.newErrors(), expected);
}

TEST_F(PatternAlgebraApiTest, SourcesAreLookedUpBeforeTheAlgebraChecksAnything) {
  const std::string source = make("src", 0.0, {{1e-8, 1.0}});
  const std::string out = name("out");
  const std::string missing = name("missing");
  // Axis 7 and a time factor of 0 would be refused with -1 on their own, but the missing source is
  // found first and gives -10. The two merge calls cover a missing first and a missing second
  // source.
  EXPECT_EQ(TAVRO_createMergedPattern(out.c_str(), missing.c_str(), source.c_str(), 7), -10);
  EXPECT_EQ(Vk_createmgdpt(out.c_str(), source.c_str(), missing.c_str(), 7), -10);
  EXPECT_EQ(TAVRO_createMultipliedPattern(out.c_str(), missing.c_str(), 0.0, 0.0), -10);
  EXPECT_EQ(Vk_createostpt(out.c_str(), missing.c_str(), -1.5, 2.25), -10);
  const std::string notFound = "\n\tPattern \"" + missing + "\" is not found.\n";
  EXPECT_EQ(watch.newErrors(),
            "-10: Error in TAVRO_createMergedPattern(\"" + out + "\", \"" + missing + "\", \"" +
                source + "\", 7);" + notFound +
            "-10: Error in Vk_createmgdpt(\"" + out + "\", \"" + source + "\", \"" + missing +
                "\", 7);" + notFound +
            "-10: Error in TAVRO_createMultipliedPattern(\"" + out + "\", \"" + missing +
                "\", 0.0000000000, 0.0000000000);" + notFound +
            "-10: Error in Vk_createostpt(\"" + out + "\", \"" + missing +
                "\", -1.5000000000, 2.2500000000);" + notFound);
}

TEST_F(PatternAlgebraApiTest, EachOperationStoresItsResultUnderTheNewName) {
  const std::string a = make("a", 0.0, {{1e-8, 1.0}, {2e-8, 3.0}});
  const std::string b = make("b", 5.0, {{2e-8, 2.0}});
  using Points = std::vector<std::pair<long long, long long>>;
  const std::string joined = name("joined"), summed = name("summed"), back = name("back"),
                    later = name("later"), cut = name("cut");
  // Merging along time appends b's vectors to a. The 20 ns step of b begins at a's end, 30 + 20 =
  // 50 ns, and b's initial 5 V does not appear.
  EXPECT_EQ(TAVRO_createMergedPattern(joined.c_str(), a.c_str(), b.c_str(),
                                      TAVRO_MERGE_AXIS_TIME),
            0);
  // Merging along voltage adds the two curves at the time points of either one. Past its end at 20
  // ns b counts with its last 2 V, so the sum at 30 ns is 3 V + 2 V = 5 V.
  EXPECT_EQ(Vk_createmgdpt(summed.c_str(), a.c_str(), b.c_str(), TAVRO_MERGE_AXIS_VOLTAGE), 0);
  // A negative time factor mirrors the pattern: the last point, 3 V at 30 ns, doubles to 6 V and
  // becomes the start, and 1 V at 10 ns moves to 30 - 10 = 20 ns as 2 V.
  EXPECT_EQ(TAVRO_createMultipliedPattern(back.c_str(), a.c_str(), -1.0, 2.0), 0);
  // A positive time offset puts a flat stretch in front: the shifted initial level of 0.5 V is
  // held for 1000 ns before the points follow at 1010 ns and 1030 ns.
  EXPECT_EQ(Vk_createostpt(later.c_str(), a.c_str(), 1e-6, 0.5), 0);
  // A negative time offset cuts the start away. At 20 ns a passes 2 V, halfway between 1 V at 10
  // ns and 3 V at 30 ns, and that value becomes the new initial voltage.
  EXPECT_EQ(TAVRO_createOffsetPattern(cut.c_str(), a.c_str(), -2e-8, 0.0), 0);
  EXPECT_EQ(points(joined), (Points{{0, 0}, {10, 1000000}, {30, 3000000}, {50, 2000000}}));
  // a ends at 10 ns with 1 V while b passes 3.5 V; at 20 ns b ends at 2 V while a passes 2 V.
  EXPECT_EQ(points(summed), (Points{{0, 5000000}, {10, 4500000}, {20, 4000000}, {30, 5000000}}));
  EXPECT_EQ(points(back), (Points{{0, 6000000}, {20, 2000000}, {30, 0}}));
  EXPECT_EQ(points(later), (Points{{0, 500000}, {1000, 500000}, {1010, 1500000}, {1030, 3500000}}));
  EXPECT_EQ(points(cut), (Points{{0, 2000000}, {10, 3000000}}));
  EXPECT_EQ(points(a), (Points{{0, 0}, {10, 1000000}, {30, 3000000}}));
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(PatternAlgebraApiTest, RefusalsOfTheAlgebraAreRecordedWithTheCallText) {
  const std::string a = make("a", 0.0, {{1e-8, 1.0}});
  const std::string empty = make("empty", 0.0, {});
  const std::string third = make("third", 1.0, {{1e-8, 1.0}});
  // Several arguments are wrong at once, and the code tells which check comes first: the source
  // without vectors (-3) wins over axis 7 and over the name in use.
  EXPECT_EQ(TAVRO_createMergedPattern(third.c_str(), a.c_str(), empty.c_str(), 7), -3);
  // With usable sources the axis, and in the next call the time factor, is refused with -1 before
  // the existing name is noticed. The last call has no other fault and gets -12.
  EXPECT_EQ(Vk_createmgdpt(third.c_str(), a.c_str(), a.c_str(), 9002), -1);
  EXPECT_EQ(Vk_creatempdpt(third.c_str(), a.c_str(), 0.0, 1.0), -1);
  EXPECT_EQ(TAVRO_createOffsetPattern(third.c_str(), a.c_str(), 0.0, 0.0), -12);
  EXPECT_EQ(watch.newErrors(),
            "-3: Error in TAVRO_createMergedPattern(\"" + third + "\", \"" + a + "\", \"" + empty +
                "\", 7);\n\tThe number of vectots on pattern \"" + empty + "\" = 0.\n"
            "-1: Error in Vk_createmgdpt(\"" + third + "\", \"" + a + "\", \"" + a +
                "\", 9002);\n\taxis = 9002 is invalid. The value must be 9000 <= axis <= 9001.\n"
            "-1: Error in Vk_creatempdpt(\"" + third + "\", \"" + a +
                "\", 0.0000000000, 1.0000000000);\n\t|timeFactor| = 0.0000000000 must be "
                "greater than 0.0000000000.\n"
            "-12: Error in TAVRO_createOffsetPattern(\"" + third + "\", \"" + a +
                "\", 0.0000000000, 0.0000000000);\n\tPattern \"" + third +
                "\" already exists.\n");
  // The pattern third still has its own flat 1 V, so none of the refused operations wrote to it.
  EXPECT_EQ(points(third), (std::vector<std::pair<long long, long long>>{{0, 1000000},
                                                                        {10, 1000000}}));
}

TEST_F(PatternAlgebraApiTest, OverwrittenEventsBecomeOneLevelOneWarningAfterStoring) {
  // Both patterns last 30 ns. On the shared time axis z covers 0 to 30 ns and overlaps x (0 to 10
  // ns) and y (10 to 20 ns). The event of the second pattern wins, and the two lost ones share a
  // single warning.
  const std::string a = make("a", 0.0, {{3e-8, 0.0}});
  const std::string b = make("b", 0.0, {{3e-8, 0.0}});
  ASSERT_EQ(TAVRO_setTriggerOutEvent(a.c_str(), "x", 0.0, 1e-8), 0);
  ASSERT_EQ(TAVRO_setTriggerOutEvent(a.c_str(), "y", 1e-8, 1e-8), 0);
  ASSERT_EQ(TAVRO_setTriggerOutEvent(b.c_str(), "z", 0.0, 3e-8), 0);
  const std::string lines =
      "The following messages were generated:\n"
      "An event \"x\" (time = 0.0000000000, duration = 0.0000000100) is overwritten by the "
      "event \"z\" (time = 0.0000000000, duration = 0.0000000300).\n"
      "An event \"y\" (time = 0.0000000100, duration = 0.0000000100) is overwritten by the "
      "event \"z\" (time = 0.0000000000, duration = 0.0000000300).\n";
  const std::string sum = name("sum");
  EXPECT_EQ(Vk_createmgdpt(sum.c_str(), a.c_str(), b.c_str(), TAVRO_MERGE_AXIS_VOLTAGE), 0);
  const std::string callText =
      "Vk_createmgdpt(\"" + sum + "\", \"" + a + "\", \"" + b + "\", 9001);";
  EXPECT_EQ(watch.newWarnings(), "1001: Warning in " + callText + "\n\t" + lines + "\n");

  // Raised as an error, the warning still comes after the result is stored.
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_1), 0);
  const std::string again = name("again");
  EXPECT_EQ(TAVRO_createMergedPattern(again.c_str(), a.c_str(), b.c_str(),
                                      TAVRO_MERGE_AXIS_VOLTAGE),
            -7);
  EXPECT_EQ(watch.newErrors(), "-7: Error in TAVRO_createMergedPattern(\"" + again + "\", \"" +
                                   a + "\", \"" + b + "\", 9001);\n\t1001: " + lines + "\n");
  // Two points, at 0 ns and 30 ns, show that the pattern exists although the call returned -7, so
  // the name is now taken.
  EXPECT_EQ(points(again).size(), 2u);
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(PatternAlgebraApiTest, RoundingWarningsNameTheOperationNotTheCall) {
  const std::string a = make("a", 0.0, {{1e-8, 1.0}});
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3), 0);
  const std::string out = name("out");
  // 10 ns times 1.5 is 15 ns, which is off the 10 ns grid and goes up to 20 ns. Level 3 makes the
  // rounding visible.
  EXPECT_EQ(Vk_creatempdpt(out.c_str(), a.c_str(), 1.5, 1.0), 0);
  EXPECT_EQ(watch.newWarnings(),
            "1003: Warning in TAVRO_createMultipliedPattern\n"
            "\tdeltaTime = 0.0000000150 was rounded to 0.0000000200.\n");
  // Under a treat-as-error level of 3 the rounding ends the operation: nothing is stored.
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_3), 0);
  const std::string none = name("none");
  // The message shows the negated offset, hence the positive 5 ns. Raised as an error it stands
  // under the full call text, unlike the plain warning above.
  EXPECT_EQ(TAVRO_createOffsetPattern(none.c_str(), a.c_str(), -5e-9, 0.0), -7);
  EXPECT_EQ(watch.newErrors(), "-7: Error in TAVRO_createOffsetPattern(\"" + none + "\", \"" +
                                   a + "\", -0.0000000050, 0.0000000000);\n\t1003: "
                                   "-timeOffset = 0.0000000050 was rounded to 0.0000000100.\n");
  int size = 0;
  // The lookup fails with -10, in contrast to the level 1 warning about overwritten events, which
  // leaves a stored result behind.
  EXPECT_EQ(TAVRO_getPatternForceValueSize(none.c_str(), &size), -10);
}

}  // namespace
