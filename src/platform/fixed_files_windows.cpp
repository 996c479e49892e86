#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/fixed_files.h"

namespace tavro::platform {

extern const char* const kFixedFileFolder;
extern const char kFixedFileSeparator;
const char* const kFixedFileFolder = "C:\\";
const char kFixedFileSeparator = '\\';

namespace {

// Opens the file itself, never the target of a reparse point (a symbolic link or junction),
// and hands it over as a text-mode stream.
std::FILE* openStream(const std::string& name, DWORD access, DWORD disposition, int flags,
                      const char* mode) {
  HANDLE handle =
      CreateFileA(fixedFilePath(name).c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      ((access & GENERIC_WRITE) != 0 && !SetEndOfFile(handle))) {
    CloseHandle(handle);
    return nullptr;
  }
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_TEXT);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, mode);
  if (!file) _close(fd);
  return file;
}

}  // namespace

std::FILE* openFixedFileForReading(const std::string& name) {
  return openStream(name, GENERIC_READ, OPEN_EXISTING, _O_RDONLY, "r");
}

std::FILE* openFixedFileForWriting(const std::string& name) {
  return openStream(name, GENERIC_WRITE, OPEN_ALWAYS, 0, "w");
}

}  // namespace tavro::platform
