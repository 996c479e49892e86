#pragma once

#include <cstddef>

namespace tavro {

// Reply texts are read into fixed buffers, and the bound goes to VISA in the format: "%<N>t"
// stores at most N characters and a zero byte. Whatever a reply holds beyond its buffer is
// read and dropped by the "%*t" that follows, so the rest of an over-long reply never shows up
// at the start of the next one. When the bounded field already reached the reply's end, VISA
// ends the read there and "%*t" does nothing.
//
// Trailing text after a number (its line end, or anything the instrument adds) is dropped the
// same way, without a buffer.

// The caller's buffer for one instrument error ("ERRX?").
constexpr std::size_t kErrorReplySize = 1024;
// The caller's buffer for the module list ("UNT?"), and the identity buffer ("*IDN?").
constexpr std::size_t kLongReplySize = 4096;

constexpr char kErrorReplyFormat[] = "%1023t%*t";
constexpr char kLongReplyFormat[] = "%4095t%*t";

// The width of the first "%<N>t" field of a format.
constexpr std::size_t textFieldWidth(const char* format) {
  std::size_t width = 0;
  for (const char* p = format; *p && *p != 't'; ++p) {
    if (*p >= '0' && *p <= '9') width = width * 10 + static_cast<std::size_t>(*p - '0');
  }
  return width;
}

static_assert(textFieldWidth(kErrorReplyFormat) + 1 == kErrorReplySize);
static_assert(textFieldWidth(kLongReplyFormat) + 1 == kLongReplySize);

}  // namespace tavro
