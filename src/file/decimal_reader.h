#pragma once

#include <cstdint>
#include <cstdio>

namespace tavro {

// Decimal numbers read from text as the C library's decimal conversions read them in the C
// locale, whatever locale the calling program set: leading white space and one sign are passed
// over, the longest prefix that is a number counts, and a text that does not begin with one
// gives 0.

// As strtod: "1.5e3", ".5", "inf" and "nan" are numbers; a magnitude too large for a double
// gives an infinity, one too small a zero of the sign. Hexadecimal forms are not read.
double readDouble(const char* text);
// As strtol with a 32-bit long: a value outside the int32 range gives the nearest end of it.
int32_t readInt32(const char* text);
// As fscanf's "%d", with the same ends: false, with value unchanged, when the stream holds no
// number after its white space.
bool readInt32(std::FILE* file, int32_t& value);

}  // namespace tavro
