#include "formatted_io.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>

#include "text.h"

namespace tavsim {

namespace {

// The decimal point of the C runtime's LC_NUMERIC locale, through which a vendor VISA formats
// and scans real numbers. A point of more than one byte is not simulated: '.' stands for it.
char decimalPoint() {
  const char* point = std::localeconv()->decimal_point;
  return point != nullptr && point[0] != '\0' && point[1] == '\0' ? point[0] : '.';
}

// "%lg" as the C runtime writes it: the C locale's digits and exponent, the locale's point.
void appendLocalReal(std::string* out, double value) {
  size_t start = out->size();
  appendGeneral(out, value);
  std::replace(out->begin() + static_cast<std::ptrdiff_t>(start), out->end(), '.', decimalPoint());
}

size_t parseField(std::string_view text, int* value) { return parseLeading(text, value); }

// A "%lg" field as the C runtime reads it: the locale's decimal point in place of C's, so that
// a '.' ends the number when the locale's point is another character.
size_t parseField(std::string_view text, double* value) {
  char point = decimalPoint();
  if (point == '.') return parseLeading(text, value);
  std::string translated(text);
  for (char& c : translated) {
    if (c == '.') {
      c = ' ';
    } else if (c == point) {
      c = '.';
    }
  }
  return parseLeading(translated, value);
}

}  // namespace

ViStatus formatText(const char* format, va_list* arguments, std::string* out) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out->push_back(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      out->push_back('%');
    } else if (*p == 'd') {
      appendInt(out, va_arg(*arguments, int));
    } else if (*p == 's') {
      out->append(va_arg(*arguments, const char*));
    } else if (p[0] == 'l' && p[1] == 'g') {
      ++p;
      appendLocalReal(out, va_arg(*arguments, double));
    } else {
      return VI_ERROR_NSUP_FMT;
    }
  }
  return VI_SUCCESS;
}

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The reply being scanned and how far it has been consumed.
class Cursor {
 public:
  Cursor(std::string_view text, size_t position) : text_(text), position_(position) {}

  size_t position() const { return position_; }
  bool atEnd() const { return position_ >= text_.size(); }
  char peek() const { return text_[position_]; }
  void advance(size_t count) { position_ += count; }
  std::string_view rest() const { return text_.substr(position_); }
  void skipSpace() {
    while (!atEnd() && isSpace(peek())) ++position_;
  }

  // A "%d" or "%lg" field: white space first, then the number.
  template <typename T>
  bool parse(T* value) {
    skipSpace();
    size_t used = parseField(rest(), value);
    advance(used);
    return used != 0;
  }

 private:
  std::string_view text_;
  size_t position_;
};

// The members of a "%[" field: the characters up to the closing ']', or every character but
// them after a leading '^'. A ']' right after "[" or "[^" is a member; there are no ranges.
class Scanset {
 public:
  // Reads the set that begins at `p` (just past the '['); returns the position of the closing
  // ']', or nullptr when the format ends first.
  const char* parse(const char* p) {
    negated_ = *p == '^';
    if (negated_) ++p;
    const char* first = p;
    if (*p == ']') ++p;
    while (*p != '\0' && *p != ']') ++p;
    if (*p == '\0') return nullptr;
    members_ = std::string_view(first, size_t(p - first));
    return p;
  }
  bool matches(char c) const { return (members_.find(c) != std::string_view::npos) != negated_; }

 private:
  std::string_view members_;
  bool negated_ = false;
};

// scanText without the bookkeeping: what it consumed stays consumed, also on failure.
ViStatus scan(const char* format, va_list* arguments, Cursor& cursor) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (isSpace(*p)) {
      cursor.skipSpace();
      continue;
    }
    if (*p != '%' || p[1] == '%') {
      if (*p == '%') ++p;
      if (cursor.atEnd() || cursor.peek() != *p) return VI_ERROR_IO;
      cursor.advance(1);
      continue;
    }
    ++p;
    bool store = *p != '*';
    if (!store) ++p;
    // '#' (the width from an int* argument) is not supported on any directive.
    if (*p == '#') return VI_ERROR_NSUP_FMT;
    long width = -1;
    if (std::isdigit(static_cast<unsigned char>(*p))) {
      char* end = nullptr;
      width = std::strtol(p, &end, 10);
      if (width <= 0) return VI_ERROR_INV_FMT;
      p = end;
    }
    if (*p == 't' || *p == 'T' || *p == '[') {
      std::string_view field;
      if (*p == '[') {
        Scanset set;
        p = set.parse(p + 1);
        if (p == nullptr) return VI_ERROR_INV_FMT;
        std::string_view rest = cursor.rest();
        size_t limit = width < 0 ? rest.size() : std::min(rest.size(), size_t(width));
        size_t taken = 0;
        while (taken < limit && set.matches(rest[taken])) ++taken;
        // At the reply's end VISA ends the read and stores nothing; anywhere else a field of no
        // characters does not match.
        if (taken == 0) return cursor.atEnd() ? VI_SUCCESS : VI_ERROR_IO;
        field = rest.substr(0, taken);
      } else {
        // A width on "%t" is not documented by every VISA library, and "%T" (up to the
        // termination character) is not simulated: both are refused, so that nothing comes to
        // rely on them.
        if (*p == 'T' || width >= 0) return VI_ERROR_NSUP_FMT;
        field = cursor.rest();
      }
      cursor.advance(field.size());
      if (!store) continue;
      char* target = va_arg(*arguments, char*);
      std::memcpy(target, field.data(), field.size());
      target[field.size()] = '\0';
      continue;
    }
    if (width >= 0) return VI_ERROR_INV_FMT;
    if (*p == 'd') {
      int value = 0;
      if (!cursor.parse(&value)) return VI_ERROR_IO;
      if (store) *va_arg(*arguments, int*) = value;
    } else if (p[0] == 'l' && p[1] == 'g') {
      ++p;
      double value = 0.0;
      if (!cursor.parse(&value)) return VI_ERROR_IO;
      if (store) *va_arg(*arguments, double*) = value;
    } else {
      return VI_ERROR_INV_FMT;
    }
  }
  return VI_SUCCESS;
}

}  // namespace

ViStatus scanText(const char* format, va_list* arguments, std::string_view reply,
                  size_t* position) {
  Cursor cursor(reply, *position);
  ViStatus status = scan(format, arguments, cursor);
  *position = cursor.position();
  return status;
}

}  // namespace tavsim
