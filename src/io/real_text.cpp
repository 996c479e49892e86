#include "io/real_text.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace tavro {

RealText::RealText(double value) {
  // "%lg" in the C locale is the general form with six significant digits, which to_chars
  // writes without looking at any locale.
  std::to_chars_result written =
      std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 6);
  *written.ptr = '\0';
}

bool parseReal(const char* text, double* value) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  // from_chars takes a minus sign of its own, but no plus sign, and none after a sign.
  if (*p == '+') {
    ++p;
    if (*p == '-') return false;
  }
  double parsed = 0.0;
  std::from_chars_result read =
      std::from_chars(p, p + std::strlen(p), parsed, std::chars_format::general);
  if (read.ec != std::errc()) return false;
  *value = parsed;
  return true;
}

}  // namespace tavro
