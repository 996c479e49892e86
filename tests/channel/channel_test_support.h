// Helpers shared by the channel tests.
#ifndef TAVRO_TESTS_CHANNEL_CHANNEL_TEST_SUPPORT_H
#define TAVRO_TESTS_CHANNEL_CHANNEL_TEST_SUPPORT_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "pattern/pattern.h"
#include "platform/fixed_files.h"
#include "support/message_of.h"
#include "support/text_files.h"

namespace tavro {

// The calls with which a module channel reads its settings back when it gets a session
// command, while the operation mode's "QJSP" state is off.
inline std::vector<std::string> settingsReadBack(int channel) {
  const std::string id = " " + std::to_string(channel);
  return {"getSpMode" + id,
          "getOperationMode" + id,
          "getMeasureMode" + id,
          "getMeasureVoltageRange" + id,
          "getMeasureCurrentRange" + id,
          "getTriggerOutMode" + id,
          "getMeasureDelay" + id,
          "isMeasureEnabled" + id,
          "getForceVoltageRange" + id,
          "getForceDelay" + id};
}

// A pattern of (deltaTime ns, voltage µV) vectors.
inline Pattern makePattern(const std::string& name, int32_t initial,
                           const std::vector<std::pair<int64_t, int32_t>>& vectors) {
  Pattern pattern(name, initial);
  for (const auto& [deltaTime, voltage] : vectors) pattern.addVector(deltaTime, voltage);
  return pattern;
}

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

#endif  // TAVRO_TESTS_CHANNEL_CHANNEL_TEST_SUPPORT_H
