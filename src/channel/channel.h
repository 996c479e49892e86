#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channel/channel_interfaces.h"
#include "channel/sequence.h"
#include "channel/timeline.h"
#include "core/stopwatch.h"
#include "pattern/pattern.h"

namespace tavro {

class ICommand;

// What every channel keeps: its sequences of patterns, the distinct patterns they use, the
// compiled index of force points over all sequences and loops, the run flags, a stopwatch and
// the session's command (not owned; null without a session).
//
// Channel time runs over the sequences in order, each played loopCount times; between two
// neighbouring sequences the waveform holds the earlier sequence's end voltage for 50 ns, which
// adds one force point there (none after the last sequence). The compiled Timeline is that
// layout; every query seeks its place on it and walks from there, never expanding the loops.
//
// Times are ns inside, seconds at the query operations that say so; voltages volts.
class Channel : public IPatternCompiler, public IChannel, public IPatternModifiedListener {
 public:
  Channel(int32_t channelId, ICommand* command);
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Compiles the index and the derived tables; the module channel adds its own.
  virtual void compile();
  virtual ~Channel();
  // The channel's view for the id (IChannel::interfaceId, ITAVROChannel::interfaceId) into
  // *out; NoInterfaceException "Function not supported." for any other id.
  virtual void queryInterface(const void* id, void** out) = 0;
  // Clears the compiled state and the run flags, then sets the current command again, so that
  // a channel with a session reads its settings back. Sequences and patterns stay.
  virtual void reset();
  // For an active channel: compiles when needed and, unless the current image was sent
  // already, builds and validates the image and sends it ("QJLV"). The image is built before
  // the session is looked up, so validation errors come before the missing session.
  virtual void download();
  // For an active channel: marks the run aborted and stops the stopwatch.
  virtual void onAbort();
  // The run that execute prepared did not start (a channel's run start or the run command
  // failed): the channel is left as one that has not run on its compiled state, not started,
  // not aborted, end time 0 and the stopwatch at rest, so its status and results cannot report
  // a run the instrument never made.
  virtual void onRunNotStarted();

  // IChannel: the run operations every channel shares.
  // Active: started, not aborted, end time = the last force point, stopwatch restarted.
  void execute() override;
  // Active: download; then, active or not, "QJUPD <id>".
  void update() override;
  // onAbort, then "QJPP <id>", active or not; without a session neither happens.
  void abort() override;
  void connect() override;
  void disconnect() override;

  // IPatternModifiedListener: a used pattern changed, so the compiled state is stale.
  void patternModified(std::intptr_t argument) override;

  int32_t getId() const { return channelId; }
  int32_t getModuleSlot() const { return moduleSlot; }
  int32_t getModuleChannel() const { return moduleChannel; }
  // The session command; IllegalContextException "A session has not opened yet." without one.
  ICommand& getCommand();
  ICommand* getCommandOrNull() const { return command; }
  // Stores the command; a command that is not null is told to the update listener.
  void setCommand(ICommand* command);
  void setUpdateListener(IUpdateCommand* listener) { updateListener = listener; }
  // The address the session opened, or "PnH9020M" without a session.
  const char* getAddress() const;
  IStopwatch& getStopwatch() { return *stopwatch; }
  bool isStarted() const { return started; }
  bool isAborted() const { return aborted; }

  // Appends a sequence (any loop count; validation checks it) and listens to the pattern.
  void addSequence(Pattern& pattern, int64_t loopCount);
  int32_t getSequenceCount() const { return static_cast<int32_t>(sequences.size()); }
  // SequenceNotFoundException "Internal error occurs." outside 0 .. count - 1.
  const Sequence& getSequence(int32_t index) const;
  int32_t getPatternCount() const { return static_cast<int32_t>(patterns.size()); }
  // The used pattern i itself; PatternNotFoundException "Internal error occurs." outside the
  // list.
  Pattern& getSourcePattern(int32_t index) const;
  // The compiled form of used pattern i (built by this channel's compiler through the
  // pattern's cache, whose errors pass through); PatternNotFoundException "Internal error
  // occurs." outside the list.
  CompiledPattern& getPattern(int32_t index);

  // False when not compiled or when a used pattern's measurement-event table went stale (which
  // it records).
  bool isCompiled();

  // The layout of the sequences in time, compiled first when needed. It stays valid until the
  // sequences or a used pattern change.
  const Timeline& getTimeline();

  // Force points over the whole channel (each query compiles first when needed).
  int64_t getForceValueSize();
  int64_t getForceTimeSize() { return getForceValueSize(); }
  // Up to *size points from point offset on, in seconds / volts; *size becomes the number
  // written. IllegalParameterException for "offset" outside 0 .. size - 1 (64-bit bounds),
  // then for "size" below 1.
  void getForceTimes(int64_t offset, int32_t* size, double* times);
  void getForceValues(int64_t offset, int32_t* size, double* values);
  // One point. IllegalParameterException for "index" outside the points, or
  // IllegalContextException "There is no sequence on channel <id>." without points.
  double getForceTime(int64_t index);
  double getForceValue(int64_t index);
  // The time of the last force point in ns, truncated toward zero.
  int64_t getTotalTime();
  // The voltage at a channel time in ns. IllegalParameterException for "time" (seconds)
  // outside 0 .. getTotalTime, or IllegalContextException without points.
  double getInterpolatedForceValue(int64_t time);

 protected:
  double getEndTime() const { return endTime; }
  // The hardware limits that need nothing compiled (the module channel's sequence count and
  // loop counts); download runs them before it lays out the sequences.
  virtual void validateSequences() {}

 private:
  // Writes up to *size entries of the walk from point offset on, entry(i, cursor) each.
  template <class Entry>
  void walkForcePoints(int64_t offset, int32_t* size, Entry entry);
  void refuseWithoutPoints(const char* name, int64_t index);
  // The first part of a compile: the used patterns' measurement-event tables (whose errors
  // pass through), then a new compiled state without image or run.
  void beginCompile();
  // One point of the force-point walk `walk`, with the index refusals of a single query.
  double forcePoint(int64_t index, void (Channel::*walk)(int64_t, int32_t*, double*));
  // No run on the current compiled state: not started, not aborted, end time 0.
  void forgetRun();

  int32_t channelId;
  int32_t moduleSlot;
  int32_t moduleChannel;
  std::map<std::string, int32_t> patternIndexByName;
  Timeline timeline;
  int64_t forceValueSize = 0;
  bool compiled = false;
  bool downloaded = false;
  bool started = false;
  bool aborted = false;
  double endTime = 0.0;
  ICommand* command;
  std::unique_ptr<Stopwatch> stopwatch;
  IUpdateCommand* updateListener = nullptr;
  std::vector<Pattern*> patterns;
  std::vector<Sequence> sequences;
};

}  // namespace tavro
