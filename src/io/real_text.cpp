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

namespace {

// The C locale's white space, as strtod passes it over.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool parseReal(const char* text, double* value) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  const char* end = p + std::strlen(p);
  double parsed = 0.0;
  std::from_chars_result read{p, std::errc::invalid_argument};
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
      (isHexDigit(p[2]) || (p[2] == '.' && isHexDigit(p[3])))) {
    // from_chars reads hexadecimal digits without their prefix. The prefix counts only before a
    // digit, as strtod has it: "0x" alone, or before anything else, is the number 0.
    read = std::from_chars(p + 2, end, parsed, std::chars_format::hex);
  } else if (*p != '-') {
    // from_chars would take a second sign, which strtod refuses.
    read = std::from_chars(p, end, parsed, std::chars_format::general);
  }
  if (read.ec != std::errc()) return false;
  *value = negative ? -parsed : parsed;
  return true;
}

bool numberEndsWithin(const char* text) {
  const char* p = text;
  while (isSpace(*p)) ++p;
  while (*p && !isSpace(*p)) ++p;
  return *p != '\0';
}

}  // namespace tavro
