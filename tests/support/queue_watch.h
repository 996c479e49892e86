#pragma once

#include <string>

// Watches the library's error and warning queues through the exported interface: remembers
// their summary sizes when constructed and hands out only what was recorded after that.
// The engine lives as long as the library, so api tests compare against a watch instead of
// expecting empty queues.
class QueueWatch {
 public:
  QueueWatch();
  // Error entries recorded since construction (or since the last call).
  std::string newErrors();
  // Warning entries recorded since construction (or since the last call).
  std::string newWarnings();

 private:
  int errorStart;
  int warningStart;
};

// The whole error or warning summary, read through the exported interface.
std::string errorSummary();
std::string warningSummary();
