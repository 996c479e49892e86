#include "pattern/event.h"

#include "core/argument_checks.h"
#include "pattern/saturating.h"

namespace tavro {
namespace {

const EventType measurementType{};
const EventType rangeType{};
const EventType triggerOutType{};

}  // namespace

int64_t getEventEnd(const Event& event) {
  return saturatingAdd(event.getTime(), event.getDuration());
}

MeasurementEvent::MeasurementEvent(std::string name, int64_t time, int32_t measurementPoints,
                                   int64_t measurementInterval, int64_t averagingTime,
                                   int32_t rawData)
    : Event(std::move(name), time),
      measurementPoints(measurementPoints),
      measurementInterval(measurementInterval),
      averagingTime(averagingTime),
      rawData(rawData) {}

int64_t MeasurementEvent::getDuration() const {
  // Widened before the subtraction, so that the smallest point count cannot overflow it.
  int64_t spacing =
      saturatingMultiply(static_cast<int64_t>(measurementPoints) - 1, measurementInterval);
  return saturatingAdd(spacing, averagingTime != 0 ? averagingTime : 10);
}

const EventType* MeasurementEvent::getStaticType() { return &measurementType; }
const EventType* RangeEvent::getStaticType() { return &rangeType; }
const EventType* TriggerOutEvent::getStaticType() { return &triggerOutType; }

std::unique_ptr<Event> cloneEvent(const Event& event) {
  const EventType* type = event.getType();
  if (type == MeasurementEvent::getStaticType()) {
    return std::make_unique<MeasurementEvent>(static_cast<const MeasurementEvent&>(event));
  }
  if (type == RangeEvent::getStaticType()) {
    return std::make_unique<RangeEvent>(static_cast<const RangeEvent&>(event));
  }
  if (type == TriggerOutEvent::getStaticType()) {
    return std::make_unique<TriggerOutEvent>(event.getName(), event.getTime(), event.getDuration());
  }
  return nullptr;
}

std::unique_ptr<MeasurementEvent> createMeasurementEvent(const CallText& call,
                                                         const std::string& name, double time,
                                                         int measurementPoints,
                                                         double measurementInterval,
                                                         double averagingTime, int rawData) {
  int64_t start = convertTime(call, "time", time);
  int64_t interval = convertInterval(call, "measurementInterval", measurementInterval);
  int64_t averaging = convertTime(call, "averagingTime", averagingTime);
  return std::make_unique<MeasurementEvent>(name, start, measurementPoints, interval, averaging,
                                            rawData);
}

}  // namespace tavro
