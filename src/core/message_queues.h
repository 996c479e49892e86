#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/call_text.h"

namespace tavro {

// The error and warning queues with their two levels, and the log file: the services through
// which every layer reports. The engine object holds them and the converters reach them
// directly, so that nothing below the engine depends on it.
//
// Entries are finished texts:
//   "<code>: Error in <call text>\n\t<message>\n"
//   "<1000 + level>: Warning in <call text>\n\t<message>\n"
// Each is also written to the standard error stream and, when one is open, to the log file.
class MessageQueues {
 public:
  MessageQueues() = default;
  MessageQueues(const MessageQueues&) = delete;
  MessageQueues& operator=(const MessageQueues&) = delete;
  // Closes an open log file with its end line; a failure is given up silently.
  ~MessageQueues();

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

  // Length of the next unread error entry, 0 when none is left.
  int getErrorSize() const;
  // The next unread error entry (consumed), or an empty text when none is left.
  void getError(std::string& error);
  int getErrorSummarySize() const { return errorSummarySize; }
  // All error entries in the order recorded.
  void getErrorSummary(std::string& summary) const;

  void treatWarningsAsErrors(int level) { treatLevel = level; }
  void setWarningLevel(int level) { warnLevel = level; }
  int getWarningLevel() const { return warnLevel; }
  int getWarningSummarySize() const { return warningSummarySize; }
  void getWarningSummary(std::string& summary) const;

  // Empties both queues and resets both levels to their defaults (warning level 2, treat as
  // error 0). The log file stays open.
  void clear();

  // Opens the log file for appending and writes its start line.
  // IllegalContextException when one is open, IllegalStringException for an empty name,
  // GeneralException when it cannot be opened.
  void openLogFile(const std::string& name);
  // Writes the end line and closes the log file. IllegalContextException when none is open,
  // GeneralException when closing fails (the log counts as closed all the same).
  void closeLogFile();
  // Closes an open log file as closeLogFile does, without reporting a failure.
  void closeLogFileQuietly() noexcept;

 private:
  // Writes one entry to the standard error stream and the log file.
  void print(const std::string& entry);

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

// The library's one set of queues, built on first use and kept until the library is unloaded.
MessageQueues& getMessageQueues();

}  // namespace tavro
