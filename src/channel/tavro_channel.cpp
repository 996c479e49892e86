// The module channel: construction, the settings cache, DC force and measure, the pattern
// compiler and the validation against the hardware limits.

#include "channel/tavro_channel.h"

#include <algorithm>
#include <numeric>

#include "core/exception.h"
#include "core/string_stream.h"
#include "io/icommand.h"

namespace tavro {
namespace {

constexpr int32_t kMaxSequences = 512;
constexpr int64_t kMaxLoopCount = 1099511627776;  // 2^40
constexpr int64_t kMaxCountedVectors = 2048;

// The English ordinal suffix of a position counted from 1.
const char* ordinalSuffix(int64_t k) {
  switch (k % 100) {
    case 11:
    case 12:
    case 13:
      return "th";
  }
  switch (k % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
  }
  return "th";
}

// The force voltage limits of a range in a mode, in µV.
struct ForceLimits {
  int32_t lower;
  int32_t upper;
};

ForceLimits forceLimits(int32_t range, int32_t mode) {
  const bool pg = mode == 2;
  switch (range) {
    case 1:
      return {-3000000, 3000000};
    case 2:
      return {-5000000, 5000000};
    case 3:
    case 4:
      if (pg) throw GeneralException("Invalid Force Voltage Range on PG mode.");
      return range == 3 ? ForceLimits{-10000000, 0} : ForceLimits{0, 10000000};
  }
  return pg ? ForceLimits{-5000000, 5000000} : ForceLimits{-10000000, 10000000};
}

// A force point of a pattern: point 0 is the initial voltage, point i the end of vector i.
struct ForcePoint {
  const Pattern* pattern;
  int point;
  int32_t voltage;
};

void appendWhere(StringStream& text, const ForcePoint& at) {
  if (at.point == 0) {
    text << "Initial voltage ";
  } else {
    text << "Volatge of " << at.point << ordinalSuffix(at.point) << " vector ";
  }
  text << "on pattern \"" << at.pattern->getName()
       << "\" = " << static_cast<double>(at.voltage) / 1e6 << " [V]";
}

}  // namespace

TAVROChannel::TAVROChannel(int32_t channelId, ICommand* command) : Channel(channelId, command) {
  setUpdateListener(this);
  reset();
}

TAVROChannel::~TAVROChannel() = default;

CompiledPattern* TAVROChannel::compilePattern(const Pattern& pattern) {
  return new HWPattern(pattern);
}

const void* TAVROChannel::getTypeId() {
  static const char tag = 0;
  return &tag;
}

const HWPattern& TAVROChannel::getHWPattern(int32_t index) {
  // Every module channel compiles under the same key, so the cached form is an HWPattern.
  return static_cast<const HWPattern&>(getPattern(index));
}

void TAVROChannel::queryInterface(const void* id, void** out) {
  if (id && id == ITAVROChannel::interfaceId()) {
    *out = static_cast<ITAVROChannel*>(this);
  } else if (id && id == IChannel::interfaceId()) {
    *out = static_cast<IChannel*>(this);
  } else {
    throw NoInterfaceException("Function not supported.");
  }
}

void TAVROChannel::freeMeasuredData() {
  measuredValues = std::vector<double>();
  measureValueSize = 0;
  measuredSize = 0;
  dataCorrupted = false;
}

void TAVROChannel::reset() {
  freeMeasuredData();
  operationMode = spMode = measureMode = kUnknown;
  measureVoltageRange = measureCurrentRange = kUnknown;
  triggerOutMode = triggerOutPolarity = kUnknown;
  measureEnabled = forceVoltageRange = kUnknown;
  dcForceVoltage = measureDelay = forceDelay = kUnknownDouble;
  Channel::reset();
}

void TAVROChannel::updateCommand(ICommand*) {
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

bool TAVROChannel::isActive() { return operationMode == 1 || operationMode == 2; }

template <class Send>
void TAVROChannel::setCached(int32_t& cached, int32_t value, Send send) {
  if (value == cached) return;
  send(getCommand(), getId());
  cached = value;
}

template <class Send>
void TAVROChannel::setCached(double& cached, double value, Send send) {
  if (value == cached) return;
  send(getCommand(), getId());
  cached = value;
}

void TAVROChannel::setOperationMode(int32_t mode) {
  if (mode == operationMode) return;
  ICommand& command = getCommand();
  if (mode == 3) {
    command.setSpMode(getId(), 1);
    spMode = 1;
  } else {
    command.setOperationMode(getId(), mode);
    if (spMode != 0) {
      command.setSpMode(getId(), 0);
      spMode = 0;
    }
  }
  operationMode = mode;
}

void TAVROChannel::getOperationMode(int32_t* mode) {
  ICommand& command = getCommand();
  int32_t on;
  command.getSpMode(getId(), &on);
  int32_t value = 3;
  if (on != 1) command.getOperationMode(getId(), &value);
  spMode = on;
  operationMode = value;
  *mode = operationMode;
}

template <class Value>
void TAVROChannel::getCached(Value& cached, Value* out, void (ICommand::*query)(int, Value*)) {
  Value value;
  (getCommand().*query)(getId(), &value);
  cached = value;
  *out = cached;
}

void TAVROChannel::getForceVoltageRange(int32_t* range) {
  getCached(forceVoltageRange, range, &ICommand::getForceVoltageRange);
}

void TAVROChannel::getForceDelay(double* seconds) {
  getCached(forceDelay, seconds, &ICommand::getForceDelay);
}

void TAVROChannel::getMeasureMode(int32_t* mode) {
  getCached(measureMode, mode, &ICommand::getMeasureMode);
}

void TAVROChannel::getMeasureVoltageRange(int32_t* range) {
  getCached(measureVoltageRange, range, &ICommand::getMeasureVoltageRange);
}

void TAVROChannel::getMeasureCurrentRange(int32_t* range) {
  getCached(measureCurrentRange, range, &ICommand::getMeasureCurrentRange);
}

void TAVROChannel::getMeasureDelay(double* seconds) {
  getCached(measureDelay, seconds, &ICommand::getMeasureDelay);
}

void TAVROChannel::isMeasureEnabled(int32_t* enabled) {
  getCached(measureEnabled, enabled, &ICommand::isMeasureEnabled);
}

void TAVROChannel::setForceVoltageRange(int32_t range) {
  setCached(forceVoltageRange, range,
            [range](ICommand& c, int32_t id) { c.setForceVoltageRange(id, range); });
}

void TAVROChannel::setForceDelay(double seconds) {
  setCached(forceDelay, seconds,
            [seconds](ICommand& c, int32_t id) { c.setForceDelay(id, seconds); });
}

void TAVROChannel::setMeasureMode(int32_t mode) {
  setCached(measureMode, mode, [mode](ICommand& c, int32_t id) { c.setMeasureMode(id, mode); });
}

void TAVROChannel::setMeasureVoltageRange(int32_t range) {
  setCached(measureVoltageRange, range,
            [range](ICommand& c, int32_t id) { c.setMeasureVoltageRange(id, range); });
}

void TAVROChannel::setMeasureCurrentRange(int32_t range) {
  setCached(measureCurrentRange, range,
            [range](ICommand& c, int32_t id) { c.setMeasureCurrentRange(id, range); });
}

void TAVROChannel::setMeasureDelay(double seconds) {
  setCached(measureDelay, seconds,
            [seconds](ICommand& c, int32_t id) { c.setMeasureDelay(id, seconds); });
}

void TAVROChannel::setMeasureEnabled(int32_t enabled) {
  setCached(measureEnabled, enabled,
            [enabled](ICommand& c, int32_t id) { c.setMeasureEnabled(id, enabled); });
}

void TAVROChannel::setTriggerOutMode(int32_t mode, int32_t polarity) {
  getCommand().setTriggerOutMode(getId(), mode, polarity);
  triggerOutMode = mode;
  triggerOutPolarity = polarity;
}

void TAVROChannel::getTriggerOutMode(int32_t* mode, int32_t* polarity) {
  int32_t m;
  int32_t p;
  getCommand().getTriggerOutMode(getId(), &m, &p);
  triggerOutMode = m;
  triggerOutPolarity = p;
  *mode = triggerOutMode;
  *polarity = triggerOutPolarity;
}

void TAVROChannel::requireDcMode() const {
  if (operationMode != 0) throw IllegalContextException("Operation mode must be in the DC mode.");
}

void TAVROChannel::dcforceVoltage(double volts) {
  requireDcMode();
  setCached(dcForceVoltage, volts, [volts](ICommand& c, int32_t id) { c.forceVoltage(id, volts); });
  getCommand().updateChannel(getId());
}

void TAVROChannel::dcmeasureValue(double* value) {
  requireDcMode();
  ICommand& command = getCommand();
  command.updateChannel(getId());
  double measured;
  command.measureValue(getId(), &measured);
  *value = measured;
}

void TAVROChannel::dcmeasureAveragedValue(int32_t count, int32_t interval, double* value) {
  requireDcMode();
  ICommand& command = getCommand();
  command.updateChannel(getId());
  double measured;
  command.measureAveragedValue(getId(), count, interval, &measured);
  *value = measured;
}

void TAVROChannel::validate() {
  const int32_t sequenceCount = getSequenceCount();
  if ((isActive() && sequenceCount == 0) || sequenceCount > kMaxSequences) {
    StringStream text;
    text << "Channel " << getId() << ": The number of sequences = " << sequenceCount
         << " is invalid. The value must be 1 <= the number of sequences <= 512.";
    throw GeneralException(text.take());
  }
  for (int32_t k = 0; k < sequenceCount; ++k) {
    int64_t loops = getSequence(k).getLoopCount();
    if (loops < 1 || loops > kMaxLoopCount) {
      StringStream text;
      text << k + 1 << ordinalSuffix(k + 1) << " sequence of channel " << getId()
           << ": loopCount = " << loops
           << " is invalid. The value must be 1 <= loopCount < = 1099511627776.";
      throw GeneralException(text.take());
    }
  }

  const int32_t patternCount = getPatternCount();
  std::vector<int64_t> counted(patternCount);
  int64_t total = 0;
  for (int32_t j = 0; j < patternCount; ++j) {
    counted[j] = static_cast<int64_t>(getHWPattern(j).getVectorCount()) + 1;
    total += counted[j];
  }
  if (total < 1 || total > kMaxCountedVectors) {
    StringStream text;
    text << "Channel " << getId() << ": The number of total vectors (" << patternCount
         << " patterns in " << sequenceCount << " sequences) = " << total
         << " is invalid. The value must be 1 <= the number of total vectors <= 2048.";
    // The largest patterns first; of equal ones, the one used later.
    std::vector<int32_t> order(patternCount);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return counted[a] != counted[b] ? counted[a] > counted[b] : a > b;
    });
    order.resize(std::min<std::size_t>(order.size(), 5));
    for (int32_t j : order) {
      std::vector<int32_t> usedIn;
      for (int32_t k = 0; k < sequenceCount; ++k) {
        if (getSequence(k).getPatternIndex() == j) usedIn.push_back(k);
      }
      text << "Pattern \"" << getSourcePattern(j).getName() << "\" used in ";
      if (usedIn.size() == 1) {
        text << " sequence " << usedIn.front();
      } else {
        text << static_cast<int64_t>(usedIn.size()) << " sequences (";
        for (std::size_t i = 0; i < usedIn.size() && i < 4; ++i) {
          text << (i ? ", " : "") << usedIn[i];
        }
        if (usedIn.size() > 4) text << ", ...";
        text << ")";
      }
      text << " contains " << counted[j] << (counted[j] == 1 ? " vector. " : " vectors. ");
    }
    throw GeneralException(text.take());
  }
  checkForceVoltages();
}

void TAVROChannel::checkForceVoltages() {
  if (getPatternCount() == 0) return;
  ForcePoint lowest{nullptr, 0, 0};
  ForcePoint highest{nullptr, 0, 0};
  for (int32_t j = 0; j < getPatternCount(); ++j) {
    const Pattern& pattern = getSourcePattern(j);
    for (int point = 0; point <= pattern.getVectorSize(); ++point) {
      int32_t v =
          point == 0 ? pattern.getInitialVoltage() : pattern.getVector(point - 1).getVoltage();
      if (!lowest.pattern || v < lowest.voltage) lowest = {&pattern, point, v};
      if (!highest.pattern || v > highest.voltage) highest = {&pattern, point, v};
    }
  }
  const ForceLimits limits = forceLimits(forceVoltageRange, operationMode);
  if (lowest.voltage < limits.lower) {
    StringStream text;
    appendWhere(text, lowest);
    text << " is lower than the lower limit = " << static_cast<double>(limits.lower) / 1e6
         << " [V].";
    throw GeneralException(text.take());
  }
  if (highest.voltage > limits.upper) {
    StringStream text;
    appendWhere(text, highest);
    text << " is greater than the upper limit = " << static_cast<double>(limits.upper) / 1e6
         << " [V].";
    throw GeneralException(text.take());
  }
}

}  // namespace tavro
