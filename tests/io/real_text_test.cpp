#include "io/real_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/comma_locale.h"

namespace tavro {
namespace {

// The bytes that "%lg" writes in the C locale.
TEST(RealTextTest, WritesWhatLgWritesInTheCLocale) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.5, "0.5"},
      {-1.5, "-1.5"},
      {1.25e-9, "1.25e-09"},
      {-5e-8, "-5e-08"},
      {-3.125e-8, "-3.125e-08"},
      {4.9375e-8, "4.9375e-08"},
      {0.123456789, "0.123457"},
      {9.9999996, "10"},
      {0.0001, "0.0001"},
      {1e-5, "1e-05"},
      {100000.0, "100000"},
      {1234567.0, "1.23457e+06"},
      {0.0, "0"},
      {-0.0, "-0"},
      {1e300, "1e+300"},
      {-2.2250738585072014e-308, "-2.22507e-308"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_STREQ(RealText(c.value).c_str(), c.text) << c.value;
}

// As "%lg" (strtod) reads in the C locale: white space and one sign first, then the longest
// number; what follows is not looked at. A number out of a double's range is refused.
TEST(RealTextTest, ParsesWhatLgReadsInTheCLocale) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* text;
    bool parsed;
    double value;
  };
  const Case cases[] = {
      {"1.25e-09\n", true, 1.25e-9},
      {" \t-5e-08\n", true, -5e-8},
      {"+0.5\n", true, 0.5},
      {".5", true, 0.5},
      {"7,8\n", true, 7.0},
      {"1e", true, 1.0},
      {"1e+x", true, 1.0},
      {"-0", true, -0.0},
      {"1e-310", true, 1e-310},  // subnormal
      {"0e-999", true, 0.0},
      // Hexadecimal, with a binary exponent; the prefix counts only before a digit.
      {"0x10", true, 16.0},
      {"0X1P+4\n", true, 16.0},
      {"-0x1.8p1", true, -3.0},
      {"+0x.8", true, 0.5},
      {"0xAp-1", true, 5.0},
      {"0x1p", true, 1.0},
      {"0x", true, 0.0},
      {"0xg", true, 0.0},
      {"0x.", true, 0.0},
      {"0x-1", true, 0.0},
      {"00x10", true, 0.0},
      {"inf\n", true, inf},
      {"-Infinity", true, -inf},
      {"infinit", true, inf},
      {"nan", true, nan},
      {"NaN(123)\n", true, nan},
      {"", false, 0},
      {"\n", false, 0},
      {"abc", false, 0},
      {",5", false, 0},
      {"+-1", false, 0},
      {"--1", false, 0},
      {"-+0x1", false, 0},
      {".e1", false, 0},
      {"1e999", false, 0},
      {"1e-400", false, 0},
      {"0x1p1024", false, 0},
      {"0x1p-1080", false, 0},
  };
  for (const Case& c : cases) {
    double value = -1.0;
    EXPECT_EQ(parseReal(c.text, &value), c.parsed) << c.text;
    if (!c.parsed) {
      EXPECT_EQ(value, -1.0) << c.text;
    } else if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(value)) << c.text;
    } else {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }
  }
}

// A number read from the start of a cut text is known whole only when white space follows it.
TEST(RealTextTest, ANumberEndsWithinTheTextAtWhiteSpace) {
  EXPECT_TRUE(numberEndsWithin("1.5\n"));
  EXPECT_TRUE(numberEndsWithin("  1.5 and more"));
  EXPECT_TRUE(numberEndsWithin("x\n"));
  EXPECT_FALSE(numberEndsWithin("1.5"));
  EXPECT_FALSE(numberEndsWithin("1.0e"));
  EXPECT_FALSE(numberEndsWithin(" \n"));
  EXPECT_FALSE(numberEndsWithin(""));
}

TEST(RealTextTest, TheCallersLocaleChangesNothing) {
  CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << comma.describe();
  EXPECT_STREQ(RealText(-1.25e-9).c_str(), "-1.25e-09");
  double value = 0;
  EXPECT_TRUE(parseReal("0.5\n", &value));
  EXPECT_EQ(value, 0.5);
  EXPECT_TRUE(parseReal("0,5\n", &value));
  EXPECT_EQ(value, 0.0);
}

}  // namespace
}  // namespace tavro
