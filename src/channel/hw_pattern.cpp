#include "channel/hw_pattern.h"

#include <algorithm>
#include <map>

#include "core/argument_checks.h"
#include "core/exception.h"
#include "core/string_stream.h"
#include "pattern/event.h"
#include "pattern/pattern.h"
#include "pattern/saturating.h"

namespace tavro {
namespace {

// Module limits, in µV and ns.
constexpr int32_t kMaxVoltage = 10000000;
constexpr int64_t kMinDeltaTime = 10;
constexpr int64_t kMaxDeltaTime = ((int64_t{1} << 40) - 1) * 10;
constexpr int64_t kMaxAveragingTime = (int64_t{1} << 21) * 10;
constexpr int64_t kMinInterval = 10;
constexpr int64_t kMaxInterval = (int64_t{1} << 27) * 10;

double volts(int64_t microvolts) { return static_cast<double>(microvolts) / 1e6; }
double seconds(int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

// "<head><name> = <value> is invalid. The value must be <min> <= <name><upTo><max>.", where
// upTo is " < = " in most of these messages and " <= " in the interval's.
[[noreturn]] void throwInvalid(const std::string& head, const char* name, double value, double min,
                               double max, const char* upTo) {
  StringStream text;
  text << head << name << " = " << value << " is invalid. The value must be " << min
       << " <= " << name << upTo << max << ".";
  throw GeneralException(text.take());
}

// The measurement event's own checks, in this order: averaging time, averaging within the
// interval, interval.
void checkMeasurement(const MeasurementEvent& event, const std::string& patternName) {
  int64_t averaging = event.getAveragingTime();
  int64_t interval = event.getMeasurementInterval();
  const std::string head =
      "Measurement event \"" + event.getName() + "\" on pattern \"" + patternName + "\": ";
  if (averaging < 0 || averaging > kMaxAveragingTime) {
    throwInvalid(head, "averagingTime", seconds(averaging), seconds(0), seconds(kMaxAveragingTime),
                 " < = ");
  }
  if (averaging > interval) {
    StringStream text;
    text << head << "averagingTime = " << seconds(averaging)
         << " is greater than measurementInterval = " << seconds(interval) << ".";
    throw GeneralException(text.take());
  }
  if (interval < kMinInterval || interval > kMaxInterval) {
    throwInvalid(head, "measurementInterval", seconds(interval), seconds(kMinInterval),
                 seconds(kMaxInterval), " <= ");
  }
}

}  // namespace

void HWVector::addEvent(const Event& event, bool continuation) {
  const EventType* type = event.getType();
  if (type == MeasurementEvent::getStaticType()) {
    const auto& measurement = static_cast<const MeasurementEvent&>(event);
    int64_t averaging = measurement.getAveragingTime();
    flags &= static_cast<uint8_t>(~(kMeasureFirst | kMeasureContinued | kAveragingWithoutRaw));
    flags |= continuation ? kMeasureContinued : kMeasureFirst;
    if (measurement.getRawData() == 0 && averaging != 0) flags |= kAveragingWithoutRaw;
    // A measuring segment never carries count 0 (the mark of a segment without measurement),
    // also for an averaging time below 5 ns.
    averagingCount = averaging != 0 ? static_cast<int32_t>(std::max<int64_t>(1, averaging / 5)) : 1;
    interval = static_cast<int32_t>(measurement.getMeasurementInterval());
  } else if (type == RangeEvent::getStaticType()) {
    rangeIndex = static_cast<uint8_t>(static_cast<const RangeEvent&>(event).getRangeIndex() & 0xFF);
  } else if (type == TriggerOutEvent::getStaticType()) {
    flags |= kTriggerOut;
  }
}

HWPattern::HWPattern(const Pattern& pattern)
    : name(pattern.getName()), initialVoltage(pattern.getInitialVoltage()) {
  if (initialVoltage < -kMaxVoltage || initialVoltage > kMaxVoltage) {
    throwInvalid("Initial voltage on pattern \"" + name + "\". ", "initialVoltage",
                 volts(initialVoltage), volts(-kMaxVoltage), volts(kMaxVoltage), " < = ");
  }

  int vectorCount = pattern.getVectorSize();
  vectors.reserve(static_cast<std::size_t>(vectorCount));
  const std::string vectorHead = "Vector on pattern \"" + name + "\". ";
  for (int i = 0; i < vectorCount; ++i) {
    const Vector& vector = pattern.getVector(i);
    int64_t deltaTime = vector.getDeltaTime();
    int32_t voltage = vector.getVoltage();
    if (deltaTime < kMinDeltaTime || deltaTime > kMaxDeltaTime) {
      throwInvalid(vectorHead, "deltaTime", seconds(deltaTime), seconds(kMinDeltaTime),
                   seconds(kMaxDeltaTime), " < = ");
    }
    if (voltage < -kMaxVoltage || voltage > kMaxVoltage) {
      throwInvalid(vectorHead, "voltage", volts(voltage), volts(-kMaxVoltage), volts(kMaxVoltage),
                   " < = ");
    }
    vectors.emplace_back(deltaTime, voltage);
    vectors.back().setTime(length);
    length = saturatingAdd(length, deltaTime);
  }
  if (length != pattern.getLength()) {
    StringStream text;
    text << "Length of pattern \"" << name << "\" is inconsistent (" << seconds(length)
         << " != " << seconds(pattern.getLength()) << ").";
    throw GeneralException(text.take());
  }

  int eventCount = pattern.getEventSize();
  for (int i = 0; i < eventCount; ++i) {
    const Event& event = *pattern.getEvent(i);
    checkEvent(event);
    splitAt(event);
  }

  // Segment start times, and the pattern's end, to segment indices. The end is the last
  // segment's end and, for a pattern without segments, time 0.
  std::map<int64_t, int> indexTable;
  for (int i = 0; i < getVectorCount(); ++i) indexTable[vectors[i].getTime()] = i;
  indexTable[length] = getVectorCount();

  for (int i = 0; i < eventCount; ++i) {
    const Event& event = *pattern.getEvent(i);
    int64_t t = event.getTime();
    int64_t d = event.getDuration();
    auto start = indexTable.find(t);
    auto end = indexTable.find(t + d);
    if (start == indexTable.end() || end == indexTable.end()) continue;
    if (t == 0 && d == 0 && event.getType() == TriggerOutEvent::getStaticType()) {
      triggerAtStart = true;
    }
    for (int k = start->second; k < end->second; ++k) {
      vectors[k].addEvent(event, k != start->second);
    }
  }
}

// Runs against the checked vectors, so `length` is the pattern's length. An event that passes
// has 0 <= time, 0 <= duration and time + duration <= length, so its end fits int64.
void HWPattern::checkEvent(const Event& event) const {
  int64_t t = event.getTime();
  int64_t d = event.getDuration();
  StringStream text;
  text << "Event \"" << event.getName() << "\" cannot be set outside pattern \"" << name << "\". ";
  if (t < 0) {
    text << "time = " << seconds(t) << " is less than 0.";
  } else if (d < 0) {
    text << "duration = " << seconds(d) << " is less than 0.";
  } else if (getEventEnd(event) > length) {
    // The sum in double: t + d itself may pass the int64 range.
    text << "time = " << seconds(t) << ", duration = " << seconds(d)
         << ". time + duration = " << (static_cast<double>(t) + static_cast<double>(d)) / 1e9
         << " is greater than pattern length = " << seconds(length) << ".";
  } else if (d == 0 && t != 0) {
    text << "When time is not equal to 0, duration must be greater than 0.";
  } else {
    if (event.getType() == MeasurementEvent::getStaticType()) {
      checkMeasurement(static_cast<const MeasurementEvent&>(event), name);
    }
    return;
  }
  throw GeneralException(text.take());
}

// Makes the event's start and end segment boundaries. A boundary inside a segment cuts it in
// two; the new corner gets the voltage the ramp has there.
void HWPattern::splitAt(const Event& event) {
  int64_t t = event.getTime();
  int64_t d = event.getDuration();
  if (t == 0 && d == 0) return;
  int64_t end = t + d;
  int64_t pos = 0;  // start time of segment i
  int64_t boundary = t;
  bool startDone = false;
  std::size_t i = 0;
  while (i < vectors.size()) {
    int64_t duration = vectors[i].getDuration();
    if (pos == boundary && !startDone) {
      boundary = end;
      startDone = true;
      continue;
    }
    if (pos + duration == boundary && startDone) return;
    if (pos + duration <= boundary) {
      pos += duration;
      ++i;
      continue;
    }
    int64_t first = boundary - pos;
    int64_t second = pos + duration - boundary;
    double from = i == 0 ? initialVoltage : vectors[i - 1].getVoltage();
    double to = vectors[i].getVoltage();
    // Between two checked voltages, so the rounded value fits.
    int32_t corner =
        roundHalfAway((from * static_cast<double>(second) + to * static_cast<double>(first)) /
                      static_cast<double>(first + second));
    vectors[i].setDuration(second);
    vectors[i].setTime(boundary);
    HWVector inserted(first, corner);
    inserted.setTime(pos);
    vectors.insert(vectors.begin() + static_cast<std::ptrdiff_t>(i), inserted);
    ++i;  // the shortened segment, which now starts at the boundary
    pos += first;
    if (startDone) return;
    boundary = end;
    startDone = true;
  }
}

}  // namespace tavro
