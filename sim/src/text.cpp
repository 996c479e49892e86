#include "text.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace tavsim {

namespace {

template <typename T, typename... Options>
void appendNumber(std::string* out, T value, Options... options) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, options...);
  out->append(buffer, result.ptr);
}

// from_chars takes a '-' but not a '+'; C's conversions and the command language take both.
template <typename T, typename... Options>
size_t parseSigned(std::string_view text, T* value, Options... options) {
  size_t sign = !text.empty() && text.front() == '+' ? 1 : 0;
  if (sign != 0 && text.size() > 1 && text[1] == '-') return 0;
  const char* begin = text.data() + sign;
  auto [end, error] = std::from_chars(begin, text.data() + text.size(), *value, options...);
  return error == std::errc() ? static_cast<size_t>(end - text.data()) : 0;
}

template <typename T>
std::optional<T> parseWhole(std::string_view text) {
  text = trim(text);
  T value{};
  if (text.empty() || parseLeading(text, &value) != text.size()) return std::nullopt;
  return value;
}

}  // namespace

void appendInt(std::string* out, long long value) { appendNumber(out, value); }

void appendGeneral(std::string* out, double value) {
  appendNumber(out, value, std::chars_format::general, 6);
}

void appendShortest(std::string* out, double value) { appendNumber(out, value); }

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

size_t parseLeading(std::string_view text, int* value) { return parseSigned(text, value); }

size_t parseLeading(std::string_view text, double* value) {
  return parseSigned(text, value, std::chars_format::general);
}

std::optional<int32_t> parseInt(std::string_view text) { return parseWhole<int>(text); }

std::optional<double> parseReal(std::string_view text) {
  std::optional<double> value = parseWhole<double>(text);
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

}  // namespace tavsim
