#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel/channel.h"
#include "channel/channel_interfaces.h"
#include "channel/channel_settings.h"
#include "channel/hw_pattern.h"
#include "channel/measured_run.h"

namespace tavro {

// The channel of a TAVRO module, the only concrete channel. It composes three parts: the cache
// of its instrument settings over the session command (ChannelSettings), the run and its
// measured data (MeasuredRun: fetch, data gate, refusals), and the timeline of its sequences
// (Channel), on which the measurement times and events are short walks. It compiles the
// patterns of its sequences into HWPattern form (shared by all module channels through the
// pattern's cache) and checks the channel against the module's hardware limits before an
// image is built.
class TAVROChannel : public Channel, public IUpdateCommand, public ITAVROChannel {
 public:
  // Unknown value of a cached int32 and of a cached double setting.
  static constexpr int32_t kUnknown = ChannelSettings::kUnknown;
  static constexpr double kUnknownDouble = ChannelSettings::kUnknownDouble;

  // With a session the constructor reads every setting back; a failure there fails it.
  TAVROChannel(int32_t channelId, ICommand* command);
  ~TAVROChannel() override;

  // IPatternCompiler
  CompiledPattern* compilePattern(const Pattern& pattern) override;
  // Checks the channel against the hardware limits, one check each, in this order: the number
  // of sequences, each loop count, the total of counted segments, the force voltages for the
  // range and mode. GeneralException with the limit's message; changes nothing.
  void validate() override;
  const void* getTypeId() override;

  void queryInterface(const void* id, void** out) override;
  // Frees the measured data, forgets every cached setting, then the channel reset (which,
  // with a session, reads the settings back).
  void reset() override;
  // Frees the measured data (a run that did not start expects none), then the channel's part.
  void onRunNotStarted() override;

  // IChannel
  void setOperationMode(int32_t mode) override;
  void getOperationMode(int32_t* mode) override;
  void setForceVoltageRange(int32_t range) override;
  void getForceVoltageRange(int32_t* range) override;
  void setForceDelay(double seconds) override;
  void getForceDelay(double* seconds) override;
  // Sizes an empty value store for the run, then the channel's run start.
  void execute() override;
  // Carries out decideStatus for the channel's state and, when active, the instrument's status
  // word (asked after a fetch): the buffer clear and the data reset it asks for, its times and
  // its refusals.
  void getChannelStatus(int32_t* status, double* elapsedTime, double* totalTime) override;
  // FastIV (1) or PG (2); an unknown mode is not active.
  bool isActive() override;

  // IUpdateCommand: reads the settings back through the channel's own command, in the order
  // operation mode (with the "QJSP" state), measure mode, measure voltage range, measure
  // current range, trigger-out mode and polarity, measure delay, measure enabled, force
  // voltage range, force delay. The DC force voltage is never read back.
  void updateCommand(ICommand* command) override;

  // ITAVROChannel
  void setMeasureMode(int32_t mode) override;
  void getMeasureMode(int32_t* mode) override;
  void setMeasureVoltageRange(int32_t range) override;
  void getMeasureVoltageRange(int32_t* range) override;
  void setMeasureCurrentRange(int32_t range) override;
  void getMeasureCurrentRange(int32_t* range) override;
  // DC operations need the cached DC mode (0), tested first without a query:
  // IllegalContextException "Operation mode must be in the DC mode." otherwise.
  // Forces the voltage when it differs from the last one forced, then always "QJUPD <id>".
  void dcforceVoltage(double volts) override;
  // "QJUPD <id>", then the measured value.
  void dcmeasureValue(double* value) override;
  void dcmeasureAveragedValue(int32_t count, int32_t interval, double* value) override;
  void setTriggerOutMode(int32_t mode, int32_t polarity) override;
  void getTriggerOutMode(int32_t* mode, int32_t* polarity) override;
  void setMeasureDelay(double seconds) override;
  void getMeasureDelay(double* seconds) override;
  void setMeasureEnabled(int32_t enabled) override;
  void isMeasureEnabled(int32_t* enabled) override;
  void getMeasureValueSize(int32_t* measuredSize, int32_t* totalSize) override;
  void getMeasureValue(int32_t index, double* value) override;
  void getMeasureValues(int32_t offset, int32_t* size, double* values) override;
  void getCompletedMeasureEventSize(int32_t* measuredSize, int32_t* totalSize) override;
  void isMeasureEventCompleted(const char* patternName, const char* eventName, int32_t cycle,
                               int64_t loop, int32_t count, int32_t* completed, int32_t* index,
                               int32_t* offset, int32_t* size) override;

  // The compiled form of used pattern i (see Channel::getPattern).
  const HWPattern& getHWPattern(int32_t index);

  // Measured data. A run's values form one series in the order of the sequences, their loops
  // and, within a loop, the pattern's measurement events by start time. The queries below
  // compile first when needed and need no run. A count, index or offset they would hand out
  // that an int cannot carry is refused with GeneralException "Channel <id>: the <number> =
  // <value> exceeds 2147483647." (the loops of a sequence multiply the series far beyond it).
  //
  // The number of values the channel's sequences measure.
  int32_t getMeasureTimeSize();
  // Time stamps in seconds of up to *size values from value offset on, each the start of its
  // loop in seconds plus its time within the loop in seconds; *size becomes the number
  // written. IllegalParameterException for "offset" outside the values, then for "size" below
  // 1.
  void getMeasureTimes(int32_t offset, int32_t* size, double* times);
  // IllegalParameterException for "index" outside the values, or IllegalContextException
  // "There is no measure event on channel <id>." without values.
  double getMeasureTime(int32_t index);
  // The number of measurement-event occurrences over all sequences and loops.
  int32_t getMeasureEventSize();
  // Occurrence `index`: its pattern and event names (copied whole into the caller's buffers),
  // the sequence's cycle (earlier sequences of the same pattern), the loop, the event's
  // occurrence in its pattern, and the place and number of its values in the series.
  // IllegalParameterException for "index" outside the occurrences.
  void getMeasureEvent(int32_t index, char* patternName, char* eventName, int32_t* cycle,
                       double* loop, int32_t* count, int32_t* offset, int32_t* size);
  // The settings of occurrence `index` as placed on its pattern: start within the pattern,
  // interval and averaging time in seconds, points and the raw-data flag (0 or 1).
  // GeneralException "Internal error occurs." for a negative index or without occurrences.
  void getMeasureEventAttribute(int32_t index, double* time, int32_t* points, double* interval,
                                double* averagingTime, int32_t* rawData);
  // How many occurrences are complete once `received` values have arrived: all their values
  // are in (one without values shares its place with the next value, and is complete once the
  // values before it are). GeneralException "Internal error occurs." when received < 0.
  int32_t getCompletedMeasureEventCount(int32_t received);

 protected:
  void validateSequences() override;

 private:
  // Forgets the measured data and sizes an empty store for the run about to start (reading
  // the measure-enabled setting first when it is not known). A channel that takes no part in
  // runs expects no values and asks nothing, so it never fails a run start.
  void resetMeasuredData();
  // One measurement-event occurrence of the series.
  struct EventOccurrence {
    std::string patternName;
    std::string eventName;
    int32_t cycle;
    int64_t loop;
    int32_t count;
    int64_t offset;
    int32_t size;
    double time;
    int32_t points;
    double interval;
    double averagingTime;
    int32_t rawData;
  };
  EventOccurrence eventOccurrence(int32_t index);

  ChannelSettings settings;
  MeasuredRun run;
};

}  // namespace tavro
