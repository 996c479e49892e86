// The instrument side of the simulator: an H9020M mainframe with its modules, seen through its
// message interface (command text and binary bytes in, one reply at a time out, a status byte).
#ifndef TAVSIM_MAINFRAME_H
#define TAVSIM_MAINFRAME_H

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_schedule.h"
#include "tavsim.h"
#include "waveform_image.h"

namespace tavsim {

using Clock = std::chrono::steady_clock;

inline constexpr uint16_t kReadyBit = 0x10;
inline constexpr uint16_t kErrorBit = 0x20;

// Takes one use of a count of uses (TAVSIM_ALWAYS: without end); false when none is left.
inline bool takeUse(int32_t* uses) {
  if (*uses == 0) return false;
  if (*uses > 0) --*uses;
  return true;
}

// A waveform image the mainframe accepted, as it arrived and as decoded.
struct ChannelImage {
  std::string bytes;
  WaveformProgram program;
};

// A run of a channel's program, from "QJRP" on. Its clock runs at the mainframe's time scale
// from clockBaseNs at `since`, and stands still once the run is stopped.
struct Run {
  RunSchedule schedule;  // of the program and measure setting at "QJRP"
  int64_t clockBaseNs;
  Clock::time_point since;
  bool stopped;   // by "QJPP"
  int64_t taken;  // values read from the memory or cleared, in series order
};

// The measured-data faults of one channel (tavsim.h); tavsim_clearFaults ends them.
struct MeasureFaults {
  int32_t failedTransfers = 0;  // "QJMB?" exchanges still to fail
  uint8_t headerBits = 0;
  int32_t flaggedReplies = 0;  // "QJMB?" replies still to carry headerBits
  int32_t extraValues = 0;
  bool leftoverData = false;
  bool endlessRun = false;
};

// What one TAVRO channel holds.
struct ChannelState {
  ChannelState();
  void resetSettings();

  std::array<double, TAVSIM_SETTING_COUNT> settings;
  std::optional<ChannelImage> image;       // the last "QJLV" download that was whole and valid
  std::optional<Run> run;                  // the last run started
  std::deque<std::string> measureReplies;  // replies queued by a test for "QJMB?"
  TavsimValueModel valueModel = TAVSIM_VALUE_VOLTAGE;
  MeasureFaults faults;
};

class Mainframe;

// One row of the command table: a header, its parameters and what carries it out.
struct CommandRow {
  const char* header;      // as sent, with '?' for a query
  const char* parameters;  // a letter per argument: 'c' channel id, 'i' integer, 'r' real
  // false: an argument is out of range (the dispatcher queues -222).
  bool (Mainframe::*run)(const CommandRow& row);
  // For the handlers that several commands share: the setting and its accepted range.
  TavsimSetting setting = TAVSIM_SETTING_COUNT;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

// An error-queue entry as "ERRX?" answers it: "<code>,\"<text>\"\n", the code with its sign
// and quotes in the text doubled.
std::string formatErrorEntry(int32_t code, std::string_view text);

class Mainframe {
 public:
  Mainframe();

  // ---- Configuration
  void setIdentity(std::string reply) { identity_ = std::move(reply); }
  void setModules(std::string reply);
  void setSelfTestResult(int32_t result) { selfTestResult_ = result; }
  void setSelfCalibrationResult(int32_t result) { selfCalibrationResult_ = result; }
  void setErrorBitPolicy(TavsimErrorBitPolicy policy) { errorBitPolicy_ = policy; }
  void setDownloadTimeout(double seconds) { downloadTimeout_ = seconds; }
  // false (and nothing changes) for a scale that is negative or not finite. Running clocks go on
  // from where they stand at the new rate.
  bool setTimeScale(double scale);

  // ---- Error queue
  void queueError(std::string reply, bool announce);
  void armError(std::string prefix, std::string reply, bool announce);
  int32_t errorCount() const { return static_cast<int32_t>(errors_.size()); }

  // ---- Faults
  void setBusy(TavsimBusyStart start, std::string prefix, int32_t polls, double seconds);
  void replaceReply(std::string prefix, std::optional<std::string> reply, int32_t times);
  void clearFaults();

  // ---- Channels
  bool isChannel(int32_t id) const;
  // The channel's state, created with the defaults on first use; nullptr for no TAVRO channel.
  ChannelState* channel(int32_t id);

  // ---- The message interface
  // Command text, or the binary bytes that "QJLV" announced; a line feed ends a command line.
  void receive(std::string_view bytes);
  // One read of the status byte, as the controller polls it: it counts for busy times.
  uint16_t readStatusByte();
  // The status byte as it is now, without counting a read.
  uint16_t statusByte();
  bool hasReply() const { return reply_.has_value(); }
  // The part of the pending reply not read yet (empty without a reply).
  std::string_view unreadReply() const;
  // Marks `count` more bytes of the reply as read; a reply read to its end is gone.
  void consumeReply(size_t count);

 private:
  struct ErrorEntry {
    std::string reply;
    bool announce;
  };
  struct ArmedError {
    std::string prefix;
    ErrorEntry entry;
  };
  struct BusyRule {
    TavsimBusyStart start;
    std::string prefix;
    int32_t polls;
    double seconds;
  };
  struct Replacement {
    std::string prefix;
    std::optional<std::string> reply;
    int32_t times;
  };
  struct Download {
    std::string command;
    int32_t channel;
    size_t remaining;
    std::string bytes;
    Clock::time_point started;
  };

  // The command table (commands.cpp): every header the mainframe understands.
  static const std::vector<CommandRow>& commands();

  void processLine(std::string_view line);
  void execute(std::string_view line);
  // Queues the announced entry "<code>,\"<text>; <line>\"".
  void queueLineError(int32_t code, std::string_view text, std::string_view line);
  // Queues an announced error about the command line being carried out.
  void queueCommandError(int32_t code, std::string_view text) {
    queueLineError(code, text, currentLine_);
  }
  // Makes `bytes`, announced by the command line `command`, the channel's image, or queues the
  // error that refuses them, leaving the channel's image as it was.
  void loadImage(int32_t channelId, std::string bytes, std::string_view command);
  // Every channel of the TAVRO modules, slot by slot.
  std::vector<ChannelState*> allChannels();
  // The channel that the command being carried out names, or every channel when it names none.
  std::vector<ChannelState*> namedChannels(const CommandRow& row);
  void applyBusyRules(TavsimBusyStart start, std::string_view line);
  void startBusy(int32_t polls, double seconds);
  bool busy(Clock::time_point now) const;
  void expireDownload(Clock::time_point now);
  void setReply(std::string text) { reply_ = std::move(text); }
  void resetChannels();

  // The run model (runs.cpp).
  int64_t runClock(const Run& run, Clock::time_point now) const;
  bool running(const ChannelState& state, Clock::time_point now) const;
  // Values the channel's run has put in the memory so far, read or not.
  int64_t producedCount(const ChannelState& state, Clock::time_point now) const;
  int32_t statusWord(const ChannelState& state, Clock::time_point now) const;
  void startRun(ChannelState& state, Clock::time_point now);
  void stopRun(ChannelState& state, Clock::time_point now);
  void clearData(ChannelState& state, Clock::time_point now);
  std::string measuredDataReply(ChannelState& state, int32_t count, Clock::time_point now);
  float measuredValue(const ChannelState& state, int64_t index) const;

  // Argument access for the handlers while a command is carried out.
  int32_t intArgument(size_t index) const { return static_cast<int32_t>(arguments_[index]); }
  double realArgument(size_t index) const { return arguments_[index]; }
  ChannelState& argumentChannel() { return *channel(intArgument(0)); }

  // Handlers of the command table (commands.cpp).
  bool identify(const CommandRow&);
  bool selfTest(const CommandRow&);
  bool selfCalibrate(const CommandRow&);
  bool listModules(const CommandRow&);
  bool nextError(const CommandRow&);
  bool accept(const CommandRow&);
  bool resetAll(const CommandRow&);
  bool initializeAll(const CommandRow&);
  bool initializeOne(const CommandRow&);
  bool setAll(const CommandRow&);
  bool setOne(const CommandRow&);
  bool update(const CommandRow&);
  bool setInt(const CommandRow&);
  bool queryInt(const CommandRow&);
  bool setReal(const CommandRow&);
  bool queryReal(const CommandRow&);
  bool setMeasureRanges(const CommandRow&);
  bool queryMeasureRanges(const CommandRow&);
  bool setDelay(const CommandRow&);
  bool queryDelay(const CommandRow&);
  bool setTriggerOut(const CommandRow&);
  bool queryTriggerOut(const CommandRow&);
  bool measureDc(const CommandRow&);
  bool run(const CommandRow&);
  bool stop(const CommandRow&);
  bool clearMeasuredData(const CommandRow&);
  bool status(const CommandRow&);
  bool loadWaveform(const CommandRow&);
  bool measuredData(const CommandRow&);
  bool setSpm(const CommandRow&);
  bool querySpm(const CommandRow&);

  // Configuration
  std::string identity_;
  std::string modules_;
  std::vector<int32_t> moduleSlots_;  // slots holding a TAVRO module
  int32_t selfTestResult_ = 0;
  int32_t selfCalibrationResult_ = 0;
  TavsimErrorBitPolicy errorBitPolicy_ = TAVSIM_ERROR_BIT_PER_ENTRY;
  double downloadTimeout_ = 0.5;
  double timeScale_ = 1.0;

  // State
  std::map<int32_t, ChannelState> channels_;
  int32_t spm_ = 0;
  std::deque<ErrorEntry> errors_;
  std::string lineBuffer_;
  std::optional<Download> download_;
  std::optional<std::string> reply_;
  size_t replyPosition_ = 0;
  std::string replyCommand_;      // the command line the pending reply answers
  std::string_view currentLine_;  // the command line being carried out
  std::array<double, 4> arguments_{};

  // Faults
  std::vector<ArmedError> armedErrors_;
  std::vector<BusyRule> busyRules_;
  std::vector<Replacement> replacements_;
  int32_t busyPolls_ = 0;  // TAVSIM_FOREVER: never ready
  Clock::time_point busyUntil_{};
};

}  // namespace tavsim

#endif  // TAVSIM_MAINFRAME_H
