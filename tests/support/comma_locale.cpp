#include "support/comma_locale.h"

#include <clocale>
#include <cstring>

namespace {

// POSIX names first (scripts/test-all.sh generates de_DE.UTF-8 where it is missing), then the
// names of the Windows C runtime.
const char* const kCandidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro",
                                   "German_Germany.1252", "German", "de-DE"};

}  // namespace

CommaLocale::CommaLocale() {
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  previous = current != nullptr ? current : "C";
  for (const char* candidate : kCandidates) {
    if (std::setlocale(LC_NUMERIC, candidate) == nullptr) continue;
    if (std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      name = candidate;
      return;
    }
  }
  std::setlocale(LC_NUMERIC, previous.c_str());
}

CommaLocale::~CommaLocale() {
  if (active()) std::setlocale(LC_NUMERIC, previous.c_str());
}

std::string CommaLocale::describe() const {
  if (active()) return "LC_NUMERIC " + name;
  std::string tried;
  for (const char* candidate : kCandidates) {
    tried += std::string(tried.empty() ? "" : ", ") + candidate;
  }
  return "no locale with a decimal comma on this machine (tried " + tried + ")";
}
