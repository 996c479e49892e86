// Decimal numbers read from the fields of a text file and from the limit file.
#include "file/decimal_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "support/text_files.h"

namespace tavro {
namespace {

TEST(DecimalReaderTest, DoublesAsStrtodReadsThem) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0.000000010", 1e-8},
      {"-2.000000", -2.0},
      {"  +1.5e3", 1500.0},
      {"\t.5", 0.5},
      {"5.", 5.0},
      {"1e", 1.0},
      {"1.5e+3x", 1500.0},
      {"12,5", 12.0},
      {"", 0.0},
      {"abc", 0.0},
      {"--1", 0.0},
      {"+-1", 0.0},
      {"0x10", 0.0},
      {"1e400", inf},
      {"-1e400", -inf},
      {"123456789e305", inf},
      {"0.0000000001e-320", 0.0},
      {"1e-400", 0.0},
      {"1e99999999999999999999", inf},
      {"inf", inf},
  };
  for (const auto& c : cases) EXPECT_EQ(readDouble(c.text), c.value) << c.text;
  EXPECT_TRUE(std::signbit(readDouble("-1e-400")));
  EXPECT_TRUE(std::signbit(readDouble("-0")));
  EXPECT_TRUE(std::isnan(readDouble("nan")));
}

TEST(DecimalReaderTest, TheCallersLocaleDoesNotChangeThePoint) {
  // A locale with a decimal comma, where the machine has one.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = true;
      break;
    }
  }
  EXPECT_EQ(readDouble("0.500000"), 0.5);
  std::setlocale(LC_NUMERIC, before.c_str());
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
}

TEST(DecimalReaderTest, Int32sAsStrtolWithA32BitLong) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"12001", 12001},
      {"  -7x", -7},
      {"+6003", 6003},
      {"1.9", 1},
      {"", 0},
      {"x1", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"000000000000000000000042", 42},
  };
  for (const auto& c : cases) EXPECT_EQ(readInt32(c.text), c.value) << c.text;
}

TEST(DecimalReaderTest, AnInt32FromAStreamAsFscanfReadsIt) {
  const struct {
    const char* content;
    bool read;
    int32_t value;
  } cases[] = {
      {"1000000", true, 1000000}, {" \n\t42 and more", true, 42},
      {"-5\n", true, -5},         {"99999999999", true, INT32_MAX},
      {"text", false, 17},        {"", false, 17},
      {"- 5", false, 17},
  };
  for (const auto& c : cases) {
    const std::string path = temporaryPath("int32");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(c.content, file);
    std::fclose(file);
    file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    int32_t value = 17;
    EXPECT_EQ(readInt32(file, value), c.read) << c.content;
    EXPECT_EQ(value, c.value) << c.content;
    std::fclose(file);
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace tavro
