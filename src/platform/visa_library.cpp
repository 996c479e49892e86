#include "platform/visa_library.h"

#include <cstdlib>

#include "platform/dynamic_library.h"

namespace tavro::platform {
namespace {

template <class Function>
bool resolve(void* library, const char* name, Function& target, std::string& error) {
  AnyFunction found = findFunction(library, name);
  if (!found) {
    error = std::string(name) + " is missing";
    return false;
  }
  target = reinterpret_cast<Function>(found);
  return true;
}

// Fills the table from the library, or names the first function it lacks.
bool resolveAll(void* library, VisaFunctions& table, std::string& error) {
  return resolve(library, "viOpenDefaultRM", table.viOpenDefaultRM, error) &&
         resolve(library, "viOpen", table.viOpen, error) &&
         resolve(library, "viClose", table.viClose, error) &&
         resolve(library, "viSetAttribute", table.viSetAttribute, error) &&
         resolve(library, "viLock", table.viLock, error) &&
         resolve(library, "viUnlock", table.viUnlock, error) &&
         resolve(library, "viVPrintf", table.viVPrintf, error) &&
         resolve(library, "viVScanf", table.viVScanf, error) &&
         resolve(library, "viWrite", table.viWrite, error) &&
         resolve(library, "viRead", table.viRead, error) &&
         resolve(library, "viReadSTB", table.viReadSTB, error);
}

// Loads one candidate; a library that lacks a function is unloaded again at once.
bool tryLibrary(const char* name, VisaFunctions& table, std::string& error) {
  void* library = openLibrary(name, error);
  if (!library) return false;
  if (resolveAll(library, table, error)) return true;
  closeLibrary(library);
  return false;
}

}  // namespace

const VisaFunctions* loadVisaLibrary(std::string& failure) {
  // Once loaded, the VISA library is never unloaded: the engine closes a session still open
  // when our own library is unloaded, and must still reach VISA then.
  static VisaFunctions table;
  static bool loaded = false;
  if (loaded) return &table;

  VisaFunctions candidate{};
  std::string tried;
  auto attempt = [&](const char* name, const char* label) {
    std::string error;
    if (tryLibrary(name, candidate, error)) return true;
    if (!tried.empty()) tried += ", ";
    tried += label;
    tried += name;
    tried += " (" + error + ")";
    return false;
  };

  const char* chosen = std::getenv("TAVRO_VISA_LIBRARY");
  bool found = false;
  if (chosen && *chosen) {
    found = attempt(chosen, "TAVRO_VISA_LIBRARY=");
  } else {
    for (int i = 0; i < kVisaLibraryNameCount && !found; ++i) {
      found = attempt(kVisaLibraryNames[i], "");
    }
  }
  if (!found) {
    failure = "No VISA library can be loaded; tried " + tried + ".";
    return nullptr;
  }
  table = candidate;
  loaded = true;
  return &table;
}

}  // namespace tavro::platform
