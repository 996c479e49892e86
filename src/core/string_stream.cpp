#include "core/string_stream.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tavro {

void StringStream::appendSigned(long long value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  buffer.append(digits, result.ptr);
}

void StringStream::appendUnsigned(unsigned long long value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  buffer.append(digits, result.ptr);
}

StringStream& StringStream::operator<<(double value) {
  // Fixed notation prints every integer digit: the largest double has 309 of them.
  char digits[400];
  auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 10);
  buffer.append(digits, result.ptr);
  return *this;
}

StringStream& StringStream::operator<<(Pointer pointer) {
  static const char hex[] = "0123456789ABCDEF";
  auto bits = reinterpret_cast<std::uintptr_t>(pointer.address);
  char digits[16];
  for (int i = 15; i >= 0; --i) {
    digits[i] = hex[bits & 0xF];
    bits >>= 4;
  }
  buffer.append(digits, sizeof digits);
  return *this;
}

}  // namespace tavro
