#include "support/temporary_folder.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <system_error>

#include "support/text_files.h"

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
  // Test programs of several builds may run at once: a name that is taken is not reused.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("tavro_test_" + std::to_string(random()));
    if (fs::create_directory(candidate)) {
      folder = candidate;
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be created");
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

std::string TemporaryFolder::file(const std::string& name) const {
  return (folder / name).string();
}

std::vector<std::string> TemporaryFolder::fileNames() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TemporaryFolder::read(const std::string& name) const {
  return readBinaryFile(file(name));
}

CurrentFolder::CurrentFolder(const fs::path& folder) : previous(fs::current_path()) {
  fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  fs::current_path(previous, ignored);
}
