// Helpers shared by the channel tests.
#ifndef TAVRO_TESTS_CHANNEL_CHANNEL_TEST_SUPPORT_H
#define TAVRO_TESTS_CHANNEL_CHANNEL_TEST_SUPPORT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pattern/pattern.h"
#include "support/fresh_fixed_folder.h"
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

}  // namespace tavro

#endif  // TAVRO_TESTS_CHANNEL_CHANNEL_TEST_SUPPORT_H
