#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/icommand.h"
#include "io/iio.h"

namespace tavro {

// The instrument's commands over an owned IIO.
//
// The constructor checks the mainframe's identity ("*IDN?"): a reply that does not begin with
// "Tolvexa Technologies,H9020M," is refused with IOException "The identity of <address>,
// <reply>, is different from Tolvexa Technologies,H9020M,0,revision.". A Command that fails
// to construct has deleted its IIO, so no VISA session stays open.
class Command : public ICommand {
 public:
  // frontEnd: the session was opened through the "TerraBench:" front end, whose instrument
  // errors are not read.
  Command(std::unique_ptr<IIO> io, bool frontEnd);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  const char* getAddress() override;
  void setTimeout(double seconds) override;
  void reset() override;
  void doSelfTest(int* result, std::string* detail) override;
  void doSelfCalibration(int* result, std::string* detail) override;
  void getModules(LongReply& reply) override;
  void getChannelError(int channel, ErrorReply& reply) override;
  void getError(ErrorReply& reply) override;
  void setOperationMode(int channel, int mode) override;
  void getOperationMode(int channel, int* mode) override;
  void setSpMode(int channel, int on) override;
  void getSpMode(int channel, int* on) override;
  void setForceVoltageRange(int channel, int range) override;
  void getForceVoltageRange(int channel, int* range) override;
  void setMeasureMode(int channel, int mode) override;
  void getMeasureMode(int channel, int* mode) override;
  void setMeasureCurrentRange(int channel, int range) override;
  void getMeasureCurrentRange(int channel, int* range) override;
  void setMeasureVoltageRange(int channel, int range) override;
  void getMeasureVoltageRange(int channel, int* range) override;
  void setForceDelay(int channel, double seconds) override;
  void getForceDelay(int channel, double* seconds) override;
  void setMeasureDelay(int channel, double seconds) override;
  void getMeasureDelay(int channel, double* seconds) override;
  void setMeasureEnabled(int channel, int enabled) override;
  void isMeasureEnabled(int channel, int* enabled) override;
  void setTriggerOutMode(int channel, int mode, int polarity) override;
  void getTriggerOutMode(int channel, int* mode, int* polarity) override;
  void connect(int channel) override;
  void connectAll() override;
  void disconnect(int channel) override;
  void disconnectAll() override;
  void initializeChannel(int channel) override;
  void initializeAll() override;
  void updateChannel(int channel) override;
  void update() override;
  void clearBufferChannel(int channel) override;
  void clearBuffer() override;
  void loadWaveform(int channel, int byteCount, const void* data) override;
  void run() override;
  void abortChannel(int channel) override;
  void abort() override;
  void getChannelStatus(int channel, int* status) override;
  void getStatus(int* status) override;
  void getMeasureData(int channel, int* count, double* values) override;
  void forceVoltage(int channel, double volts) override;
  void getForceVoltage(int channel, double* volts) override;
  void measureValue(int channel, double* value) override;
  void measureAveragedValue(int channel, int count, int interval, double* value) override;
  void setSpm(int value) override;
  void getSpm(int* value) override;

 private:
  void checkIdentity();
  // Lock, body (the command and its reply), wait until ready, unlock.
  template <class Body>
  void exchange(Body body);
  // Polls the status byte until the ready bit is set, within the IIO's timeout. Failures of
  // the wait arrive as CommandException.
  void waitUntilReady();
  template <class Send>
  void readError(ErrorReply& reply, Send send);
  void selfExchange(const char* command, int* result, std::string* detail);
  void readMeasureRanges(int channel, int* mode, int* voltageRange, int* currentRange);

  std::unique_ptr<IIO> io;
  // The bytes of the last measured-data reply, kept so that each block reuses the memory.
  std::vector<unsigned char> measureReply;
  bool frontEnd;
};

// Opens the instrument session at the address and checks its identity. An address longer than
// "TerraBench:" that begins with it opens the rest of it through the front end; the prefix is
// removed from `address`. Failures of the open or of the identity check pass on.
std::unique_ptr<ICommand> createCommand(std::string& address);

// The values of a measured-value reply: a 4-byte header whose first byte has both top bits
// (0xC0) clear, then big-endian IEEE 754 single-precision values. Stores each whole value in
// the received bytes, at most `count`, and returns how many; 0 for a short reply or a header
// with either top bit set.
int decodeMeasureReply(const unsigned char* bytes, std::size_t received, int count, double* values);

}  // namespace tavro
