#include "channel/hw_pattern.h"

#include <algorithm>
#include <cstdint>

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
  const auto head = [&] {
    return "Measurement event \"" + event.getName() + "\" on pattern \"" + patternName + "\": ";
  };
  if (averaging < 0 || averaging > kMaxAveragingTime) {
    throwInvalid(head(), "averagingTime", seconds(averaging), seconds(0),
                 seconds(kMaxAveragingTime), " < = ");
  }
  if (averaging > interval) {
    StringStream text;
    text << head() << "averagingTime = " << seconds(averaging)
         << " is greater than measurementInterval = " << seconds(interval) << ".";
    throw GeneralException(text.take());
  }
  if (interval < kMinInterval || interval > kMaxInterval) {
    throwInvalid(head(), "measurementInterval", seconds(interval), seconds(kMinInterval),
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

  const int eventCount = pattern.getEventSize();
  for (int i = 0; i < eventCount; ++i) checkEvent(*pattern.getEvent(i));
  const std::vector<int> boundaries = splitAtEvents(pattern);

  for (int i = 0; i < eventCount; ++i) {
    const Event& event = *pattern.getEvent(i);
    if (event.getTime() == 0 && event.getDuration() == 0 &&
        event.getType() == TriggerOutEvent::getStaticType()) {
      triggerAtStart = true;
    }
    const int start = boundaries[2 * i];
    const int end = boundaries[2 * i + 1];
    for (int k = start; k < end; ++k) vectors[k].addEvent(event, k != start);
  }
}

// Runs against the checked vectors, so `length` is the pattern's length. An event that passes
// has 0 <= time, 0 <= duration and time + duration <= length, so its end fits int64.
void HWPattern::checkEvent(const Event& event) const {
  int64_t t = event.getTime();
  int64_t d = event.getDuration();
  // The message is composed only for an event that fails: a pattern may hold many.
  StringStream reason;
  if (t < 0) {
    reason << "time = " << seconds(t) << " is less than 0.";
  } else if (d < 0) {
    reason << "duration = " << seconds(d) << " is less than 0.";
  } else if (getEventEnd(event) > length) {
    // The sum in double: t + d itself may pass the int64 range.
    reason << "time = " << seconds(t) << ", duration = " << seconds(d)
           << ". time + duration = " << (static_cast<double>(t) + static_cast<double>(d)) / 1e9
           << " is greater than pattern length = " << seconds(length) << ".";
  } else if (d == 0 && t != 0) {
    reason << "When time is not equal to 0, duration must be greater than 0.";
  } else {
    if (event.getType() == MeasurementEvent::getStaticType()) {
      checkMeasurement(static_cast<const MeasurementEvent&>(event), name);
    }
    return;
  }
  StringStream text;
  text << "Event \"" << event.getName() << "\" cannot be set outside pattern \"" << name << "\". "
       << reason.str();
  throw GeneralException(text.take());
}

// The events are taken one by one in the pattern's order, and each makes its start and then
// its end a segment boundary: a boundary inside a segment cuts it in two, and the new corner
// gets the voltage the ramp has there, rounded to whole µV. A later cut inside the pieces of
// an earlier one ramps from that earlier corner as rounded, so the corners depend on the order
// of the cuts and not only on their times. That order is kept without walking the segments per
// cut: when a cut is made, its ramp runs between the nearest boundaries on either side made
// before it (earlier cuts, or the ends of the segment it lies in). The boundaries are sorted
// once; one pass over each segment's cuts in time order, with a stack of the cuts made before
// the current one, finds both, and the corners are then computed in the order the cuts were
// made.
std::vector<int> HWPattern::splitAtEvents(const Pattern& pattern) {
  struct Point {
    int64_t time;
    int32_t voltage;
  };
  // Point 0 is the start with the initial voltage, point j + 1 the end of segment j. Then the
  // requested boundaries, event i's start at firstRequest + 2i and its end after it; a
  // request that cuts a segment gets its voltage below.
  const std::size_t requestCount = 2 * static_cast<std::size_t>(pattern.getEventSize());
  std::vector<Point> points;
  points.reserve(vectors.size() + 1 + requestCount);
  points.push_back({0, initialVoltage});
  for (const HWVector& vector : vectors) {
    points.push_back({vector.getTime() + vector.getDuration(), vector.getVoltage()});
  }
  const std::size_t firstRequest = points.size();
  struct Request {
    int64_t time;
    std::size_t point;
    bool operator<(const Request& other) const {
      return time != other.time ? time < other.time : point < other.point;
    }
  };
  std::vector<Request> byTime;
  byTime.reserve(requestCount);
  for (int i = 0; i < pattern.getEventSize(); ++i) {
    const Event& event = *pattern.getEvent(i);
    for (int64_t time : {event.getTime(), event.getTime() + event.getDuration()}) {
      byTime.push_back({time, points.size()});
      points.push_back({time, 0});
    }
  }
  std::sort(byTime.begin(), byTime.end());

  // For each cut, the points it was made between; for each new segment in time order, the
  // point at its end; for each request, the new segment that starts there (the segment count
  // at the pattern's end).
  constexpr std::size_t kNoCut = SIZE_MAX;
  std::vector<std::size_t> before(points.size(), kNoCut);
  std::vector<std::size_t> after(points.size(), kNoCut);
  std::vector<std::size_t> ends;
  ends.reserve(vectors.size() + requestCount);
  std::vector<int> boundaries(requestCount);
  std::vector<std::size_t> madeBefore;
  auto request = byTime.begin();
  for (std::size_t j = 0; j < vectors.size(); ++j) {
    int64_t boundary = points[j].time;
    const int64_t end = points[j + 1].time;
    madeBefore.clear();
    for (; request != byTime.end() && request->time < end; ++request) {
      // Only the first request at a time that is no boundary yet cuts.
      if (request->time > boundary) {
        const std::size_t cut = request->point;
        while (!madeBefore.empty() && madeBefore.back() > cut) {
          after[madeBefore.back()] = cut;
          madeBefore.pop_back();
        }
        before[cut] = madeBefore.empty() ? j : madeBefore.back();
        madeBefore.push_back(cut);
        ends.push_back(cut);
        boundary = request->time;
      }
      boundaries[request->point - firstRequest] = static_cast<int>(ends.size());
    }
    for (std::size_t cut : madeBefore) after[cut] = j + 1;
    ends.push_back(j + 1);
  }
  for (; request != byTime.end(); ++request) {
    boundaries[request->point - firstRequest] = static_cast<int>(ends.size());
  }

  for (std::size_t cut = firstRequest; cut < points.size(); ++cut) {
    if (before[cut] == kNoCut) continue;
    const Point& from = points[before[cut]];
    const Point& to = points[after[cut]];
    const int64_t first = points[cut].time - from.time;
    const int64_t second = to.time - points[cut].time;
    // Between two checked voltages, so the rounded value fits.
    points[cut].voltage =
        roundHalfAway((static_cast<double>(from.voltage) * static_cast<double>(second) +
                       static_cast<double>(to.voltage) * static_cast<double>(first)) /
                      static_cast<double>(first + second));
  }

  std::vector<HWVector> segments;
  segments.reserve(ends.size());
  int64_t time = 0;
  for (std::size_t end : ends) {
    segments.emplace_back(points[end].time - time, points[end].voltage);
    segments.back().setTime(time);
    time = points[end].time;
  }
  vectors = std::move(segments);
  return boundaries;
}

}  // namespace tavro
