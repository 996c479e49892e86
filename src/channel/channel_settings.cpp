#include "channel/channel_settings.h"

#include "channel/channel.h"
#include "core/exception.h"
#include "io/icommand.h"

namespace tavro {

void ChannelSettings::forget() {
  operationMode = spMode = measureMode = kUnknown;
  measureVoltageRange = measureCurrentRange = kUnknown;
  triggerOutMode = triggerOutPolarity = kUnknown;
  measureEnabled = forceVoltageRange = kUnknown;
  dcForceVoltage = measureDelay = forceDelay = kUnknownDouble;
}

void ChannelSettings::readBack() {
  int32_t value;
  int32_t polarity;
  double seconds;
  getOperationMode(&value);
  getMeasureMode(&value);
  getMeasureVoltageRange(&value);
  getMeasureCurrentRange(&value);
  getTriggerOutMode(&value, &polarity);
  getMeasureDelay(&seconds);
  isMeasureEnabled(&value);
  getForceVoltageRange(&value);
  getForceDelay(&seconds);
}

int32_t ChannelSettings::getMeasureEnabledReadingOnce() {
  if (measureEnabled == kUnknown) {
    int32_t enabled;
    isMeasureEnabled(&enabled);
  }
  return measureEnabled;
}

template <class Value, class Send>
void ChannelSettings::setCached(Value& cached, Value value, Send send) {
  if (value == cached) return;
  send(channel.getCommand(), channel.getId());
  cached = value;
}

template <class Value>
void ChannelSettings::getCached(Value& cached, Value* out, void (ICommand::*query)(int, Value*)) {
  Value value;
  (channel.getCommand().*query)(channel.getId(), &value);
  cached = value;
  *out = cached;
}

void ChannelSettings::setOperationMode(int32_t mode) {
  if (mode == operationMode) return;
  ICommand& command = channel.getCommand();
  const int32_t id = channel.getId();
  if (mode == 3) {
    command.setSpMode(id, 1);
    spMode = 1;
  } else {
    command.setOperationMode(id, mode);
    if (spMode != 0) {
      command.setSpMode(id, 0);
      spMode = 0;
    }
  }
  operationMode = mode;
}

void ChannelSettings::getOperationMode(int32_t* mode) {
  ICommand& command = channel.getCommand();
  int32_t on;
  command.getSpMode(channel.getId(), &on);
  int32_t value = 3;
  if (on != 1) command.getOperationMode(channel.getId(), &value);
  spMode = on;
  operationMode = value;
  *mode = operationMode;
}

void ChannelSettings::getForceVoltageRange(int32_t* range) {
  getCached(forceVoltageRange, range, &ICommand::getForceVoltageRange);
}

void ChannelSettings::getForceDelay(double* seconds) {
  getCached(forceDelay, seconds, &ICommand::getForceDelay);
}

void ChannelSettings::getMeasureMode(int32_t* mode) {
  getCached(measureMode, mode, &ICommand::getMeasureMode);
}

void ChannelSettings::getMeasureVoltageRange(int32_t* range) {
  getCached(measureVoltageRange, range, &ICommand::getMeasureVoltageRange);
}

void ChannelSettings::getMeasureCurrentRange(int32_t* range) {
  getCached(measureCurrentRange, range, &ICommand::getMeasureCurrentRange);
}

void ChannelSettings::getMeasureDelay(double* seconds) {
  getCached(measureDelay, seconds, &ICommand::getMeasureDelay);
}

void ChannelSettings::isMeasureEnabled(int32_t* enabled) {
  getCached(measureEnabled, enabled, &ICommand::isMeasureEnabled);
}

void ChannelSettings::setForceVoltageRange(int32_t range) {
  setCached(forceVoltageRange, range,
            [range](ICommand& c, int32_t id) { c.setForceVoltageRange(id, range); });
}

void ChannelSettings::setForceDelay(double seconds) {
  setCached(forceDelay, seconds,
            [seconds](ICommand& c, int32_t id) { c.setForceDelay(id, seconds); });
}

void ChannelSettings::setMeasureMode(int32_t mode) {
  setCached(measureMode, mode, [mode](ICommand& c, int32_t id) { c.setMeasureMode(id, mode); });
}

void ChannelSettings::setMeasureVoltageRange(int32_t range) {
  setCached(measureVoltageRange, range,
            [range](ICommand& c, int32_t id) { c.setMeasureVoltageRange(id, range); });
}

void ChannelSettings::setMeasureCurrentRange(int32_t range) {
  setCached(measureCurrentRange, range,
            [range](ICommand& c, int32_t id) { c.setMeasureCurrentRange(id, range); });
}

void ChannelSettings::setMeasureDelay(double seconds) {
  setCached(measureDelay, seconds,
            [seconds](ICommand& c, int32_t id) { c.setMeasureDelay(id, seconds); });
}

void ChannelSettings::setMeasureEnabled(int32_t enabled) {
  setCached(measureEnabled, enabled,
            [enabled](ICommand& c, int32_t id) { c.setMeasureEnabled(id, enabled); });
}

void ChannelSettings::setTriggerOutMode(int32_t mode, int32_t polarity) {
  channel.getCommand().setTriggerOutMode(channel.getId(), mode, polarity);
  triggerOutMode = mode;
  triggerOutPolarity = polarity;
}

void ChannelSettings::getTriggerOutMode(int32_t* mode, int32_t* polarity) {
  int32_t m;
  int32_t p;
  channel.getCommand().getTriggerOutMode(channel.getId(), &m, &p);
  triggerOutMode = m;
  triggerOutPolarity = p;
  *mode = triggerOutMode;
  *polarity = triggerOutPolarity;
}

void ChannelSettings::requireDcMode() const {
  if (operationMode != 0) throw IllegalContextException("Operation mode must be in the DC mode.");
}

void ChannelSettings::dcforceVoltage(double volts) {
  requireDcMode();
  setCached(dcForceVoltage, volts, [volts](ICommand& c, int32_t id) { c.forceVoltage(id, volts); });
  channel.getCommand().updateChannel(channel.getId());
}

void ChannelSettings::dcmeasureValue(double* value) {
  requireDcMode();
  ICommand& command = channel.getCommand();
  command.updateChannel(channel.getId());
  double measured;
  command.measureValue(channel.getId(), &measured);
  *value = measured;
}

void ChannelSettings::dcmeasureAveragedValue(int32_t count, int32_t interval, double* value) {
  requireDcMode();
  ICommand& command = channel.getCommand();
  command.updateChannel(channel.getId());
  double measured;
  command.measureAveragedValue(channel.getId(), count, interval, &measured);
  *value = measured;
}

}  // namespace tavro
