#include "engine/orlem.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "engine/exception.h"
#include "engine/string_stream.h"
#include "io/command.h"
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

}  // namespace

ORLEM::~ORLEM() {
  // The session ends first: deleting the command closes its VISA sessions.
  command.reset();
  if (log) {
    try {
      closeLogFile();
    } catch (...) {
      // Unloading must not end the host process; a log that cannot be closed is given up.
    }
  }
}

Pattern& ORLEM::createPattern(const std::string& name, int32_t initialVoltage) {
  auto [entry, created] = patterns.try_emplace(name, name, initialVoltage);
  if (!created) throw PatternAlreadyExistsException("Pattern \"" + name + "\" already exists.");
  return entry->second;
}

Pattern& ORLEM::getPattern(std::string_view name) {
  auto entry = patterns.find(name);
  if (entry == patterns.end()) {
    throw PatternNotFoundException("Pattern \"" + std::string(name) + "\" is not found.");
  }
  return entry->second;
}

Pattern& ORLEM::getPatternAt(int index) {
  if (index < 0 || index >= getPatternCount()) {
    throw PatternNotFoundException("Internal error occurs.");
  }
  return std::next(patterns.begin(), index)->second;
}

void ORLEM::clear() {
  patterns.clear();
  idsLoaded = false;
  channelIds.clear();
  moduleSlots.clear();
  errors.clear();
  errorSummarySize = 0;
  errorReadIndex = 0;
  warnings.clear();
  warningSummarySize = 0;
  warnLevel = 2;
  treatLevel = 0;
}

ICommand& ORLEM::getCommand() {
  if (!command) throw IllegalContextException("No session has been opened by TAVRO_openSession.");
  return *command;
}

void ORLEM::collectPendingErrors(std::string& pending) {
  std::string collected;
  for (int i = 0; i < 257; ++i) {
    char reply[kErrorReplySize];
    command->getError(reply);
    if (reply[0] == '\0') break;
    collected += reply;
  }
  pending = std::move(collected);
}

void ORLEM::openSession(std::string address, std::string& pending) {
  if (command) {
    throw IllegalContextException(
        "A session has already been opened by TAVRO_openSession(\"" +
        std::string(command->getAddress()) + "\").");
  }
  command = createCommand(address);
  std::string collected;
  collectPendingErrors(collected);
  loadChannelIds();
  idsLoaded = true;
  pending = std::move(collected);
}

void ORLEM::closeSession(std::string& pending) {
  getCommand();
  collectPendingErrors(pending);
  idsLoaded = false;
  command.reset();
}

void ORLEM::setTimeout(double seconds) { getCommand().setTimeout(seconds); }

void ORLEM::initialize() { getCommand().reset(); }

void ORLEM::doSelfTest(int* result, std::string& detail) {
  getCommand().doSelfTest(result, &detail);
}

void ORLEM::doSelfCalibration(int* result, std::string& detail) {
  getCommand().doSelfCalibration(result, &detail);
}

void ORLEM::readInstrumentErrors() {
  if (!command) return;
  for (int i = 0; i < 256; ++i) {
    char reply[kErrorReplySize];
    command->getError(reply);
    if (reply[0] == '\0') break;
    addError("Runtime", reply, -6);
  }
}

void ORLEM::loadChannelIds() {
  channelIds.clear();
  moduleSlots.clear();
  char reply[kLongReplySize];
  getCommand().getModules(reply);
  std::string_view modules(reply);
  int slot = 0;
  for (std::size_t end; (end = modules.find_first_of(";\n")) != std::string_view::npos;
       modules.remove_prefix(end + 1)) {
    ++slot;
    std::string_view module = modules.substr(0, end);
    if (module.size() > 7 && module.compare(0, 7, "R4471T,") == 0) {
      channelIds.push_back(slot * 100 + 1);
      channelIds.push_back(slot * 100 + 2);
      moduleSlots.push_back(slot);
    }
  }
}

int ORLEM::getChannelIdSize() {
  if (!idsLoaded) {
    loadChannelIds();
    idsLoaded = true;
  }
  return static_cast<int>(channelIds.size());
}

void ORLEM::getChannelIds(int* ids, int& count) {
  int total = getChannelIdSize();
  int copied = count < total ? count : total;
  if (copied < 0) copied = 0;
  std::copy(channelIds.begin(), channelIds.begin() + copied, ids);
  count = copied;
}

void ORLEM::print(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  if (log) {
    std::fputs(text.c_str(), log);
    std::fflush(log);
  }
}

void ORLEM::addError(const std::string& callText, const std::string& message, int code) {
  std::string text = entry(code, ": Error in ", callText, message);
  errors.push_back(text);
  addLength(errorSummarySize, text.size());
  print(text);
}

void ORLEM::addWarning(const std::string& callText, const std::string& message, int level) {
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

int ORLEM::getErrorSize() {
  readInstrumentErrors();
  if (errorReadIndex < 0 || static_cast<std::size_t>(errorReadIndex) >= errors.size()) return 0;
  return static_cast<int>(errors[errorReadIndex].size());
}

void ORLEM::getError(std::string& error) {
  readInstrumentErrors();
  error.clear();
  if (errorReadIndex < 0 || static_cast<std::size_t>(errorReadIndex) >= errors.size()) return;
  error = errors[errorReadIndex];
  ++errorReadIndex;
}

int ORLEM::getErrorSummarySize() {
  readInstrumentErrors();
  return errorSummarySize;
}

void ORLEM::getErrorSummary(std::string& summary) {
  readInstrumentErrors();
  summary.clear();
  for (const std::string& text : errors) summary += text;
}

void ORLEM::getWarningSummary(std::string& summary) const {
  summary.clear();
  for (const std::string& text : warnings) summary += text;
}

namespace {

std::string stamped(const char* format, const char* tail) {
  platform::LocalTime now = platform::localTimeNow();
  char line[1024];
  std::snprintf(line, sizeof line, format, now.year, now.month, now.day, now.hour, now.minute,
                now.second, tail);
  return line;
}

}  // namespace

void ORLEM::openLogFile(const std::string& name) {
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

void ORLEM::closeLogFile() {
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

namespace {
// Constructed by the library's static initialisers when it is loaded; destroyed at unload.
ORLEM engine;
}  // namespace

ORLEM& getEngine() { return engine; }

}  // namespace tavro
