// The line writer: its numbers byte for byte as printf writes them, and only whole lines in
// the file when the writing stops between two of them.
#include "file/line_writer.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/exception.h"
#include "file/file_holder.h"
#include "support/text_files.h"

namespace tavro {
namespace {

std::string printed(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// What the writer put into a file, read back unconverted.
template <class Write>
std::string written(Write write) {
  const std::string path = temporaryPath("line_writer");
  FileHolder file(std::fopen(path.c_str(), "wb"), path);
  EXPECT_NE(file.get(), nullptr);
  if (!file.get()) return "";
  {
    LineWriter out(file);
    write(out);
  }
  file.close();
  std::string bytes = readBinaryFile(path);
  std::remove(path.c_str());
  return bytes;
}

// Times as the files compute them (ns / 1e9, and a loop start plus a point's time) and
// voltages (µV / 1e6): the ends of their ranges, negative values, and values whose next
// decimal is a 5 or lies just beside one.
std::vector<double> numbers() {
  std::vector<double> values = {
      0.0, -0.0, 1e-9, -1e-9, 5e-10, 1.5e-9, 2.5e-9, 0.0000005, 0.0000015, 0.1234565, -0.1234565,
      2147.483647, -2147.483648, -10.0, 9.999999, 9223372036.854775807, -9223372036.854775808,
      1099511627775e-8, 0.1 + 0.2, 1e15 + 0.3, 1e22, 1.7976931348623157e308,
      // Ties at the last decimal go to the even neighbour.
      0.0078125, 0.0234375, -0.0234375, 0.00048828125, 1.8446744073709552e10, 1.8446744073709552e13,
      4.9e-324, -2.2250738585072014e-308};
  std::mt19937_64 random(42);
  for (int i = 0; i < 2000; ++i) {
    // Any bit pattern that is a number, and multiples of small powers of two (exact ties).
    const uint64_t bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any) && std::fabs(any) < 1e30) values.push_back(any);
    values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000001) - 1000000) /
                     (1 << (10 + i % 20)));
    const int64_t ns = static_cast<int64_t>(random() >> (1 + i % 60));
    const int32_t uv = static_cast<int32_t>(random());
    values.push_back(static_cast<double>(ns) / 1e9);
    values.push_back(static_cast<double>(uv) / 1e6);
    values.push_back(static_cast<double>(ns) / 1e9 + static_cast<double>(random() % 100000) / 1e9);
  }
  return values;
}

TEST(LineWriterTest, NumbersAreWhatPrintfWrites) {
  const std::vector<double> values = numbers();
  std::string expected;
  for (double value : values) {
    expected += printed("%.9lf", value) + "," + printed("%.6lf", value) + "\n";
  }
  const std::vector<int64_t> integers = {0, -1, 12001, INT32_MIN, INT32_MAX, INT64_MIN, INT64_MAX};
  for (int64_t value : integers) {
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64 "\n", value);
    expected += text;
  }
  EXPECT_EQ(written([&](LineWriter& out) {
              for (double value : values) out.fixed(value, 9).text(",").fixed(value, 6).endLine();
              for (int64_t value : integers) out.integer(value).endLine();
            }),
            expected);
}

TEST(LineWriterTest, LongTextsAndManyLinesPassTheBuffer) {
  const std::string name(200000, 'n');
  std::string expected = "#" + name + ",\n";
  for (int i = 0; i < 100000; ++i) expected += ",,," + std::to_string(i) + "\n";
  EXPECT_EQ(written([&](LineWriter& out) {
              out.text("#").text(name).text(",").endLine();
              for (int i = 0; i < 100000; ++i) out.text(",,,").integer(i).endLine();
            }),
            expected);
}

TEST(LineWriterTest, OnlyEndedLinesReachTheFile) {
  EXPECT_EQ(written([](LineWriter& out) {
              out.text("one,").fixed(1.0, 6).endLine().endLine();
              out.text("half a line,").integer(7);
            }),
            "one,1.000000\n\n");
  // An exception between two lines leaves the lines before it.
  EXPECT_EQ(written([](LineWriter& out) {
              try {
                out.text("kept").endLine();
                out.text("lost,");
                throw 1;
              } catch (int) {
              }
            }),
            "kept\n");
}

TEST(LineWriterTest, TheLineBeingComposedIsMeasuredAlsoWithoutAFile) {
  const std::string name(100000, 'n');
  std::string expected;
  {
    LineWriter composed;
    EXPECT_EQ(composed.text("ab,").integer(-12).lineLength(), 6u);
    EXPECT_EQ(composed.endLine().lineLength(), 0u);
    // Longer than the buffer, so that a part of it has gone out already.
    EXPECT_EQ(composed.text(name).text(name).fixed(0.5, 6).lineLength(), 200008u);
    composed.endLine().flush();
  }
  EXPECT_EQ(written([&](LineWriter& out) {
              out.text(name).text(name);
              EXPECT_EQ(out.lineLength(), 200000u);
              out.text(",").endLine();
            }),
            name + name + ",\n");
}

// A stream that takes no byte: writes to a file opened for reading fail on every platform.
TEST(LineWriterTest, AWriteTheFileRefusesIsReported) {
  const std::string path = temporaryPath("refusing");
  if (std::FILE* created = std::fopen(path.c_str(), "w")) std::fclose(created);
  const std::string refused = "The file \"refusing.csv\" cannot be written.";
  const std::string name(100000, 'n');
  for (bool longLine : {false, true}) {
    FileHolder file(std::fopen(path.c_str(), "r"), "refusing.csv");
    ASSERT_NE(file.get(), nullptr);
    LineWriter out(file);
    std::string error;
    try {
      out.text("short").endLine();
      // A long line goes out in part before it ends.
      if (longLine) out.text(name).text(name);
      out.flush();
    } catch (const Exception& failure) {
      error = failure.getMessage();
    }
    EXPECT_EQ(error, refused) << longLine;
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace tavro
