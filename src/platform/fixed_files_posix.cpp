#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fixed_files.h"

namespace tavro::platform {

extern const char* const kFixedFileFolder;
extern const char kFixedFileSeparator;
const char* const kFixedFileFolder = "/tmp/";
const char kFixedFileSeparator = '/';

namespace {

// The descriptor as a stream when it names a regular file of ours; else it is closed.
std::FILE* streamIfOurs(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

}  // namespace

std::FILE* openFixedFileForReading(const std::string& name) {
  int fd = open(fixedFilePath(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  return streamIfOurs(fd, "r");
}

std::FILE* openFixedFileForWriting(const std::string& name) {
  // Truncated only once it is known to be ours.
  int fd = open(fixedFilePath(name).c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                S_IRUSR | S_IWUSR);
  std::FILE* file = streamIfOurs(fd, "w");
  if (file && ftruncate(fileno(file), 0) != 0) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

}  // namespace tavro::platform
