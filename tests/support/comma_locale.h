#pragma once

#include <string>

// Sets the C runtime's LC_NUMERIC to a locale whose decimal point is a comma for the lifetime of
// the object, as a program for a German user may have done, and sets back the one before at the
// end. Machines differ in the locales they have: when none of the known names gives a comma,
// nothing changes and active() is false.
class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return !name.empty(); }
  // The locale in force, or, when none was found, why: the reason for a test to skip.
  std::string describe() const;

 private:
  std::string previous;
  std::string name;
};
