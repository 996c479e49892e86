#include "core/argument_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "core/exception.h"
#include "core/message_queues.h"

namespace tavro {
namespace {

// Runs conversions with every warning queued and reports the warnings they raised.
class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    getMessageQueues().setWarningLevel(3);
    getMessageQueues().treatWarningsAsErrors(0);
    getMessageQueues().getWarningSummary(before);
  }
  void TearDown() override {
    getMessageQueues().setWarningLevel(2);
    getMessageQueues().treatWarningsAsErrors(0);
  }
  // The message lines of the warnings queued since the last call, one per line.
  std::string newWarnings() {
    std::string all;
    getMessageQueues().getWarningSummary(all);
    std::string fresh = all.substr(before.size());
    before = all;
    std::string messages;
    for (std::size_t at = fresh.find("\n\t"); at != std::string::npos;
         at = fresh.find("\n\t", at + 1)) {
      std::size_t end = fresh.find('\n', at + 2);
      messages += fresh.substr(at + 2, end - at - 2) + "\n";
    }
    return messages;
  }
  std::string refusal(const std::function<void()>& conversion) {
    try {
      conversion();
    } catch (const IllegalParameterException& error) {
      return error.getMessage();
    }
    return "accepted";
  }

  CallText call{"F"};
  std::string before;
};

TEST_F(ConversionTest, IntervalAndTime) {
  EXPECT_EQ(convertInterval(call, "t", 1e-8), 10);
  EXPECT_EQ(newWarnings(), "");
  EXPECT_EQ(convertInterval(call, "t", 2.5e-8), 30);
  EXPECT_EQ(newWarnings(), "t = 0.0000000250 was rounded to 0.0000000300.\n");
  EXPECT_EQ(refusal([&] { convertInterval(call, "t", 4e-9); }),
            "t = 0.0000000000 is invalid. The value must be 0.0000000100 <= t <= "
            "9223372036.8547763824.");
  EXPECT_EQ(newWarnings(), "t = 0.0000000040 was rounded to 0.0000000000.\n");
  EXPECT_EQ(refusal([&] { convertInterval(call, "t", 9223372037.0); }),
            "t = 9223372037.0000000000 is invalid. The value must be 0.0000000100 <= t <= "
            "9223372036.8547763824.");
  EXPECT_EQ(newWarnings(), "");

  EXPECT_EQ(convertTime(call, "t", 0.0), 0);
  EXPECT_EQ(refusal([&] { convertTime(call, "t", -1e-8); }),
            "t = -0.0000000100 is invalid. The value must be 0.0000000000 <= t <= "
            "9223372036.8547763824.");
  EXPECT_EQ(newWarnings(), "");
}

TEST_F(ConversionTest, ValuesOutsideEveryGridAreRefusedNotConverted) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 2^63 ns exactly would overflow the grid arithmetic; so would huge negative values.
  for (double seconds : {nan, inf, -inf, -1e300, 9223372036.854775808}) {
    EXPECT_NE(refusal([&] { convertTime(call, "t", seconds); }), "accepted") << seconds;
    EXPECT_NE(refusal([&] { convertInterval(call, "t", seconds); }), "accepted") << seconds;
    EXPECT_NE(refusal([&] { convertDelay(call, "d", seconds); }), "accepted") << seconds;
    EXPECT_NE(refusal([&] { roundToInt64(call, "n", seconds * 1e300, 0); }), "accepted");
  }
  for (double volts : {nan, inf, -inf, 2148.0, -2148.0}) {
    EXPECT_EQ(refusal([&] { convertVoltage(call, volts); }).rfind("voltage = ", 0), 0u) << volts;
  }
  EXPECT_EQ(newWarnings(), "");
}

TEST_F(ConversionTest, Voltage) {
  EXPECT_EQ(convertVoltage(call, 1.0), 1000000);
  EXPECT_EQ(newWarnings(), "");
  EXPECT_EQ(convertVoltage(call, 1.0000005), 1000001);
  EXPECT_EQ(newWarnings(), "voltage = 1.0000005000 was rounded to 1.0000010000.\n");
  EXPECT_EQ(convertVoltage(call, 1e-7), 0);
  EXPECT_EQ(newWarnings(), "voltage = 0.0000001000 was rounded to 0.0000000000.\n");
  EXPECT_EQ(convertVoltage(call, -2.5), -2500000);
  EXPECT_EQ(refusal([&] { convertVoltage(call, 2148.0); }),
            "voltage = 2148.0000000000 is invalid. The value must be -2147.4836470000 <= voltage "
            "<= 2147.4836470000.");
}

TEST_F(ConversionTest, Delay) {
  EXPECT_EQ(convertDelay(call, "forceDelay", 1e-10), 0.0);
  EXPECT_EQ(newWarnings(), "forceDelay = 0.0000000001 was rounded to 0.0000000000.\n");
  EXPECT_EQ(convertDelay(call, "forceDelay", 5e-8), 5e-8);
  EXPECT_EQ(convertDelay(call, "forceDelay", -1.25e-9), -1.25e-9);
  EXPECT_EQ(newWarnings(), "");
  EXPECT_EQ(refusal([&] { convertDelay(call, "forceDelay", 6e-8); }),
            "delay = 0.0000000600 is invalid. The value must be -0.0000000500 <= delay <= "
            "0.0000000500.");
  // Far outside the range, but still within the grid arithmetic: the rounding warning comes
  // first, then the range error names the rounded value.
  EXPECT_EQ(refusal([&] { convertDelay(call, "forceDelay", -2.147483648009); }),
            "delay = -2.1474836481 is invalid. The value must be -0.0000000500 <= delay <= "
            "0.0000000500.");
  EXPECT_EQ(newWarnings(), "forceDelay = -2.1474836480 was rounded to -2.1474836481.\n");
}

TEST_F(ConversionTest, RoundToInt64) {
  EXPECT_EQ(roundToInt64(call, "loopCount", 2.5, 1), 3);
  EXPECT_EQ(newWarnings(), "loopCount = 2.5000000000 was rounded to 3.\n");
  EXPECT_EQ(roundToInt64(call, "loopCount", 7.0004, 1), 7);
  EXPECT_EQ(roundToInt64(call, "loopCount", -2.5, -5), -3);
  EXPECT_EQ(newWarnings(), "loopCount = -2.5000000000 was rounded to -3.\n");
  EXPECT_EQ(refusal([&] { roundToInt64(call, "loopCount", 0.4, 1); }),
            "loopCount = 0 must be greater than or equal to 1.");
  EXPECT_EQ(newWarnings(), "loopCount = 0.4000000000 was rounded to 0.\n");
  // Large counts pass here (the channel's validation bounds them); from 2^53 on there is no
  // fraction to warn about.
  EXPECT_EQ(roundToInt64(call, "loopCount", 9.1e15, 1), 9100000000000000);
  EXPECT_EQ(roundToInt64(call, "loopCount", 9.2e18, 1), 9200000000000000000);
  EXPECT_EQ(newWarnings(), "");
}

// Rounding half away from zero in one step. Adding 0.5 and cutting rounds twice: the sum takes
// 0.49999999999999994 to 1, and from 2^52 on an odd whole number to the even one above it.
TEST_F(ConversionTest, RoundingIsExactlyHalfAwayFromZero) {
  const double belowHalf = 0.49999999999999994;  // the double just below 0.5
  const struct {
    double value;
    int64_t rounded;
    bool warns;
  } cases[] = {
      {belowHalf, 0, true},
      {-belowHalf, 0, true},
      {0.5, 1, true},
      {-0.5, -1, true},
      {1.5, 2, true},
      {2.5, 3, true},
      {-2.5, -3, true},
      {4503599627370495.5, 4503599627370496, true},   // 2^52 - 0.5
      {4503599627370497.0, 4503599627370497, false},  // 2^52 + 1
      {9007199254740991.0, 9007199254740991, false},  // 2^53 - 1
      {-9007199254740991.0, -9007199254740991, false},
      // Whole numbers whose product with 1000 is rounded: still no fraction to warn about.
      {100000000000001.0, 100000000000001, false},
      {8796093022208.5, 8796093022209, true},  // 2^43 + 0.5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt64(call, "n", c.value, INT64_MIN), c.rounded) << c.value;
    EXPECT_EQ(!newWarnings().empty(), c.warns) << c.value;
    if (c.rounded >= INT_MIN && c.rounded <= INT_MAX) {
      EXPECT_EQ(roundHalfAway(c.value), c.rounded) << c.value;
    }
  }
  EXPECT_EQ(roundHalfAway(-2147483647.5), INT_MIN);
  EXPECT_EQ(refusal([&] { roundToInt64(call, "loopCount", belowHalf, 1); }),
            "loopCount = 0 must be greater than or equal to 1.");

  // The converters round their grid units the same way.
  EXPECT_EQ(refusal([&] { convertInterval(call, "t", 4.9999999999999993e-9); }),
            "t = 0.0000000000 is invalid. The value must be 0.0000000100 <= t <= "
            "9223372036.8547763824.");
  ASSERT_EQ(45035996.273704968 * 1e8, 4503599627370497.0);  // 2^52 + 1 tens of nanoseconds
  EXPECT_EQ(convertTime(call, "t", 45035996.273704968), 45035996273704970);
  EXPECT_EQ(convertTime(call, "t", 90071992.547409907), 90071992547409910);
  // Midpoints of the 625 ps grid go away from zero; adding half the grid before the division
  // took 1.5625 ns and -1.5625 ns to 1.25 ns.
  EXPECT_EQ(convertDelay(call, "d", 3.125e-10), 6.25e-10);
  EXPECT_EQ(convertDelay(call, "d", 1.5625e-9), 1.875e-9);
  EXPECT_EQ(convertDelay(call, "d", -1.5625e-9), -1.875e-9);
  EXPECT_EQ(convertDelay(call, "d", 4.96875e-8), 5e-8);
  EXPECT_EQ(convertVoltage(call, -2.5e-6), -3);
}

TEST_F(ConversionTest, RoundingWarningRaisedAsErrorComesBeforeTheRangeCheck) {
  getMessageQueues().treatWarningsAsErrors(3);
  try {
    convertDelay(call, "measureDelay", 6.01e-8);
    FAIL();
  } catch (const GeneralException& error) {
    EXPECT_EQ(error.getMessage(),
              "1003: measureDelay = 0.0000000601 was rounded to 0.0000000600.");
  }
}

TEST_F(ConversionTest, DefaultLevelDropsRoundings) {
  getMessageQueues().setWarningLevel(2);
  EXPECT_EQ(convertInterval(call, "t", 2.5e-8), 30);
  EXPECT_EQ(newWarnings(), "");
}

TEST(ArgumentChecksTest, Refusals) {
  struct Case {
    std::function<void()> check;
    const char* message;
  } cases[] = {
      {[] { checkRange("operationMode", 2004, 2000, 2003); },
       "operationMode = 2004 is invalid. The value must be 2000 <= operationMode <= 2003."},
      {[] { checkPositive("*size", 0); }, "*size = 0 must be greater than 0."},
      {[] { checkNonNegative("offset", -1); }, "offset = -1 must be greater than or equal to 0."},
      {[] { checkAtLeastOne("timeout", 0.5); },
       "timeout = 0.5000000000 must be greater than or equal to 1.0000000000."},
      {[] { checkAtLeastOne("timeout", std::nan("")); },
       "timeout = nan must be greater than or equal to 1.0000000000."},
  };
  for (const Case& c : cases) {
    try {
      c.check();
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const IllegalParameterException& error) {
      EXPECT_EQ(error.getMessage(), c.message);
    }
  }
  EXPECT_NO_THROW(checkRange("m", 2000, 2000, 2003));
  EXPECT_NO_THROW(checkPositive("*size", 1));
  EXPECT_NO_THROW(checkNonNegative("offset", 0));
  EXPECT_NO_THROW(checkAtLeastOne("timeout", 1.0));
  EXPECT_EQ(roundHalfAway(2.5), 3);
  EXPECT_EQ(roundHalfAway(-2.5), -3);
  EXPECT_EQ(signOf(-0.0), 1);
  EXPECT_EQ(signOf(std::nan("")), 1);
  EXPECT_EQ(signOf(-1e-300), -1);
}

}  // namespace
}  // namespace tavro
