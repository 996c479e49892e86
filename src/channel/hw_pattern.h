#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pattern/pattern_interfaces.h"

namespace tavro {

class Event;
class Pattern;

// One segment of a compiled pattern: a linear ramp of `duration` ns from the previous
// segment's end voltage (the pattern's initial voltage for the first segment) to `voltage` µV,
// starting `time` ns after the pattern's start, with the attributes of the events that cover
// it.
class HWVector {
 public:
  // flags bits.
  static constexpr uint8_t kMeasureFirst = 0x01;         // first segment of a measurement event
  static constexpr uint8_t kMeasureContinued = 0x02;     // a later segment of the same event
  static constexpr uint8_t kAveragingWithoutRaw = 0x04;  // averages, no raw data
  static constexpr uint8_t kTriggerOut = 0x80;           // a trigger-out event covers it

  // Every other field 0.
  HWVector(int64_t duration, int32_t voltage) : duration(duration), voltage(voltage) {}
  HWVector(const HWVector&) = default;
  HWVector& operator=(const HWVector&) = default;
  virtual ~HWVector() = default;

  int64_t getDuration() const { return duration; }
  int32_t getVoltage() const { return voltage; }
  uint8_t getRangeIndex() const { return rangeIndex; }
  uint8_t getFlags() const { return flags; }
  // Averaging time in units of 5 ns; 0 when no measurement event covers the segment.
  int32_t getAveragingCount() const { return averagingCount; }
  // Measurement interval in ns; 0 when no measurement event covers the segment.
  int32_t getInterval() const { return interval; }
  int64_t getTime() const { return time; }
  void setDuration(int64_t value) { duration = value; }
  void setTime(int64_t value) { time = value; }

  // Marks the segment with the attributes of an event that covers it; `continuation` tells a
  // measurement event's later segments from its first. Kinds other than measurement, range and
  // trigger-out leave it unchanged. The event must have passed HWPattern's checks, which keep
  // the averaging count and the interval inside 32 bits.
  void addEvent(const Event& event, bool continuation);

 private:
  int64_t duration;
  int32_t voltage;
  uint8_t rangeIndex = 0;
  uint8_t flags = 0;
  int32_t averagingCount = 0;
  int32_t interval = 0;
  int64_t time = 0;
};

// The compiled hardware form of one pattern: its vectors checked against the module's limits
// and cut at every event boundary, each segment carrying the attributes of the events that
// cover it. Built once from a pattern and immutable afterwards; a pattern's compiled-form cache
// owns it and deletes it when the pattern changes.
class HWPattern : public CompiledPattern {
 public:
  // Checks the pattern and compiles it. GeneralException with the message of the first check
  // that fails: initial voltage (-10 V to 10 V); vector by vector its deltaTime (10 ns to
  // (2^40 - 1) * 10 ns), then its voltage (-10 V to 10 V); the sum of the deltaTimes against the
  // pattern's length; event by event its time (>= 0), duration (>= 0), end (inside the pattern),
  // a non-zero duration away from time 0, and for a measurement event its averaging time
  // (0 to 2^21 * 10 ns), that it does not exceed the interval, and the interval (10 ns to
  // 2^27 * 10 ns).
  explicit HWPattern(const Pattern& pattern);
  ~HWPattern() override = default;

  std::string getName() const { return name; }
  // µV.
  int32_t getInitialVoltage() const { return initialVoltage; }
  // A trigger-out event of duration 0 stands at time 0.
  bool isTriggerAtStart() const { return triggerAtStart; }
  int getVectorCount() const { return static_cast<int>(vectors.size()); }
  // Segment i in time order; 0 <= i < getVectorCount().
  const HWVector& getVector(int i) const { return vectors[i]; }

 private:
  // The checks of one event against the checked vectors.
  void checkEvent(const Event& event) const;
  // Makes every event's start and end segment boundaries. Returns for event i, at 2i and
  // 2i + 1, the index of the segment that starts at its start and at its end (the segment
  // count for the pattern's end).
  std::vector<int> splitAtEvents(const Pattern& pattern);

  std::string name;
  int32_t initialVoltage;
  bool triggerAtStart = false;
  std::vector<HWVector> vectors;
  int64_t length = 0;
};

}  // namespace tavro
