#include "engine/orlem.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <thread>

#include "core/exception.h"
#include "core/string_stream.h"
#include "io/command.h"

namespace tavro {
namespace {

std::string notAChannel(int id) {
  StringStream text;
  text << "Channel " << id << " does not exist or is not a TAVRO channel.";
  return text.take();
}

}  // namespace
ORLEM::~ORLEM() {
  // The session ends first: deleting the command closes its VISA sessions.
  command.reset();
  queues.closeLogFileQuietly();
}

template <class Map>
typename Map::iterator ORLEM::Cursor<Map>::seek(Map& map, int to) {
  if (index >= 0 && to >= index) {
    std::advance(at, to - index);
  } else {
    at = std::next(map.begin(), to);
  }
  index = to;
  return at;
}

Pattern& ORLEM::createPattern(const std::string& name, int32_t initialVoltage) {
  auto [entry, created] = patterns.try_emplace(name, name, initialVoltage);
  if (!created) throw PatternAlreadyExistsException("Pattern \"" + name + "\" already exists.");
  patternCursor.index = -1;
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
  return patternCursor.seek(patterns, index)->second;
}

size_t ORLEM::getLongestName() const {
  size_t longest = 0;
  for (const auto& [name, pattern] : patterns) {
    longest = std::max(longest, name.size());
    for (int i = 0; i < pattern.getEventSize(); ++i) {
      longest = std::max(longest, pattern.getEvent(i)->getName().size());
    }
  }
  return longest;
}

void ORLEM::storePattern(const Pattern& result, std::initializer_list<Pattern*> sources) {
  const std::string name = result.getName();
  for (Pattern* source : sources) {
    if (source->getName() == name) {
      *source = result;
      return;
    }
  }
  createPattern(name, result.getInitialVoltage()) = result;
}

void ORLEM::clear() {
  patterns.clear();
  for (auto& entry : channels) entry.second.reset();
  channels.clear();
  patternCursor.index = -1;
  channelCursor.index = -1;
  idsLoaded = false;
  channelIds.clear();
  moduleSlots.clear();
  queues.clear();
}

ICommand& ORLEM::getCommand() {
  if (!command) throw IllegalContextException("No session has been opened by TAVRO_openSession.");
  return *command;
}

void ORLEM::collectPendingErrors(std::string& pending) {
  std::string collected;
  for (int i = 0; i < 257; ++i) {
    ErrorReply reply;
    command->getError(reply);
    if (reply.text[0] == '\0') break;
    collected += reply.text;
  }
  pending = std::move(collected);
}

void ORLEM::openSession(std::string address, std::string& pending) {
  if (command) {
    throw IllegalContextException("A session has already been opened by TAVRO_openSession(\"" +
                                  std::string(command->getAddress()) + "\").");
  }
  command = createCommand(address);
  // The caller is told that the open failed, so no half-open session may stay behind it: one
  // that stayed would refuse the next open as already opened.
  try {
    std::string collected;
    collectPendingErrors(collected);
    loadChannelIds();
    idsLoaded = true;
    for (auto& [id, channel] : channels) {
      if (!isChannelId(id)) throw ChannelNotFoundException(notAChannel(id));
      channel->setCommand(command.get());
    }
    pending = std::move(collected);
  } catch (...) {
    endSession();
    throw;
  }
}

void ORLEM::closeSession(std::string& pending) {
  getCommand();
  // A drain that fails (the instrument restarted, the link dropped) is reported, but the
  // session is left all the same: kept open, it could neither be closed nor opened again.
  std::exception_ptr failure;
  try {
    collectPendingErrors(pending);
  } catch (...) {
    failure = std::current_exception();
  }
  endSession();
  if (failure) std::rethrow_exception(failure);
}

void ORLEM::endSession() {
  idsLoaded = false;
  command.reset();
  for (auto& entry : channels) entry.second->setCommand(nullptr);
}

void ORLEM::setTimeout(double seconds) { getCommand().setTimeout(seconds); }

void ORLEM::initialize() {
  getCommand().reset();
  for (auto& entry : channels) entry.second->reset();
}

bool ORLEM::isChannelId(int id) const {
  return std::find(channelIds.begin(), channelIds.end(), id) != channelIds.end();
}

bool ORLEM::isAnyChannelActive() {
  for (auto& entry : channels) {
    if (entry.second->isActive()) return true;
  }
  return false;
}

void ORLEM::update() {
  for (auto& entry : channels) entry.second->download();
  getCommand().update();
}

void ORLEM::execute() {
  for (auto& entry : channels) entry.second->download();
  // A channel counts as started only once the run command has gone through. Until then its
  // values are emptied for the new run, and left started it would fill them from what an
  // earlier run left in the instrument, or report a run complete that never began.
  try {
    for (auto& entry : channels) entry.second->execute();
    ICommand& session = getCommand();
    session.clearBuffer();
    session.run();
  } catch (...) {
    for (auto& entry : channels) entry.second->onRunNotStarted();
    throw;
  }
}

void ORLEM::abort() {
  for (auto& entry : channels) entry.second->onAbort();
  getCommand().abort();
}

void ORLEM::getStatus(int* status, double* elapsedTime, double* totalTime) {
  int largest = 0;
  double elapsed = 0.0;
  double total = 0.0;
  bool anyActive = false;
  for (auto& entry : channels) {
    TAVROChannel& channel = *entry.second;
    if (!channel.isActive()) continue;
    anyActive = true;
    int32_t s;
    double e;
    double t;
    channel.getChannelStatus(&s, &e, &t);
    largest = std::max(largest, static_cast<int>(s));
    elapsed = std::max(elapsed, e);
    total = std::max(total, t);
  }
  *status = anyActive ? largest : 6;
  *elapsedTime = elapsed;
  *totalTime = total;
}

void ORLEM::waitUntilCompleted() {
  int status = 6;
  while (status != 0) {
    double elapsed;
    double total;
    getStatus(&status, &elapsed, &total);
    if (status > 2 || status < 0) {
      throw IllegalContextException(
          "This fuction did nothing because the status is not runnning, done or completed.");
    }
    // Each pass talks to the instrument; between passes the thread lets others run.
    if (status != 0) std::this_thread::yield();
  }
}

TAVROChannel& ORLEM::createChannel(int id) {
  if (channels.count(id) != 0) throw ChannelAlreadyExistsException("Internal error occurs.");
  if (command) {
    getChannelIdSize();
    if (!isChannelId(id)) throw ChannelNotFoundException(notAChannel(id));
  }
  auto channel = std::make_unique<TAVROChannel>(id, command.get());
  TAVROChannel& created = *channel;
  channels.emplace(id, std::move(channel));
  channelCursor.index = -1;
  return created;
}

TAVROChannel& ORLEM::getChannel(int id) {
  auto entry = channels.find(id);
  return entry != channels.end() ? *entry->second : createChannel(id);
}

TAVROChannel& ORLEM::getChannelAt(int index) {
  if (index < 0 || index >= getChannelCount()) {
    throw ChannelNotFoundException("Internal error occurs.");
  }
  return *channelCursor.seek(channels, index)->second;
}

void ORLEM::doSelfTest(int* result, std::string& detail) {
  getCommand().doSelfTest(result, &detail);
}

void ORLEM::doSelfCalibration(int* result, std::string& detail) {
  getCommand().doSelfCalibration(result, &detail);
}

void ORLEM::readInstrumentErrors() {
  if (!command) return;
  for (int i = 0; i < 256; ++i) {
    ErrorReply reply;
    command->getError(reply);
    if (reply.text[0] == '\0') break;
    addError("Runtime", reply.text, -6);
  }
}

void ORLEM::loadChannelIds() {
  channelIds.clear();
  moduleSlots.clear();
  LongReply reply;
  getCommand().getModules(reply);
  std::string_view modules(reply.text);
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

int ORLEM::getErrorSize() {
  readInstrumentErrors();
  return queues.getErrorSize();
}

void ORLEM::getError(std::string& error) {
  readInstrumentErrors();
  queues.getError(error);
}

int ORLEM::getErrorSummarySize() {
  readInstrumentErrors();
  return queues.getErrorSummarySize();
}

void ORLEM::getErrorSummary(std::string& summary) {
  readInstrumentErrors();
  queues.getErrorSummary(summary);
}

namespace {
// Constructed by the library's static initialisers when it is loaded; destroyed at unload.
ORLEM engine;
}  // namespace

ORLEM& getEngine() { return engine; }

}  // namespace tavro
