#include "platform/fixed_files.h"

namespace tavro::platform {

// The platform's own location and its path separator (fixed_files_<platform>.cpp).
extern const char* const kFixedFileFolder;
extern const char kFixedFileSeparator;

namespace {
std::string& folderOverride() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string fixedFilePath(const std::string& name) {
  const std::string& folder = folderOverride();
  return (folder.empty() ? std::string(kFixedFileFolder) : folder + kFixedFileSeparator) + name;
}

void setFixedFileFolder(const std::string& folder) { folderOverride() = folder; }

}  // namespace tavro::platform
