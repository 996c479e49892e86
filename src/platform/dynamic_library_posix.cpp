#include <dlfcn.h>

#include "platform/dynamic_library.h"

namespace tavro::platform {

const char* const kVisaLibraryNames[] = {"libvisa.so", "libiovisa.so", "librsvisa.so"};
const int kVisaLibraryNameCount = 3;

void* openLibrary(const char* name, std::string& error) {
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    error = reason ? reason : "unknown reason";
  }
  return library;
}

AnyFunction findFunction(void* library, const char* name) {
  return reinterpret_cast<AnyFunction>(dlsym(library, name));
}

void closeLibrary(void* library) { dlclose(library); }

}  // namespace tavro::platform
