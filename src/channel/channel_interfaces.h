#pragma once

#include <cstdint>

namespace tavro {

class ICommand;

// The views through which the rest of the library reaches a channel. A channel hands them out
// through queryInterface with the view's interfaceId(); only the address of that id counts.
// None is deleted through its interface.
//
// Setting values pass without their interface bases (operation mode 0 to 3, ranges, trigger
// modes ...); times are seconds, voltages volts.

// Settings and run control of every channel.
class IChannel {
 public:
  static const void* interfaceId();

  virtual void setOperationMode(int32_t mode) = 0;
  virtual void getOperationMode(int32_t* mode) = 0;
  virtual void setForceVoltageRange(int32_t range) = 0;
  virtual void getForceVoltageRange(int32_t* range) = 0;
  virtual void setForceDelay(double seconds) = 0;
  virtual void getForceDelay(double* seconds) = 0;
  virtual void execute() = 0;
  virtual void getChannelStatus(int32_t* status, double* elapsedTime, double* totalTime) = 0;
  virtual void abort() = 0;
  virtual void update() = 0;
  virtual bool isActive() = 0;
  virtual void connect() = 0;
  virtual void disconnect() = 0;

 protected:
  ~IChannel() = default;
};

// Told that the channel's session command was set (not null).
class IUpdateCommand {
 public:
  virtual void updateCommand(ICommand* command) = 0;

 protected:
  ~IUpdateCommand() = default;
};

// The settings and results of a TAVRO module channel.
class ITAVROChannel {
 public:
  static const void* interfaceId();

  virtual void setMeasureMode(int32_t mode) = 0;
  virtual void getMeasureMode(int32_t* mode) = 0;
  virtual void setMeasureVoltageRange(int32_t range) = 0;
  virtual void getMeasureVoltageRange(int32_t* range) = 0;
  virtual void setMeasureCurrentRange(int32_t range) = 0;
  virtual void getMeasureCurrentRange(int32_t* range) = 0;
  virtual void dcforceVoltage(double volts) = 0;
  virtual void dcmeasureValue(double* value) = 0;
  virtual void dcmeasureAveragedValue(int32_t count, int32_t interval, double* value) = 0;
  virtual void setTriggerOutMode(int32_t mode, int32_t polarity) = 0;
  virtual void getTriggerOutMode(int32_t* mode, int32_t* polarity) = 0;
  virtual void setMeasureDelay(double seconds) = 0;
  virtual void getMeasureDelay(double* seconds) = 0;
  virtual void setMeasureEnabled(int32_t enabled) = 0;
  virtual void isMeasureEnabled(int32_t* enabled) = 0;
  virtual void getMeasureValueSize(int32_t* measuredSize, int32_t* totalSize) = 0;
  virtual void getMeasureValue(int32_t index, double* value) = 0;
  virtual void getMeasureValues(int32_t offset, int32_t* size, double* values) = 0;
  virtual void getCompletedMeasureEventSize(int32_t* measuredSize, int32_t* totalSize) = 0;
  virtual void isMeasureEventCompleted(const char* patternName, const char* eventName,
                                       int32_t cycle, int64_t loop, int32_t count,
                                       int32_t* completed, int32_t* index, int32_t* offset,
                                       int32_t* size) = 0;

 protected:
  ~ITAVROChannel() = default;
};

}  // namespace tavro
