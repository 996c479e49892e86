#include "core/message_queues.h"

#include <climits>

#include "core/exception.h"
#include "core/string_stream.h"
#include "platform/local_time.h"

namespace tavro {
namespace {

// Summary sizes are ints at the interface; a queue that outgrows them stays at the maximum.
void addLength(int& total, std::size_t length) {
  if (length >= static_cast<std::size_t>(INT_MAX - total)) {
    total = INT_MAX;
  } else {
    total += static_cast<int>(length);
  }
}

std::string entry(int code, const char* kind, const std::string& callText,
                  const std::string& message) {
  StringStream text;
  text << code << kind << callText << "\n\t" << message << "\n";
  return text.take();
}

std::string stamped(const char* format, const char* tail) {
  platform::LocalTime now = platform::localTimeNow();
  char line[1024];
  std::snprintf(line, sizeof line, format, now.year, now.month, now.day, now.hour, now.minute,
                now.second, tail);
  return line;
}

}  // namespace

MessageQueues::~MessageQueues() { closeLogFileQuietly(); }

void MessageQueues::print(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  if (log) {
    std::fputs(text.c_str(), log);
    std::fflush(log);
  }
}

void MessageQueues::addError(const std::string& callText, const std::string& message, int code) {
  std::string text = entry(code, ": Error in ", callText, message);
  errors.push_back(text);
  addLength(errorSummarySize, text.size());
  print(text);
}

void MessageQueues::addWarning(const std::string& callText, const std::string& message, int level) {
  if (level <= treatLevel) {
    StringStream text;
    text << 1000 + level << ": " << message;
    throw GeneralException(text.take());
  }
  if (level > warnLevel) return;
  std::string text = entry(1000 + level, ": Warning in ", callText, message);
  warnings.push_back(text);
  addLength(warningSummarySize, text.size());
  print(text);
}

int MessageQueues::getErrorSize() const {
  if (errorReadIndex < 0 || static_cast<std::size_t>(errorReadIndex) >= errors.size()) return 0;
  return static_cast<int>(errors[errorReadIndex].size());
}

void MessageQueues::getError(std::string& error) {
  error.clear();
  if (errorReadIndex < 0 || static_cast<std::size_t>(errorReadIndex) >= errors.size()) return;
  error = errors[errorReadIndex];
  ++errorReadIndex;
}

void MessageQueues::getErrorSummary(std::string& summary) const {
  summary.clear();
  for (const std::string& text : errors) summary += text;
}

void MessageQueues::getWarningSummary(std::string& summary) const {
  summary.clear();
  for (const std::string& text : warnings) summary += text;
}

void MessageQueues::clear() {
  errors.clear();
  errorSummarySize = 0;
  errorReadIndex = 0;
  warnings.clear();
  warningSummarySize = 0;
  warnLevel = 2;
  treatLevel = 0;
}

void MessageQueues::openLogFile(const std::string& name) {
  if (log) {
    throw IllegalContextException("The log file \"" + logName + "\" has already been opened.");
  }
  if (name.empty()) throw IllegalStringException("A log file name must be specified.");
  std::FILE* file = std::fopen(name.c_str(), "a");
  if (!file) throw GeneralException("The log file \"" + name + "\" cannot been opened.");
  log = file;
  logName = name;
  logStartLine = stamped("Log started: %04d/%02d/%02d %02d:%02d:%02d", "");
  std::fprintf(log, "%s\n\n", logStartLine.c_str());
  std::fflush(log);
}

void MessageQueues::closeLogFile() {
  if (!log) throw IllegalContextException("No log file has been opened by TAVRO_openLogFile.");
  std::string endLine =
      stamped("\nLog ended: %04d/%02d/%02d %02d:%02d:%02d (%s)\n\n", logStartLine.c_str());
  std::fputs(endLine.c_str(), log);
  bool closed = std::fclose(log) == 0;
  // The stream is gone whether or not fclose succeeded, so the log counts as closed either way;
  // a failure (the last lines could not be written) is still reported.
  std::string name = logName;
  log = nullptr;
  logName.clear();
  logStartLine.clear();
  if (!closed) throw GeneralException("The log file \"" + name + "\" cannot be closed.");
}

void MessageQueues::closeLogFileQuietly() noexcept {
  if (!log) return;
  try {
    closeLogFile();
  } catch (...) {
    // Unloading must not end the host process; a log that cannot be closed is given up.
  }
}

MessageQueues& getMessageQueues() {
  // Built on first use, which is at the latest while the engine object is constructed, so it
  // outlives the engine.
  static MessageQueues queues;
  return queues;
}

}  // namespace tavro
