#pragma once

#include <cstddef>

#include "io/iio.h"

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
// A reply buffer starts as the empty text: "%[" stores nothing for an empty reply, where VISA
// meets the end at once.
//
// Trailing text after an integer (its line end, or anything the instrument adds) is dropped by a
// "%*t" as well, without a buffer. A real number is not read by "%lg", whose decimal point
// would follow the caller's locale: its reply is read as a text like the others and parsed by
// the library.

// A reply text in a buffer whose size is part of its type: at most Size - 1 characters and a
// zero byte.
template <std::size_t Size>
struct ReplyText {
  ReplyText() { text[0] = '\0'; }
  char text[Size];
};

// One instrument error ("ERRX?").
struct ErrorReply : ReplyText<1024> {
  static constexpr char kFormat[] = "%1023[^\r]%*t";
};
// The module list ("UNT?") and the identity ("*IDN?").
struct LongReply : ReplyText<4096> {
  static constexpr char kFormat[] = "%4095[^\r]%*t";
};

// A reply that holds a real number, which the library parses itself (real_text.h). A reply that
// fills the buffer is read only when white space in it shows that the number ended there;
// otherwise the number may have been cut, and the reply is refused rather than misread.
struct RealReply : ReplyText<1024> {
  static constexpr char kFormat[] = "%1023[^\r]%*t";
};

// Reads a reply text with its type's format; the text ends within the buffer.
template <class Reply>
void readReply(IIO& io, Reply& reply) {
  io.scanf(Reply::kFormat, reply.text);
  reply.text[sizeof reply.text - 1] = '\0';
}

// The width N of a format that begins with a bounded text field "%<N>[", or 0 for any other
// format.
constexpr std::size_t textFieldWidth(const char* format) {
  if (format[0] != '%') return 0;
  std::size_t width = 0;
  const char* p = format + 1;
  for (; *p >= '0' && *p <= '9'; ++p) width = width * 10 + static_cast<std::size_t>(*p - '0');
  return *p == '[' ? width : 0;
}

static_assert(textFieldWidth(ErrorReply::kFormat) + 1 == sizeof(ErrorReply::text));
static_assert(textFieldWidth(LongReply::kFormat) + 1 == sizeof(LongReply::text));
static_assert(textFieldWidth(RealReply::kFormat) + 1 == sizeof(RealReply::text));

}  // namespace tavro
