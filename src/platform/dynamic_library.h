#pragma once

#include <string>

namespace tavro::platform {

// Run-time loading of a shared library, by the platform's own means (dlopen on POSIX,
// LoadLibraryA on Windows). Used by the VISA loader only.

using AnyFunction = void (*)();

// The library loaded by name or path, or null with the platform's reason in `error`.
void* openLibrary(const char* name, std::string& error);
// The function exported under `name`, or null.
AnyFunction findFunction(void* library, const char* name);
void closeLibrary(void* library);

// The names a VISA library goes by on this platform, in the order they are tried.
extern const char* const kVisaLibraryNames[];
extern const int kVisaLibraryNameCount;

}  // namespace tavro::platform
