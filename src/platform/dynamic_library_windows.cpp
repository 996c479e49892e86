#include <windows.h>

#include <string>

#include "platform/dynamic_library.h"

namespace tavro::platform {

const char* const kVisaLibraryNames[] = {"visa64.dll"};
const int kVisaLibraryNameCount = 1;

void* openLibrary(const char* name, std::string& error) {
  HMODULE library = LoadLibraryA(name);
  if (!library) error = "Windows error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}

AnyFunction findFunction(void* library, const char* name) {
  return reinterpret_cast<AnyFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace tavro::platform
