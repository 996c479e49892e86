#include <windows.h>

#include <string>

#include "platform/dynamic_library.h"

namespace tavro::platform {

const char* const kVisaLibraryNames[] = {"visa64.dll"};
const int kVisaLibraryNameCount = 1;

namespace {

// "Windows error <number>: <the system's message for it>".
std::string describeError(DWORD code) {
  std::string text = "Windows error " + std::to_string(code);
  char* message = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  if (length != 0 && message) {
    std::string said(message, length);
    LocalFree(message);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) {
      said.pop_back();
    }
    if (!said.empty()) text += ": " + said;
  }
  return text;
}

}  // namespace

void* openLibrary(const char* name, std::string& error) {
  HMODULE library = LoadLibraryA(name);
  if (!library) error = describeError(GetLastError());
  return reinterpret_cast<void*>(library);
}

AnyFunction findFunction(void* library, const char* name) {
  return reinterpret_cast<AnyFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace tavro::platform
