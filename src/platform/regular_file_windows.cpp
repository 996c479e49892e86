#include <io.h>
#include <windows.h>

#include "platform/regular_file.h"

namespace tavro::platform {

std::FILE* openRegularFileForReading(const std::string& name) {
  // A folder does not open here; a device name (NUL, also with an extension, COM1 ...) or a
  // pipe does, and is told apart by its file type.
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (!file) return nullptr;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace tavro::platform
