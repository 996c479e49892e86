#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "channel/tavro_channel.h"
#include "core/call_text.h"
#include "core/message_queues.h"
#include "io/icommand.h"
#include "pattern/pattern.h"

namespace tavro {

// The library's single engine object: the patterns, the channels, the instrument session,
// the error and warning queues with their two levels, and the log file.
//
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
  // Stores a built pattern (an algebra result) in place of the first of `sources` that has its
  // name, which keeps its listeners and tells them of the change; else as a new pattern
  // (PatternAlreadyExistsException when another pattern has the name).
  void storePattern(const Pattern& result, std::initializer_list<Pattern*> sources);
  // The length of the longest pattern name or event name: a bound on every name that the
  // measure-event queries copy out.
  size_t getLongestName() const;

  // The channel registry, in ascending id order. Channels are created on first use of an id;
  // while a session is open only the ids it lists are accepted.
  int getChannelCount() const { return static_cast<int>(channels.size()); }
  // ChannelAlreadyExistsException "Internal error occurs." when the id has a channel;
  // ChannelNotFoundException "Channel <id> does not exist or is not a TAVRO channel." when a
  // session is open that does not list the id. With a session the new channel reads its
  // settings back, and a failure there creates nothing.
  TAVROChannel& createChannel(int id);
  // The channel of the id, created when it has none yet.
  TAVROChannel& getChannel(int id);
  // ChannelNotFoundException "Internal error occurs." outside 0 .. count - 1.
  TAVROChannel& getChannelAt(int index);

  // The instrument session.
  //
  // The open session's command; IllegalContextException "No session has been opened by
  // TAVRO_openSession." without one. The operations below that need the instrument raise it
  // too.
  ICommand& getCommand();
  // Opens the session at the address (IllegalContextException naming the open session's
  // address when one is open), collects the instrument's pending errors into `pending` (the
  // replies joined, at most 257), and finds the channel ids. Opening also attaches every
  // existing channel to the session, in ascending id order; a channel whose id the session
  // does not list is refused with ChannelNotFoundException.
  //
  // Whatever step fails, no session stays: a failure after the instrument session was made
  // (draining, the module list, a refused channel, a channel's read-back) closes it and
  // detaches every channel again, as closeSession does, before the exception passes on;
  // `pending` is then not set.
  void openSession(std::string address, std::string& pending);
  // Collects the pending errors as openSession does, then closes the session and detaches the
  // channels. When collecting fails, the failure is reported but the session is closed all the
  // same, so that a session whose instrument went away can always be left.
  void closeSession(std::string& pending);
  void setTimeout(double seconds);
  // Resets the instrument, then every channel in ascending id order.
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

  // True when a channel object is in the FastIV or PG mode.
  bool isAnyChannelActive();

  // Run control over all channels, each loop in ascending id order. A failing channel step
  // ends the loop there (earlier channels keep what they did) and sends no final command.
  // Every channel downloads what changed, then "QJUPD".
  void update();
  // Every channel downloads, then every channel starts its run, then "QJBC" and "QJRP". When a
  // channel's run start or either command fails, no channel is left started: each answers as
  // one that has not run on its compiled state. A failed download leaves every run as it was.
  void execute();
  // Every active channel marks its run aborted, then "QJPP".
  void abort();
  // The largest status, elapsed and total time over the active channels, each taken on its
  // own; status 6 and times 0.0 without an active channel.
  void getStatus(int* status, double* elapsedTime, double* totalTime);
  // Polls the status until it is 0, going on while it is 1 or 2; IllegalContextException for
  // any other status. Yields the processor between polls.
  void waitUntilCompleted();

  // Removes every pattern, deletes every channel, forgets the channel ids, empties the error
  // and warning queues and resets both levels to their defaults. The session and the log file
  // stay open.
  void clear();

  // The error and warning queues, their levels and the log file (MessageQueues); the error
  // getters first move the instrument's pending errors into the queue.
  MessageQueues& getMessageQueues() { return queues; }
  void addError(const std::string& callText, const std::string& message, int code) {
    queues.addError(callText, message, code);
  }
  void addWarning(const std::string& callText, const std::string& message, int level) {
    queues.addWarning(callText, message, level);
  }
  template <class Compose>
  void addWarning(const CallText& call, int level, Compose compose) {
    queues.addWarning(call, level, compose);
  }
  int getErrorSize();
  void getError(std::string& error);
  int getErrorSummarySize();
  void getErrorSummary(std::string& summary);
  void treatWarningsAsErrors(int level) { queues.treatWarningsAsErrors(level); }
  void setWarningLevel(int level) { queues.setWarningLevel(level); }
  int getWarningLevel() const { return queues.getWarningLevel(); }
  int getWarningSummarySize() const { return queues.getWarningSummarySize(); }
  void getWarningSummary(std::string& summary) const { queues.getWarningSummary(summary); }
  void openLogFile(const std::string& name) { queues.openLogFile(name); }
  void closeLogFile() { queues.closeLogFile(); }

 private:
  // Collects the instrument's pending errors, at most 257 replies.
  void collectPendingErrors(std::string& pending);
  // Deletes the command (closing its VISA sessions), forgets that the ids are loaded and
  // detaches every channel. The ids themselves stay until the next load.
  void endSession();
  bool isChannelId(int id) const;

  std::map<std::string, Pattern, std::less<>> patterns;
  std::map<int, std::unique_ptr<TAVROChannel>> channels;
  // Where the last positional lookup landed (index -1: nowhere), so that walking a registry
  // by index, as the exports do, costs one step per entry. Forgotten when an entry is added or
  // the registries are cleared.
  template <class Map>
  struct Cursor {
    int index = -1;
    typename Map::iterator at{};
    typename Map::iterator seek(Map& map, int to);
  };
  Cursor<decltype(patterns)> patternCursor;
  Cursor<decltype(channels)> channelCursor;
  bool idsLoaded = false;
  std::vector<int> channelIds;
  std::vector<int> moduleSlots;
  std::unique_ptr<ICommand> command;
  MessageQueues& queues = tavro::getMessageQueues();
};

// The engine object, built when the library is loaded and destroyed when it is unloaded.
ORLEM& getEngine();

}  // namespace tavro
