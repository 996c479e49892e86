#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/call_text.h"
#include "pattern/pattern.h"

namespace tavro {

// The library's single engine object: the patterns, the channels, the instrument session,
// the error and warning queues with their two levels, and the log file.
//
// Error and warning entries are finished texts:
//   "<code>: Error in <call text>\n\t<message>\n"
//   "<1000 + level>: Warning in <call text>\n\t<message>\n"
// Each is also written to the standard error stream and, when one is open, to the log file.
class ORLEM {
 public:
  ORLEM() = default;
  ORLEM(const ORLEM&) = delete;
  ORLEM& operator=(const ORLEM&) = delete;
  // Ends an open session, then closes an open log file with its end line.
  virtual ~ORLEM();

  // The pattern registry, in byte-wise name order.
  int getPatternCount() const { return static_cast<int>(patterns.size()); }
  // Stores a new empty pattern. PatternAlreadyExistsException "Pattern \"<name>\" already
  // exists." when the name is in use (the empty name is a name like any other).
  Pattern& createPattern(const std::string& name, int32_t initialVoltage);
  // PatternNotFoundException "Pattern \"<name>\" is not found."
  Pattern& getPattern(std::string_view name);
  // The pattern at a position in name order; PatternNotFoundException "Internal error occurs."
  // outside 0 .. count - 1.
  Pattern& getPatternAt(int index);

  // Removes every pattern, empties the error and warning queues and resets both levels to
  // their defaults. The log file stays open.
  void clear();

  // Queues an error entry.
  void addError(const std::string& callText, const std::string& message, int code);

  // Decides a warning by its level (1 to 3): at or below the treat-as-error level it is thrown
  // as a GeneralException "<1000 + level>: <message>"; else at or below the warning level it is
  // queued; else it is dropped.
  void addWarning(const std::string& callText, const std::string& message, int level);

  // The same decision, with the call text and the message composed only when the warning is
  // queued or thrown: compose() returns the message.
  template <class Compose>
  void addWarning(const CallText& call, int level, Compose compose) {
    if (level > treatLevel && level > warnLevel) return;
    addWarning(call.str(), compose(), level);
  }

  // Whether a warning of this level would be queued or thrown rather than dropped.
  bool isWarningRecorded(int level) const { return level <= treatLevel || level <= warnLevel; }

  // Length of the next unread error entry, 0 when none is left.
  int getErrorSize();
  // The next unread error entry (consumed), or an empty text when none is left.
  void getError(std::string& error);
  int getErrorSummarySize();
  // All error entries in the order recorded.
  void getErrorSummary(std::string& summary);

  void treatWarningsAsErrors(int level) { treatLevel = level; }
  void setWarningLevel(int level) { warnLevel = level; }
  int getWarningLevel() const { return warnLevel; }
  int getWarningSummarySize() const { return warningSummarySize; }
  void getWarningSummary(std::string& summary) const;

  // Opens the log file for appending and writes its start line.
  // IllegalContextException when one is open, IllegalStringException for an empty name,
  // GeneralException when it cannot be opened.
  void openLogFile(const std::string& name);
  // Writes the end line and closes the log file. IllegalContextException when none is open,
  // GeneralException when closing fails.
  void closeLogFile();

 private:
  // Writes one entry to the standard error stream and the log file.
  void print(const std::string& entry);

  std::map<std::string, Pattern, std::less<>> patterns;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  int treatLevel = 0;
  int warnLevel = 2;
  int errorSummarySize = 0;
  int warningSummarySize = 0;
  int errorReadIndex = 0;
  std::FILE* log = nullptr;
  std::string logName;
  std::string logStartLine;
};

// The engine object, built when the library is loaded and destroyed when it is unloaded.
ORLEM& getEngine();

}  // namespace tavro
