#pragma once

#include <string>
#include <type_traits>

namespace tavro {

// A pointer as the library prints it: 16 upper-case hexadecimal digits, no prefix.
// Explicit, so that a text buffer is never printed as its address by accident (or the reverse).
struct Pointer {
  explicit Pointer(const void* address) : address(address) {}
  const void* address;
};

// Builds every composed text of the library: call texts, exception messages, warning texts.
// Integers print in decimal; a double in fixed notation with exactly ten decimals (all integer
// digits of a large magnitude); texts unchanged; a Pointer as 16 upper-case hex digits.
class StringStream {
 public:
  StringStream& operator<<(const char* text) {
    buffer.append(text);
    return *this;
  }
  StringStream& operator<<(const std::string& text) {
    buffer.append(text);
    return *this;
  }
  StringStream& operator<<(char c) {
    buffer.push_back(c);
    return *this;
  }
  template <class Integer, std::enable_if_t<std::is_integral_v<Integer> &&
                                                !std::is_same_v<Integer, bool> &&
                                                !std::is_same_v<Integer, char>,
                                            int> = 0>
  StringStream& operator<<(Integer value) {
    if constexpr (std::is_signed_v<Integer>) {
      appendSigned(static_cast<long long>(value));
    } else {
      appendUnsigned(static_cast<unsigned long long>(value));
    }
    return *this;
  }
  StringStream& operator<<(double value);
  StringStream& operator<<(Pointer pointer);

  const std::string& str() const { return buffer; }
  std::string take() { return std::move(buffer); }

 private:
  void appendSigned(long long value);
  void appendUnsigned(unsigned long long value);

  std::string buffer;
};

}  // namespace tavro
