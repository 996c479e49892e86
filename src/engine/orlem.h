#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/call_text.h"
#include "io/icommand.h"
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

  // The instrument session.
  //
  // The open session's command; IllegalContextException "No session has been opened by
  // TAVRO_openSession." without one. The operations below that need the instrument raise it
  // too.
  ICommand& getCommand();
  // Opens the session at the address (IllegalContextException naming the open session's
  // address when one is open), collects the instrument's pending errors into `pending` (the
  // replies joined, at most 257), and finds the channel ids. When the open itself fails no
  // session exists; when a later step fails the session stays open and `pending` is not set.
  void openSession(std::string address, std::string& pending);
  // Collects the pending errors as openSession does, then closes the session. When collecting
  // fails the session stays open.
  void closeSession(std::string& pending);
  void setTimeout(double seconds);
  // Resets the instrument.
  void initialize();
  void doSelfTest(int* result, std::string& detail);
  void doSelfCalibration(int* result, std::string& detail);
  // Moves up to 256 pending instrument errors into the error queue, each as an error entry
  // with the call text "Runtime" and code -6. Does nothing without a session.
  void readInstrumentErrors();
  // Reads the module list ("UNT?") and finds the channel ids: the i-th entry (ended by ';' or
  // a line feed) that is longer than 7 characters and begins with "R4471T," is a module in
  // slot i with the channels i * 100 + 1 and i * 100 + 2.
  void loadChannelIds();
  // The number of channel ids of the session, found first when not yet known.
  int getChannelIdSize();
  // Copies the ids in discovery order, at most `count`; count becomes the number copied.
  void getChannelIds(int* ids, int& count);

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

  // Collects the instrument's pending errors, at most 257 replies.
  void collectPendingErrors(std::string& pending);

  std::map<std::string, Pattern, std::less<>> patterns;
  bool idsLoaded = false;
  std::vector<int> channelIds;
  std::vector<int> moduleSlots;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::unique_ptr<ICommand> command;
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
