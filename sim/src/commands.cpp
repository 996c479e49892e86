// The mainframe's command language: the table of headers and the handlers that carry them out.
#include <cmath>
#include <initializer_list>

#include "mainframe.h"
#include "text.h"

namespace tavsim {

namespace {

constexpr const char* kNoError = "+0,\"No error\"\n";
// Largest waveform image accepted by "QJLV"; far above what 512 sequences and 2048 segments
// need, it only keeps a garbled byte count from allocating without end.
constexpr int32_t kMaxImageBytes = 64 * 1024 * 1024;
constexpr double kDelayLimit = 50e-9;
constexpr double kDelayGrid = 625e-12;

std::string intReply(std::initializer_list<double> values) {
  std::string reply;
  for (double value : values) {
    if (!reply.empty()) reply.push_back(',');
    appendInt(&reply, static_cast<long long>(value));
  }
  reply.push_back('\n');
  return reply;
}

std::string realReply(double value) {
  std::string reply;
  appendShortest(&reply, value);
  reply.push_back('\n');
  return reply;
}

bool inRange(double value, double minimum, double maximum) {
  return value >= minimum && value <= maximum;
}

}  // namespace

const std::vector<CommandRow>& Mainframe::commands() {
  using M = Mainframe;
  static const std::vector<CommandRow> table = {
      {"*IDN?", "", &M::identify},
      {"*TST?", "", &M::selfTest},
      {"*TST?", "i", &M::selfTest},
      {"*CAL?", "", &M::selfCalibrate},
      {"*CAL?", "i", &M::selfCalibrate},
      {"UNT?", "", &M::listModules},
      {"ERRX?", "", &M::nextError},
      {"ERRX?", "c", &M::nextError},
      {"QUIBSRV", "i", &M::accept},
      {"QJRST", "", &M::resetAll},
      {"QJIN", "", &M::initializeAll},
      {"QJIN", "c", &M::initializeOne},
      {"QJCN", "", &M::setAll, TAVSIM_SETTING_CONNECTED, 1, 1},
      {"QJCN", "c", &M::setOne, TAVSIM_SETTING_CONNECTED, 1, 1},
      {"QJCL", "", &M::setAll, TAVSIM_SETTING_CONNECTED, 0, 0},
      {"QJCL", "c", &M::setOne, TAVSIM_SETTING_CONNECTED, 0, 0},
      {"QJUPD", "", &M::update},
      {"QJUPD", "c", &M::update},
      {"QJBC", "", &M::clearMeasuredData},
      {"QJBC", "c", &M::clearMeasuredData},
      {"QJRP", "", &M::run},
      {"QJPP", "", &M::stop},
      {"QJPP", "c", &M::stop},
      {"QJST?", "", &M::status},
      {"QJST?", "c", &M::status},
      {"QJLV", "ci", &M::loadWaveform, TAVSIM_SETTING_COUNT, 0, kMaxImageBytes},
      {"QJMB?", "ci", &M::measuredData, TAVSIM_SETTING_COUNT, 1, 2000},
      {"QJOM", "ci", &M::setInt, TAVSIM_SETTING_OPERATION_MODE, 0, 2},
      {"QJOM?", "c", &M::queryInt, TAVSIM_SETTING_OPERATION_MODE},
      {"QJSP", "ci", &M::setInt, TAVSIM_SETTING_SP_MODE, 0, 1},
      {"QJSP?", "c", &M::queryInt, TAVSIM_SETTING_SP_MODE},
      {"QJVR", "ci", &M::setInt, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, 0, 4},
      {"QJVR?", "c", &M::queryInt, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE},
      {"QJMDC", "ci", &M::setInt, TAVSIM_SETTING_MEASURE_ENABLED, 0, 1},
      {"QJMDC?", "c", &M::queryInt, TAVSIM_SETTING_MEASURE_ENABLED},
      {"QJRXI", "ciii", &M::setMeasureRanges},
      {"QJRXI?", "c", &M::queryMeasureRanges},
      {"QJWT", "cir", &M::setDelay},
      {"QJWT?", "ci", &M::queryDelay},
      {"QJTGP", "cii", &M::setTriggerOut},
      {"QJTGP?", "c", &M::queryTriggerOut},
      {"QJDV", "cr", &M::setReal, TAVSIM_SETTING_DC_VOLTAGE, -10, 10},
      {"QJDV?", "c", &M::queryReal, TAVSIM_SETTING_DC_VOLTAGE},
      {"QJMS?", "cii", &M::measureDc, TAVSIM_SETTING_DC_OUTPUT, 1, 65535},
      {"QJSPM", "i", &M::setSpm},
      {"QJSPM?", "", &M::querySpm},
  };
  return table;
}

bool Mainframe::identify(const CommandRow&) {
  setReply(identity_);
  return true;
}

bool Mainframe::selfTest(const CommandRow&) {
  setReply(intReply({double(selfTestResult_)}));
  return true;
}

bool Mainframe::selfCalibrate(const CommandRow&) {
  setReply(intReply({double(selfCalibrationResult_)}));
  return true;
}

bool Mainframe::listModules(const CommandRow&) {
  setReply(modules_);
  return true;
}

// "ERRX? <channel>" answers from the same queue: entries name no channel.
bool Mainframe::nextError(const CommandRow&) {
  if (errors_.empty()) {
    setReply(kNoError);
  } else {
    setReply(std::move(errors_.front().reply));
    errors_.pop_front();
  }
  return true;
}

bool Mainframe::accept(const CommandRow&) { return true; }

bool Mainframe::resetAll(const CommandRow&) {
  resetChannels();
  return true;
}

bool Mainframe::initializeAll(const CommandRow&) {
  for (ChannelState* state : allChannels()) state->resetSettings();
  return true;
}

bool Mainframe::initializeOne(const CommandRow&) {
  argumentChannel().resetSettings();
  return true;
}

bool Mainframe::setAll(const CommandRow& row) {
  for (ChannelState* state : allChannels()) state->settings[row.setting] = row.minimum;
  return true;
}

bool Mainframe::setOne(const CommandRow& row) {
  argumentChannel().settings[row.setting] = row.minimum;
  return true;
}

// "QJUPD" puts the pending DC voltage on the output; programs and runs stay as they are.
bool Mainframe::update(const CommandRow& row) {
  for (ChannelState* state : namedChannels(row)) {
    state->settings[TAVSIM_SETTING_DC_OUTPUT] = state->settings[TAVSIM_SETTING_DC_VOLTAGE];
  }
  return true;
}

bool Mainframe::setInt(const CommandRow& row) {
  if (!inRange(intArgument(1), row.minimum, row.maximum)) return false;
  argumentChannel().settings[row.setting] = intArgument(1);
  return true;
}

bool Mainframe::queryInt(const CommandRow& row) {
  setReply(intReply({argumentChannel().settings[row.setting]}));
  return true;
}

bool Mainframe::setReal(const CommandRow& row) {
  if (!inRange(realArgument(1), row.minimum, row.maximum)) return false;
  argumentChannel().settings[row.setting] = realArgument(1);
  return true;
}

bool Mainframe::queryReal(const CommandRow& row) {
  setReply(realReply(argumentChannel().settings[row.setting]));
  return true;
}

// "QJRXI ch,mode,vrange,irange": mode 0/1 sets the measure mode and 2 keeps it; vrange 1..2 and
// irange 1..5 set the ranges and 0 keeps them.
bool Mainframe::setMeasureRanges(const CommandRow&) {
  int32_t mode = intArgument(1), voltageRange = intArgument(2), currentRange = intArgument(3);
  if (!inRange(mode, 0, 2) || !inRange(voltageRange, 0, 2) || !inRange(currentRange, 0, 5)) {
    return false;
  }
  auto& settings = argumentChannel().settings;
  if (mode != 2) settings[TAVSIM_SETTING_MEASURE_MODE] = mode;
  if (voltageRange != 0) settings[TAVSIM_SETTING_MEASURE_VOLTAGE_RANGE] = voltageRange;
  if (currentRange != 0) settings[TAVSIM_SETTING_MEASURE_CURRENT_RANGE] = currentRange;
  return true;
}

bool Mainframe::queryMeasureRanges(const CommandRow&) {
  const auto& settings = argumentChannel().settings;
  setReply(intReply({settings[TAVSIM_SETTING_MEASURE_MODE],
                     settings[TAVSIM_SETTING_MEASURE_VOLTAGE_RANGE],
                     settings[TAVSIM_SETTING_MEASURE_CURRENT_RANGE]}));
  return true;
}

// "QJWT ch,which,seconds": which 0 is the force delay, 1 the measure delay. A delay lies on the
// 625 ps grid within ±50 ns; the tolerance absorbs the decimal text it arrives in.
bool Mainframe::setDelay(const CommandRow&) {
  int32_t which = intArgument(1);
  double seconds = realArgument(2);
  double steps = seconds / kDelayGrid;
  if (!inRange(which, 0, 1) || std::fabs(seconds) > kDelayLimit * (1 + 1e-12) ||
      std::fabs(steps - std::round(steps)) > 1e-6) {
    return false;
  }
  argumentChannel()
      .settings[which == 0 ? TAVSIM_SETTING_FORCE_DELAY : TAVSIM_SETTING_MEASURE_DELAY] = seconds;
  return true;
}

bool Mainframe::queryDelay(const CommandRow&) {
  int32_t which = intArgument(1);
  if (!inRange(which, 0, 1)) return false;
  setReply(realReply(argumentChannel().settings[which == 0 ? TAVSIM_SETTING_FORCE_DELAY
                                                           : TAVSIM_SETTING_MEASURE_DELAY]));
  return true;
}

bool Mainframe::setTriggerOut(const CommandRow&) {
  int32_t mode = intArgument(1), polarity = intArgument(2);
  if (!inRange(mode, 0, 4) || !inRange(polarity, 0, 1)) return false;
  auto& settings = argumentChannel().settings;
  settings[TAVSIM_SETTING_TRIGGER_OUT_MODE] = mode;
  settings[TAVSIM_SETTING_TRIGGER_OUT_POLARITY] = polarity;
  return true;
}

bool Mainframe::queryTriggerOut(const CommandRow&) {
  const auto& settings = argumentChannel().settings;
  setReply(intReply(
      {settings[TAVSIM_SETTING_TRIGGER_OUT_MODE], settings[TAVSIM_SETTING_TRIGGER_OUT_POLARITY]}));
  return true;
}

// "QJMS? ch,count,interval": the DC value measured on the output, which is the voltage there.
bool Mainframe::measureDc(const CommandRow& row) {
  if (!inRange(intArgument(1), row.minimum, row.maximum) ||
      !inRange(intArgument(2), row.minimum, row.maximum)) {
    return false;
  }
  setReply(realReply(argumentChannel().settings[row.setting]));
  return true;
}

// "QJRP": every channel that holds a program and is in operation mode 1 or 2 (not the sp mode)
// starts its run, a running one again from its start.
bool Mainframe::run(const CommandRow&) {
  Clock::time_point now = Clock::now();
  for (ChannelState* state : allChannels()) {
    const auto& settings = state->settings;
    double mode = settings[TAVSIM_SETTING_OPERATION_MODE];
    if (state->image && (mode == 1 || mode == 2) && settings[TAVSIM_SETTING_SP_MODE] == 0) {
      startRun(*state, now);
    }
  }
  return true;
}

bool Mainframe::stop(const CommandRow& row) {
  Clock::time_point now = Clock::now();
  for (ChannelState* state : namedChannels(row)) stopRun(*state, now);
  return true;
}

bool Mainframe::clearMeasuredData(const CommandRow& row) {
  Clock::time_point now = Clock::now();
  for (ChannelState* state : namedChannels(row)) clearData(*state, now);
  return true;
}

// "QJST?" without a channel answers the status words of all channels together.
bool Mainframe::status(const CommandRow& row) {
  Clock::time_point now = Clock::now();
  int32_t word = 0;
  for (ChannelState* state : namedChannels(row)) word |= statusWord(*state, now);
  setReply(intReply({double(word)}));
  return true;
}

// "QJLV ch,count": the next count bytes received are the channel's waveform image.
bool Mainframe::loadWaveform(const CommandRow& row) {
  int32_t count = intArgument(1);
  if (!inRange(count, row.minimum, row.maximum)) return false;
  if (count == 0) {
    loadImage(intArgument(0), {}, currentLine_);
  } else {
    download_ =
        Download{std::string(currentLine_), intArgument(0), size_t(count), {}, Clock::now()};
  }
  return true;
}

// "QJMB? ch,count": a reply queued by a test comes first; otherwise up to count values from the
// channel's memory.
bool Mainframe::measuredData(const CommandRow& row) {
  if (!inRange(intArgument(1), row.minimum, row.maximum)) return false;
  ChannelState& state = argumentChannel();
  if (takeUse(&state.faults.failedTransfers)) {
    queueCommandError(-300, "Device-specific error; measured data transfer failed");
  } else if (!state.measureReplies.empty()) {
    setReply(std::move(state.measureReplies.front()));
    state.measureReplies.pop_front();
  } else {
    setReply(measuredDataReply(state, intArgument(1), Clock::now()));
  }
  return true;
}

bool Mainframe::setSpm(const CommandRow&) {
  spm_ = intArgument(0);
  return true;
}

bool Mainframe::querySpm(const CommandRow&) {
  setReply(intReply({double(spm_)}));
  return true;
}

}  // namespace tavsim
