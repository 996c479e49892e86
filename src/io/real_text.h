#pragma once

namespace tavro {

// Real numbers of the command language, written and read by the library itself rather than by
// VISA's "%lg". A vendor VISA formats and scans through its C runtime, whose decimal point
// follows the calling program's LC_NUMERIC locale ("0,5" under a German one), while the
// instrument writes and reads only the point. So a command carries its real number as a text
// argument ("%s"), and a reply that holds one is read as text and parsed here; both are what
// "%lg" gives in the C locale, whatever locale the caller has set.

// A real as "%lg" writes it in the C locale: six significant digits, fixed or exponent notation
// as the exponent decides, no trailing zeros, an exponent of at least two digits ("1.25e-09",
// "0.5", "1.23457e+06").
class RealText {
 public:
  explicit RealText(double value);
  const char* c_str() const { return text; }

 private:
  // Room for the longest form, "-1.23457e-308", and its zero byte.
  char text[24];
};

// Reads the real number at the start of a reply text as "%lg" (strtod) reads it in the C
// locale: white space is passed over, then one optional sign, then the longest prefix that is a
// number: decimal with its exponent, hexadecimal after "0x" with its binary exponent ("0x1.8p1"
// is 3), or "inf", "infinity" and "nan" in any case. What follows it is not looked at. False,
// with *value unchanged, when no number stands there or it is out of a double's range: too
// large, or so small that only 0 would stand for it.
bool parseReal(const char* text, double* value);

// Whether the number at the start of a text surely ends within it, even when the text is only
// the start of a longer reply: white space follows the number's first character (no number
// holds any). A text of white space alone has not ended one: the number may follow it.
bool numberEndsWithin(const char* text);

}  // namespace tavro
