#pragma once

#include <cstddef>

namespace tavro {

// Room for any double in fixed notation with up to 80 decimals: fixed notation prints every
// integer digit, and the largest double has 309 of them.
constexpr std::size_t kFixedTextRoom = 400;

// Writes `value` in fixed notation with `decimals` digits after the point into [first, last) and
// returns the end of the text (no zero byte). The bytes are those that printf's "%.<decimals>f"
// writes in the C locale, whatever locale the program has set: a point, every integer digit, the
// sign of every negative value (also of one that rounds to 0), "inf" and "nan" as to_chars
// writes them. [first, last) must hold the text; kFixedTextRoom always does.
char* writeFixed(char* first, char* last, double value, int decimals);

}  // namespace tavro
