// Small text helpers shared by the formatted-I/O engine and the mainframe's command parser.
#ifndef TAVSIM_TEXT_H
#define TAVSIM_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavsim {

void appendInt(std::string* out, long long value);
// C's "%g" in the C locale: six significant digits, two-digit exponent at least (1.25e-09).
void appendGeneral(std::string* out, double value);
// The shortest text that reads back as the same double.
void appendShortest(std::string* out, double value);

bool startsWith(std::string_view text, std::string_view prefix);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string_view trim(std::string_view text);

// Parses the number at the start of text the way C's scanf does for "%d" and "%lg" in the C
// locale (after the white space it skips): an optional sign, then the digits. Returns the number
// of characters used, 0 when no number is there.
size_t parseLeading(std::string_view text, int* value);
size_t parseLeading(std::string_view text, double* value);

// Whole-text numbers of the command language: optional sign, no surrounding junk.
std::optional<int32_t> parseInt(std::string_view text);
std::optional<double> parseReal(std::string_view text);

}  // namespace tavsim

#endif  // TAVSIM_TEXT_H
