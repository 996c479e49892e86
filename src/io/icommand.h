#pragma once

#include <string>

#include "io/reply_format.h"

namespace tavro {

// The instrument's command language, one operation per command. Each operation is one
// exchange that holds the instrument's exclusive lock from before its command is sent until
// the instrument is ready again.
//
// Channels are channel ids (slot * 100 + 1 or 2); times are seconds and voltages volts.
// Failures: IOException (-5) from VISA and from the status waits before a command or reply;
// CommandException (-6) with the instrument's messages when it reports queued errors, and
// with the IOException's text when the final wait for the ready bit fails.
class ICommand {
 public:
  virtual ~ICommand() = default;

  // The resource name actually opened; no I/O.
  virtual const char* getAddress() = 0;
  // The bound of the status waits, in seconds; no I/O.
  virtual void setTimeout(double seconds) = 0;
  // "QJRST".
  virtual void reset() = 0;
  // "*TST? 0" / "*CAL? 0" with a wait bound of at least 600 s. *result receives the
  // instrument's result; an instrument error or a timeout in the final wait for the ready bit
  // goes to *detail instead of failing the call (*detail is untouched otherwise).
  virtual void doSelfTest(int* result, std::string* detail) = 0;
  virtual void doSelfCalibration(int* result, std::string* detail) = 0;
  // "UNT?": the module list into reply.
  virtual void getModules(LongReply& reply) = 0;
  // "ERRX? <channel>" / "ERRX?": the next instrument error into reply; an empty text when none
  // is queued (a reply beginning "+0,") and, with the "TerraBench:" front end, always, without
  // sending anything.
  virtual void getChannelError(int channel, ErrorReply& reply) = 0;
  virtual void getError(ErrorReply& reply) = 0;
  virtual void setOperationMode(int channel, int mode) = 0;
  virtual void getOperationMode(int channel, int* mode) = 0;
  virtual void setSpMode(int channel, int on) = 0;
  virtual void getSpMode(int channel, int* on) = 0;
  virtual void setForceVoltageRange(int channel, int range) = 0;
  virtual void getForceVoltageRange(int channel, int* range) = 0;
  virtual void setMeasureMode(int channel, int mode) = 0;
  virtual void getMeasureMode(int channel, int* mode) = 0;
  virtual void setMeasureCurrentRange(int channel, int range) = 0;
  virtual void getMeasureCurrentRange(int channel, int* range) = 0;
  virtual void setMeasureVoltageRange(int channel, int range) = 0;
  virtual void getMeasureVoltageRange(int channel, int* range) = 0;
  virtual void setForceDelay(int channel, double seconds) = 0;
  virtual void getForceDelay(int channel, double* seconds) = 0;
  virtual void setMeasureDelay(int channel, double seconds) = 0;
  virtual void getMeasureDelay(int channel, double* seconds) = 0;
  virtual void setMeasureEnabled(int channel, int enabled) = 0;
  virtual void isMeasureEnabled(int channel, int* enabled) = 0;
  virtual void setTriggerOutMode(int channel, int mode, int polarity) = 0;
  virtual void getTriggerOutMode(int channel, int* mode, int* polarity) = 0;
  virtual void connect(int channel) = 0;
  virtual void connectAll() = 0;
  virtual void disconnect(int channel) = 0;
  virtual void disconnectAll() = 0;
  virtual void initializeChannel(int channel) = 0;
  virtual void initializeAll() = 0;
  virtual void updateChannel(int channel) = 0;
  virtual void update() = 0;
  virtual void clearBufferChannel(int channel) = 0;
  virtual void clearBuffer() = 0;
  // "QJLV <channel>,<byteCount>", then the byteCount bytes of data in one binary write.
  virtual void loadWaveform(int channel, int byteCount, const void* data) = 0;
  virtual void run() = 0;
  virtual void abortChannel(int channel) = 0;
  virtual void abort() = 0;
  virtual void getChannelStatus(int channel, int* status) = 0;
  virtual void getStatus(int* status) = 0;
  // "QJMB? <channel>,<count>": up to *count measured values into values (room for *count);
  // *count becomes the number stored, 0 when the reply carries none.
  virtual void getMeasureData(int channel, int* count, double* values) = 0;
  virtual void forceVoltage(int channel, double volts) = 0;
  virtual void getForceVoltage(int channel, double* volts) = 0;
  virtual void measureValue(int channel, double* value) = 0;
  virtual void measureAveragedValue(int channel, int count, int interval, double* value) = 0;
  virtual void setSpm(int value) = 0;
  virtual void getSpm(int* value) = 0;
};

}  // namespace tavro
