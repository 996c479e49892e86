#include "core/fixed_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tavro {
namespace {

__extension__ typedef unsigned __int128 Uint128;

constexpr uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

// |value| x 10^decimals rounded to a whole number as printf rounds it (the exact binary value
// to the nearest, a tie to the even neighbour), for 1 to 9 decimals; false when the result
// does not fit 64 bits (or the value is not finite), which the general conversion then takes.
// The mantissa times 10^9 fits 83 bits, so the product and its rounding are exact in 128.
bool scaledMagnitude(double value, int decimals, uint64_t& scaled) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return false;
  // value = mantissa x 2^exponent; subnormals have the exponent of the smallest normal.
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= uint64_t{1} << 52;
    exponent = biased - 1075;
  }
  Uint128 product = static_cast<Uint128>(mantissa) * kPowersOfTen[decimals];
  if (exponent >= 0) {
    if (exponent > 44) return false;
    product <<= exponent;
  } else if (-exponent >= 128) {
    // Below 2^83 / 2^128: far less than one half.
    product = 0;
  } else {
    const int shift = -exponent;
    const Uint128 quotient = product >> shift;
    const Uint128 remainder = product - (quotient << shift);
    const Uint128 half = static_cast<Uint128>(1) << (shift - 1);
    product = quotient + (remainder > half || (remainder == half && (quotient & 1) != 0));
  }
  if ((product >> 64) != 0) return false;
  scaled = static_cast<uint64_t>(product);
  return true;
}

}  // namespace

char* writeFixed(char* first, char* last, double value, int decimals) {
  uint64_t scaled;
  if (decimals < 1 || decimals > 9 || !scaledMagnitude(value, decimals, scaled)) {
    // The general conversion, slower, for what the whole-number form cannot hold.
    return std::to_chars(first, last, value, std::chars_format::fixed, decimals).ptr;
  }
  char* p = first;
  // printf writes the sign of every negative value, also of one that rounds to 0.
  if (std::signbit(value)) *p++ = '-';
  const uint64_t unit = kPowersOfTen[decimals];
  p = std::to_chars(p, last, scaled / unit).ptr;
  *p++ = '.';
  uint64_t fraction = scaled % unit;
  for (int i = decimals - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return p + decimals;
}

}  // namespace tavro
