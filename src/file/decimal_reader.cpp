#include "file/decimal_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tavro {
namespace {

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Digits of an integer, taken one by one; the magnitude stops just past the int32 range.
class Int32Digits {
 public:
  void add(int digit) {
    any = true;
    magnitude = magnitude * 10 + (digit - '0');
    if (magnitude > kPastMaximum) magnitude = kPastMaximum;
  }
  bool hasAny() const { return any; }
  int32_t value(bool negative) const {
    int64_t signedMagnitude = negative ? -magnitude : magnitude;
    if (signedMagnitude > INT32_MAX) return INT32_MAX;
    if (signedMagnitude < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(signedMagnitude);
  }

 private:
  static constexpr int64_t kPastMaximum = int64_t{INT32_MAX} + 2;
  int64_t magnitude = 0;
  bool any = false;
};

// For a decimal number that does not fit a double: whether it is too large (else it is too
// small). Its first significant digit stands at a power of ten that the digits and the
// exponent give; an overflow needs a power above 300, an underflow one below -300.
bool exceedsDouble(const char* first, const char* last) {
  int64_t power = 0;
  bool point = false;
  bool significant = false;
  const char* p = first;
  for (; p != last && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      point = true;
    } else if (significant || *p != '0') {
      if (!point) ++power;
      significant = true;
    } else if (point) {
      --power;
    }
  }
  if (p == last) return power > 0;
  ++p;
  bool negative = p != last && *p == '-';
  if (p != last && (*p == '-' || *p == '+')) ++p;
  int64_t exponent = 0;
  for (; p != last && isDigit(*p) && exponent < 100000; ++p) exponent = exponent * 10 + (*p - '0');
  return power + (negative ? -exponent : exponent) > 0;
}

}  // namespace

double readDouble(const char* text) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // std::from_chars takes a minus sign of its own, which after a sign is no number.
  if (*p == '-') return 0.0;
  const char* last = p + std::strlen(p);
  double value = 0.0;
  std::from_chars_result read = std::from_chars(p, last, value, std::chars_format::general);
  if (read.ec == std::errc::result_out_of_range) {
    value = exceedsDouble(p, read.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (read.ec != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

int32_t readInt32(const char* text) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  Int32Digits digits;
  for (; isDigit(*p); ++p) digits.add(*p);
  return digits.value(negative);
}

bool readInt32(std::FILE* file, int32_t& value) {
  int c = std::getc(file);
  while (isSpace(c)) c = std::getc(file);
  bool negative = c == '-';
  if (c == '-' || c == '+') c = std::getc(file);
  Int32Digits digits;
  for (; isDigit(c); c = std::getc(file)) digits.add(c);
  if (!digits.hasAny()) return false;
  value = digits.value(negative);
  return true;
}

}  // namespace tavro
