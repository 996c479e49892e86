#pragma once

#include <climits>
#include <cstdint>

namespace tavro {

class Channel;
class ICommand;

// The cache of one channel's instrument settings over the session command.
//
// Each setting is unknown until it is sent or read back, and a cached value is what was last
// sent to or read from the instrument. A setter sends only when the value differs from the
// cache (the trigger-out mode on every call), so a setter that repeats the cached value needs
// no session; a getter always asks the instrument. A failed command leaves the cache as it was.
// Settings are stored without their interface bases.
class ChannelSettings {
 public:
  // Unknown value of a cached int32 and of a cached double setting.
  static constexpr int32_t kUnknown = INT32_MIN;
  static constexpr double kUnknownDouble = -2147483648.0;

  // The channel gives the session command (looked up only when something is sent) and its id.
  explicit ChannelSettings(Channel& channel) : channel(channel) {}

  // Every setting unknown again.
  void forget();
  // Reads every setting back, in the order operation mode (with the "QJSP" state), measure
  // mode, measure voltage range, measure current range, trigger-out mode and polarity, measure
  // delay, measure enabled, force voltage range, force delay. The DC force voltage is never
  // read back.
  void readBack();

  // FastIV (1) or PG (2); an unknown mode is not active.
  bool isActive() const { return operationMode == 1 || operationMode == 2; }
  int32_t getCachedOperationMode() const { return operationMode; }
  int32_t getCachedForceVoltageRange() const { return forceVoltageRange; }
  // The measure-enabled setting, read from the instrument first when it is not known.
  int32_t getMeasureEnabledReadingOnce();

  // Mode 3 is the instrument's "QJSP" switch; any other mode is "QJOM", and leaving mode 3
  // (or an unknown switch) turns the switch off.
  void setOperationMode(int32_t mode);
  // 3 while the "QJSP" switch is on (without asking "QJOM?"), else the "QJOM?" answer.
  void getOperationMode(int32_t* mode);
  void setForceVoltageRange(int32_t range);
  void getForceVoltageRange(int32_t* range);
  void setForceDelay(double seconds);
  void getForceDelay(double* seconds);
  void setMeasureMode(int32_t mode);
  void getMeasureMode(int32_t* mode);
  void setMeasureVoltageRange(int32_t range);
  void getMeasureVoltageRange(int32_t* range);
  void setMeasureCurrentRange(int32_t range);
  void getMeasureCurrentRange(int32_t* range);
  void setTriggerOutMode(int32_t mode, int32_t polarity);
  void getTriggerOutMode(int32_t* mode, int32_t* polarity);
  void setMeasureDelay(double seconds);
  void getMeasureDelay(double* seconds);
  void setMeasureEnabled(int32_t enabled);
  void isMeasureEnabled(int32_t* enabled);

  // DC operations need the cached DC mode (0), tested first without a query:
  // IllegalContextException "Operation mode must be in the DC mode." otherwise.
  // Forces the voltage when it differs from the last one forced, then always "QJUPD <id>".
  void dcforceVoltage(double volts);
  // "QJUPD <id>", then the measured value.
  void dcmeasureValue(double* value);
  void dcmeasureAveragedValue(int32_t count, int32_t interval, double* value);

 private:
  // A setter of one cached setting: sends only when the value differs.
  template <class Value, class Send>
  void setCached(Value& cached, Value value, Send send);
  // A getter of one cached setting: asks the instrument, caches the reply, hands it out.
  template <class Value>
  void getCached(Value& cached, Value* out, void (ICommand::*query)(int, Value*));
  void requireDcMode() const;

  Channel& channel;
  int32_t operationMode = kUnknown;
  // The instrument's "QJSP" switch of the channel: 1 while the channel is in mode 3.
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
};

}  // namespace tavro
