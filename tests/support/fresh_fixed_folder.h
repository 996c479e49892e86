// The library's fixed location moved into a folder of the test's own.
#ifndef TAVRO_TESTS_SUPPORT_FRESH_FIXED_FOLDER_H
#define TAVRO_TESTS_SUPPORT_FRESH_FIXED_FOLDER_H

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/fixed_files.h"
#include "support/text_files.h"

namespace tavro {

// A fresh empty folder as the library's fixed location while it lives, so that a test that
// builds images meets no debug marker but its own and races no other test; afterwards the
// platform's location is restored and the folder removed.
class FreshFixedFolder {
 public:
  FreshFixedFolder() {
    std::random_device random;
    do {
      folder = temporaryPath("fixed_" + std::to_string(random()));
    } while (!std::filesystem::create_directory(folder));
    platform::setFixedFileFolder(folder);
  }
  FreshFixedFolder(const FreshFixedFolder&) = delete;
  FreshFixedFolder& operator=(const FreshFixedFolder&) = delete;
  ~FreshFixedFolder() {
    platform::setFixedFileFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // The path of a name in the folder, with the platform's separator.
  std::string path(const std::string& name) const {
    return (std::filesystem::path(folder) / name).string();
  }
  // The names in the folder, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  std::string folder;
};

}  // namespace tavro

#endif  // TAVRO_TESTS_SUPPORT_FRESH_FIXED_FOLDER_H
