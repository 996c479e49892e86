#include "support/queue_watch.h"

#include <vector>

#include "tavro.h"

namespace {

std::string readSummary(int (*sizeQuery)(int*), int (*read)(char*, int*)) {
  int size = 0;
  if (sizeQuery(&size) != 0 || size <= 0) return "";
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
  int capacity = size;
  if (read(buffer.data(), &capacity) != 0) return "";
  return std::string(buffer.data(), static_cast<std::size_t>(capacity));
}

int summarySize(int (*sizeQuery)(int*)) {
  int size = 0;
  return sizeQuery(&size) == 0 ? size : 0;
}

}  // namespace

std::string errorSummary() {
  return readSummary(TAVRO_getErrorSummarySize, TAVRO_getErrorSummary);
}

std::string warningSummary() {
  return readSummary(TAVRO_getWarningSummarySize, TAVRO_getWarningSummary);
}

QueueWatch::QueueWatch()
    : errorStart(summarySize(TAVRO_getErrorSummarySize)),
      warningStart(summarySize(TAVRO_getWarningSummarySize)) {}

std::string QueueWatch::newErrors() {
  std::string all = errorSummary();
  std::string fresh = all.size() > static_cast<std::size_t>(errorStart) ? all.substr(errorStart) : "";
  errorStart = static_cast<int>(all.size());
  return fresh;
}

std::string QueueWatch::newWarnings() {
  std::string all = warningSummary();
  std::string fresh =
      all.size() > static_cast<std::size_t>(warningStart) ? all.substr(warningStart) : "";
  warningStart = static_cast<int>(all.size());
  return fresh;
}
