// An ICommand that records every call and answers the read-backs from its fields, for the
// tests of the channels above the instrument's command set.
#ifndef TAVRO_TESTS_CHANNEL_FAKE_COMMAND_H
#define TAVRO_TESTS_CHANNEL_FAKE_COMMAND_H

#include <algorithm>
#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "io/icommand.h"

namespace tavro {

class FakeCommand : public ICommand {
 public:
  // Each call as its operation's name and its arguments, "setForceVoltageRange 101,2" (doubles
  // in the stream's default form, 1e-06); the read-backs name the channel only.
  std::vector<std::string> calls;
  // The operation that fails: it is recorded, then throws CommandException "fake failure".
  std::string failing;
  // The bytes of the last loadWaveform.
  std::vector<uint8_t> waveform;

  // What the read-backs answer.
  int spMode = 0;
  int operationMode = 1;
  int forceVoltageRange = 0;
  int measureMode = 0;
  int measureVoltageRange = 1;
  int measureCurrentRange = 1;
  int triggerOutMode = 0;
  int triggerOutPolarity = 0;
  int measureEnabled = 0;
  double forceDelay = 0.0;
  double measureDelay = 0.0;
  double measuredValue = 0.25;
  // The instrument status words that getChannelStatus answers in turn; the last one stays.
  std::deque<int> statusWords{0};
  // The blocks of measured values that getMeasureData hands out in turn, each cut to the count
  // asked for; without a block it hands out nothing.
  std::deque<std::vector<double>> measureBlocks;

  // The calls recorded since the last take.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  const char* getAddress() override { return "FAKE::INSTR"; }
  void setTimeout(double seconds) override { call("setTimeout", seconds); }
  void reset() override { call("reset"); }
  void doSelfTest(int* result, std::string*) override {
    call("doSelfTest");
    *result = 0;
  }
  void doSelfCalibration(int* result, std::string*) override {
    call("doSelfCalibration");
    *result = 0;
  }
  void getModules(LongReply& reply) override {
    call("getModules");
    reply.text[0] = '\0';
  }
  void getChannelError(int channel, ErrorReply& reply) override {
    call("getChannelError", channel);
    reply.text[0] = '\0';
  }
  void getError(ErrorReply& reply) override {
    call("getError");
    reply.text[0] = '\0';
  }
  void setOperationMode(int channel, int mode) override { call("setOperationMode", channel, mode); }
  void getOperationMode(int channel, int* mode) override {
    answer("getOperationMode", channel, mode, operationMode);
  }
  void setSpMode(int channel, int on) override { call("setSpMode", channel, on); }
  void getSpMode(int channel, int* on) override { answer("getSpMode", channel, on, spMode); }
  void setForceVoltageRange(int channel, int range) override {
    call("setForceVoltageRange", channel, range);
  }
  void getForceVoltageRange(int channel, int* range) override {
    answer("getForceVoltageRange", channel, range, forceVoltageRange);
  }
  void setMeasureMode(int channel, int mode) override { call("setMeasureMode", channel, mode); }
  void getMeasureMode(int channel, int* mode) override {
    answer("getMeasureMode", channel, mode, measureMode);
  }
  void setMeasureCurrentRange(int channel, int range) override {
    call("setMeasureCurrentRange", channel, range);
  }
  void getMeasureCurrentRange(int channel, int* range) override {
    answer("getMeasureCurrentRange", channel, range, measureCurrentRange);
  }
  void setMeasureVoltageRange(int channel, int range) override {
    call("setMeasureVoltageRange", channel, range);
  }
  void getMeasureVoltageRange(int channel, int* range) override {
    answer("getMeasureVoltageRange", channel, range, measureVoltageRange);
  }
  void setForceDelay(int channel, double seconds) override {
    call("setForceDelay", channel, seconds);
  }
  void getForceDelay(int channel, double* seconds) override {
    answer("getForceDelay", channel, seconds, forceDelay);
  }
  void setMeasureDelay(int channel, double seconds) override {
    call("setMeasureDelay", channel, seconds);
  }
  void getMeasureDelay(int channel, double* seconds) override {
    answer("getMeasureDelay", channel, seconds, measureDelay);
  }
  void setMeasureEnabled(int channel, int enabled) override {
    call("setMeasureEnabled", channel, enabled);
  }
  void isMeasureEnabled(int channel, int* enabled) override {
    answer("isMeasureEnabled", channel, enabled, measureEnabled);
  }
  void setTriggerOutMode(int channel, int mode, int polarity) override {
    call("setTriggerOutMode", channel, mode, polarity);
  }
  void getTriggerOutMode(int channel, int* mode, int* polarity) override {
    call("getTriggerOutMode", channel);
    *mode = triggerOutMode;
    *polarity = triggerOutPolarity;
  }
  void connect(int channel) override { call("connect", channel); }
  void connectAll() override { call("connectAll"); }
  void disconnect(int channel) override { call("disconnect", channel); }
  void disconnectAll() override { call("disconnectAll"); }
  void initializeChannel(int channel) override { call("initializeChannel", channel); }
  void initializeAll() override { call("initializeAll"); }
  void updateChannel(int channel) override { call("updateChannel", channel); }
  void update() override { call("update"); }
  void clearBufferChannel(int channel) override { call("clearBufferChannel", channel); }
  void clearBuffer() override { call("clearBuffer"); }
  void loadWaveform(int channel, int byteCount, const void* data) override {
    call("loadWaveform", channel, byteCount);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    waveform.assign(bytes, bytes + byteCount);
  }
  void run() override { call("run"); }
  void abortChannel(int channel) override { call("abortChannel", channel); }
  void abort() override { call("abort"); }
  void getChannelStatus(int channel, int* status) override {
    answer("getChannelStatus", channel, status, statusWords.front());
    if (statusWords.size() > 1) statusWords.pop_front();
  }
  void getStatus(int* status) override {
    call("getStatus");
    *status = 0;
  }
  void getMeasureData(int channel, int* count, double* values) override {
    call("getMeasureData", channel, *count);
    if (measureBlocks.empty()) {
      *count = 0;
      return;
    }
    const std::vector<double>& block = measureBlocks.front();
    *count = std::min(*count, static_cast<int>(block.size()));
    std::copy(block.begin(), block.begin() + *count, values);
    measureBlocks.pop_front();
  }
  void forceVoltage(int channel, double volts) override { call("forceVoltage", channel, volts); }
  void getForceVoltage(int channel, double* volts) override {
    answer("getForceVoltage", channel, volts, 0.0);
  }
  void measureValue(int channel, double* value) override {
    answer("measureValue", channel, value, measuredValue);
  }
  void measureAveragedValue(int channel, int count, int interval, double* value) override {
    call("measureAveragedValue", channel, count, interval);
    *value = measuredValue;
  }
  void setSpm(int value) override { call("setSpm", value); }
  void getSpm(int* value) override {
    call("getSpm");
    *value = 0;
  }

 private:
  template <class... Arguments>
  void call(const char* name, const Arguments&... arguments) {
    std::ostringstream text;
    text << name;
    [[maybe_unused]] int written = 0;
    ((text << (written++ ? "," : " ") << arguments), ...);
    calls.push_back(text.str());
    if (failing == name) throw CommandException("fake failure");
  }

  template <class Value>
  void answer(const char* name, int channel, Value* out, Value value) {
    call(name, channel);
    *out = value;
  }
};

}  // namespace tavro

#endif  // TAVRO_TESTS_CHANNEL_FAKE_COMMAND_H
