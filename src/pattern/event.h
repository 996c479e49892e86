#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/call_text.h"

namespace tavro {

// The identity of an event kind. Each kind owns one static EventType object; its address is the
// kind's tag, compared for equality only (Event::getType against Kind::getStaticType()).
class EventType {
 public:
  constexpr EventType() = default;
  EventType(const EventType&) = delete;
  EventType& operator=(const EventType&) = delete;
};

// Something placed on a pattern at a start time (ns from the pattern's start). Names are given
// by the caller and need not be unique. Times and durations are nanoseconds.
class Event {
 public:
  Event(std::string name, int64_t time) : name(std::move(name)), time(time) {}
  virtual ~Event() = default;

  // How long the event lasts, in ns. May be negative for a measurement event of fewer than one
  // point; a pattern refuses such an event.
  virtual int64_t getDuration() const = 0;
  // The tag of the object's own kind.
  virtual const EventType* getType() const = 0;

  std::string getName() const { return name; }
  int64_t getTime() const { return time; }
  // Only for an event that no pattern holds yet.
  void setTime(int64_t value) { time = value; }

 protected:
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;

 private:
  std::string name;
  int64_t time;
};

// The end of an event: its time plus its duration, saturated at the int64 range, so that an
// event too long for any pattern compares as ending after every pattern.
int64_t getEventEnd(const Event& event);

// A series of measurementPoints points, one every measurementInterval ns. Each point averages
// over averagingTime ns (0: a single sample). With rawData 1 and a non-zero averaging time,
// every 5 ns sample of each window is delivered as a value of its own.
class MeasurementEvent : public Event {
 public:
  MeasurementEvent(std::string name, int64_t time, int32_t measurementPoints,
                   int64_t measurementInterval, int64_t averagingTime, int32_t rawData);

  // (measurementPoints - 1) * measurementInterval + averagingTime, or + 10 when the averaging
  // time is 0; saturated at the int64 range.
  int64_t getDuration() const override;
  const EventType* getType() const override { return getStaticType(); }
  static const EventType* getStaticType();

  int32_t getMeasurementPoints() const { return measurementPoints; }
  int64_t getMeasurementInterval() const { return measurementInterval; }
  int64_t getAveragingTime() const { return averagingTime; }
  int32_t getRawData() const { return rawData; }

 private:
  int32_t measurementPoints;
  int64_t measurementInterval;
  int64_t averagingTime;
  int32_t rawData;
};

// Switches the current-measurement range to rangeIndex (1 to 5). Lasts 10 ns.
class RangeEvent : public Event {
 public:
  RangeEvent(std::string name, int64_t time, int32_t rangeIndex)
      : Event(std::move(name), time), rangeIndex(rangeIndex) {}

  int64_t getDuration() const override { return 10; }
  const EventType* getType() const override { return getStaticType(); }
  static const EventType* getStaticType();

  int32_t getRangeIndex() const { return rangeIndex; }

 private:
  int32_t rangeIndex;
};

// Drives the trigger output for `duration` ns. Duration 0 at time 0 is legal.
class TriggerOutEvent : public Event {
 public:
  TriggerOutEvent(std::string name, int64_t time, int64_t duration)
      : Event(std::move(name), time), duration(duration) {}

  int64_t getDuration() const override { return duration; }
  const EventType* getType() const override { return getStaticType(); }
  static const EventType* getStaticType();

 private:
  int64_t duration;
};

// A copy of the event with the same kind and fields, owned by the caller; null for an event of
// a kind other than the three above.
std::unique_ptr<Event> cloneEvent(const Event& event);

// A measurement event from interface values in seconds. Converts, in this order, time
// ("time", 10 ns grid, at least 0), measurementInterval ("measurementInterval", at least 10 ns)
// and averagingTime ("averagingTime", at least 0); rounding warnings name `call`. A conversion
// that fails raises its IllegalParameterException and nothing is built. measurementPoints and
// rawData (0 or 1) are taken as they are.
std::unique_ptr<MeasurementEvent> createMeasurementEvent(const CallText& call,
                                                         const std::string& name, double time,
                                                         int measurementPoints,
                                                         double measurementInterval,
                                                         double averagingTime, int rawData);

}  // namespace tavro
