#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "channel/channel.h"
#include "channel/channel_interfaces.h"
#include "channel/hw_pattern.h"
#include "channel/sequence.h"

namespace tavro {

// The channel of a TAVRO module, the only concrete channel.
//
// It keeps a cache of the channel's instrument settings: each is unknown until it is sent or
// read back, and a cached value is what was last sent to or read from the instrument. A
// setter sends only when the value differs from the cache (the trigger-out mode on every
// call), so a setter that repeats the cached value needs no session; a getter always asks the
// instrument. A failed command leaves the cache as it was. Whenever the channel gets a session
// command it reads every setting back.
//
// It compiles the patterns of its sequences into HWPattern form (shared by all module
// channels through the pattern's cache) and checks the channel against the module's hardware
// limits before an image is built. Run status and measured data are its other half.
class TAVROChannel : public Channel, public IUpdateCommand, public ITAVROChannel {
 public:
  // Unknown value of a cached int32 and of a cached double setting.
  static constexpr int32_t kUnknown = INT32_MIN;
  static constexpr double kUnknownDouble = -2147483648.0;

  // With a session the constructor reads every setting back; a failure there fails it.
  TAVROChannel(int32_t channelId, ICommand* command);
  ~TAVROChannel() override;

  // IPatternCompiler
  CompiledPattern* compilePattern(const Pattern& pattern) override;
  // Checks the channel against the hardware limits, in this order: the number of sequences,
  // each loop count, the total of counted segments, the force voltages for the range and
  // mode. GeneralException with the limit's message; changes nothing.
  void validate() override;
  const void* getTypeId() override;

  void queryInterface(const void* id, void** out) override;
  // Frees the measured data, forgets every cached setting, then the channel reset (which,
  // with a session, reads the settings back).
  void reset() override;

  // IChannel
  void setOperationMode(int32_t mode) override;
  void getOperationMode(int32_t* mode) override;
  void setForceVoltageRange(int32_t range) override;
  void getForceVoltageRange(int32_t* range) override;
  void setForceDelay(double seconds) override;
  void getForceDelay(double* seconds) override;
  void execute() override;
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
  // compile first when needed and need no run.
  //
  // The number of values the channel's sequences measure.
  int32_t getMeasureTimeSize();
  // Time stamps in seconds of up to *size values from value offset on; *size becomes the
  // number written. IllegalParameterException for "offset" outside the values, then for
  // "size" below 1.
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
  // How many occurrences are complete once `received` values have arrived.
  int32_t getCompletedMeasureEventCount(int32_t received);

 private:
  // A setter of one cached int32 setting: sends only when the value differs.
  template <class Send>
  void setCached(int32_t& cached, int32_t value, Send send);
  template <class Send>
  void setCached(double& cached, double value, Send send);
  // A getter of one cached setting: asks the instrument, caches the reply, hands it out.
  template <class Value>
  void getCached(Value& cached, Value* out, void (ICommand::*query)(int, Value*));
  void requireDcMode() const;
  void checkForceVoltages();
  // Forgets the measured data of a run.
  void freeMeasuredData();
  // Sizes an empty value buffer for the run about to start.
  void resetMeasuredData();
  // Moves values waiting in the instrument into the buffer: up to five exchanges of 2000,
  // ending at the first that brings none. An exchange that fails sets dataCorrupted, which
  // ends the fetch for the run, and its exception is passed on.
  void fetchMeasuredData();
  // Refuses result queries on a run that is not the current compiled state's.
  void checkDataGate();
  // One measurement-event occurrence of the series.
  struct EventOccurrence {
    std::string patternName;
    std::string eventName;
    int32_t cycle;
    int64_t loop;
    int32_t count;
    int32_t offset;
    int32_t size;
    double time;
    int32_t points;
    double interval;
    double averagingTime;
    int32_t rawData;
  };
  EventOccurrence eventOccurrence(int32_t index);
  // Refuses a value query whose values up to lastIndex have not all arrived: after a failed
  // transfer "<corruption> <limitText><limit>.", after an abort the aborted text, else "<head>
  // not ready on HW and being taken in <r> s (...)" while the value's time lies ahead of the
  // run's stopwatch and "<head> not ready on SW (...)" once it has passed.
  [[noreturn]] void refuseMissingValue(int32_t lastIndex, const char* limitText, int32_t limit,
                                       const char* head);

  bool dataCorrupted = false;
  int32_t operationMode = kUnknown;
  int32_t spMode = kUnknown;
  int32_t measureMode = kUnknown;
  int32_t measureVoltageRange = kUnknown;
  int32_t measureCurrentRange = kUnknown;
  double dcForceVoltage = kUnknownDouble;
  int32_t triggerOutMode = kUnknown;
  int32_t triggerOutPolarity = kUnknown;
  double measureDelay = kUnknownDouble;
  int32_t measureEnabled = kUnknown;
  int32_t forceVoltageRange = kUnknown;
  double forceDelay = kUnknownDouble;
  int32_t measureValueSize = 0;
  // Grows as values arrive, up to measureValueSize.
  std::vector<double> measuredValues;
  std::array<double, 2000> transferBuffer{};
  int32_t measuredSize = 0;
};

}  // namespace tavro
