#pragma once

#include <cstddef>

namespace tavro {

// Reply texts are read into fixed buffers, and the bound goes to VISA in the format. Every VISA
// library documents a field width on "%[" (as on "%s" and "%c"); not every one documents it on
// "%t", and one that ignored it there would write past the buffer. So a text is read as
// "%<N>[^\r]": at most N characters and a zero byte. The scanset leaves out only the carriage
// return, which the mainframe never sends, so the text is the reply as it came, line end
// included, like "%t" would read it. Whatever the reply holds beyond the bound is read and
// dropped by the "%*t" that follows, so the rest of an over-long reply never shows up at the
// start of the next one. When the bounded field already reached the reply's end, VISA ends the
// read there and "%*t" does nothing.
//
// The caller presets the buffer to the empty text: "%[" stores nothing for an empty reply, where
// VISA meets the end at once.
//
// Trailing text after an integer (its line end, or anything the instrument adds) is dropped by a
// "%*t" as well, without a buffer. A real number is not read by "%lg", whose decimal point
// would follow the caller's locale: its reply is read as a text like the others and parsed by
// the library.

// The caller's buffer for one instrument error ("ERRX?").
constexpr std::size_t kErrorReplySize = 1024;
// The caller's buffer for the module list ("UNT?"), and the identity buffer ("*IDN?").
constexpr std::size_t kLongReplySize = 4096;

// A reply that holds a real number, which the library parses itself (real_text.h).
constexpr std::size_t kRealReplySize = 1024;

constexpr char kErrorReplyFormat[] = "%1023[^\r]%*t";
constexpr char kLongReplyFormat[] = "%4095[^\r]%*t";
constexpr char kRealReplyFormat[] = "%1023[^\r]%*t";

// The width N of a format that begins with a bounded text field "%<N>[", or 0 for any other
// format.
constexpr std::size_t textFieldWidth(const char* format) {
  if (format[0] != '%') return 0;
  std::size_t width = 0;
  const char* p = format + 1;
  for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + static_cast<std::size_t>(*p - '0');
  return *p == '[' ? width : 0;
}

static_assert(textFieldWidth(kErrorReplyFormat) + 1 == kErrorReplySize);
static_assert(textFieldWidth(kLongReplyFormat) + 1 == kLongReplySize);
static_assert(textFieldWidth(kRealReplyFormat) + 1 == kRealReplySize);

}  // namespace tavro
