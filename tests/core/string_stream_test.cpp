#include "core/string_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavro {
namespace {

TEST(StringStreamTest, Numbers) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0000000000"},
      {1e-8, "0.0000000100"},
      {-5e-8, "-0.0000000500"},
      {9223372036854775808.0 / 1e9, "9223372036.8547763824"},
      {0.5, "0.5000000000"},
      {1e20, "100000000000000000000.0000000000"},
  };
  for (const Case& c : cases) {
    StringStream text;
    text << c.value;
    EXPECT_EQ(text.str(), c.text);
  }
  StringStream largest;
  largest << std::numeric_limits<double>::max();
  EXPECT_EQ(largest.str().size(), 309u + 11u);  // every integer digit, then ten decimals

  StringStream integers;
  integers << INT_MIN << " " << 0 << " " << 50001 << " " << INT64_MIN;
  EXPECT_EQ(integers.str(), "-2147483648 0 50001 -9223372036854775808");
}

TEST(StringStreamTest, Pointers) {
  StringStream text;
  text << Pointer(nullptr) << " " << Pointer(reinterpret_cast<void*>(0xABCDEF12u));
  EXPECT_EQ(text.str(), "0000000000000000 00000000ABCDEF12");
}

}  // namespace
}  // namespace tavro
