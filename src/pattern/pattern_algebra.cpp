#include "pattern/pattern_algebra.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "core/argument_checks.h"
#include "core/call_text.h"
#include "core/exception.h"

namespace tavro {
namespace {

constexpr int kJoinInTime = 9000;
constexpr int kAddVoltages = 9001;

// The largest time and the largest voltage the interface can express, in seconds and volts.
constexpr double kMaxSeconds = 9223372036.854776;
constexpr double kMaxVolts = 2147.483647;

double seconds(int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }
double volts(int32_t microvolts) { return static_cast<double>(microvolts) / 1e6; }

void checkHasVectors(const Pattern& source) {
  if (source.getVectorSize() != 0) return;
  StringStream text;
  text << "The number of vectots on pattern \"" << source.getName() << "\" = 0.";
  throw IllegalContextException(text.take());
}

// Sums of voltages are formed in µV without a converter; a sum the interface could not
// express is refused like a converted voltage out of range.
int32_t addVoltages(int32_t a, int32_t b) {
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > INT32_MAX || sum < -INT32_MAX) {
    throw IllegalParameterException("voltage", static_cast<double>(sum) / 1e6, -kMaxVolts,
                                    kMaxVolts);
  }
  return static_cast<int32_t>(sum);
}

int32_t interpolatedMicrovolts(const Pattern& pattern, int64_t time) {
  return roundHalfAway(pattern.getInterpolatedForceValue(time) * 1e6);
}

// Only the three known kinds can be copied; nothing else is ever placed on a pattern.
std::unique_ptr<Event> copyEvent(const Event& event) {
  std::unique_ptr<Event> copy = cloneEvent(event);
  if (!copy) throw GeneralException("Internal error occurs.");
  return copy;
}

// Hands every event of the source, as a copy moved later by shift, to the result.
void copyEventsShifted(const Pattern& source, int64_t shift, Pattern& result,
                       StringStream* messages) {
  for (int i = 0; i < source.getEventSize(); ++i) {
    std::unique_ptr<Event> copy = copyEvent(*source.getEvent(i));
    int64_t time;
    if (__builtin_add_overflow(copy->getTime(), shift, &time)) {
      double wanted = seconds(copy->getTime()) + seconds(shift);
      throw IllegalParameterException("time", wanted, 0.0, kMaxSeconds);
    }
    copy->setTime(time);
    result.setEvent(std::move(copy), messages);
  }
}

void addVoltagesOf(const Pattern& p1, const Pattern& p2, Pattern& result) {
  const bool firstIsLonger = p1.getLength() >= p2.getLength();
  const Pattern& longer = firstIsLonger ? p1 : p2;
  const Pattern& shorter = firstIsLonger ? p2 : p1;
  int32_t last = shorter.getInitialVoltage();
  int i = 0;
  int j = 0;
  // Every end time lies after the result's current end, so each setVector appends a vector.
  while (i < longer.getVectorSize()) {
    const Vector& l = longer.getVector(i);
    if (j >= shorter.getVectorSize()) {
      result.setVector(l.getTime(), addVoltages(last, l.getVoltage()));
      ++i;
      continue;
    }
    const Vector& s = shorter.getVector(j);
    last = s.getVoltage();
    if (l.getTime() == s.getTime()) {
      result.setVector(l.getTime(), addVoltages(l.getVoltage(), s.getVoltage()));
      ++i;
      ++j;
    } else if (l.getTime() > s.getTime()) {
      int32_t held = interpolatedMicrovolts(longer, s.getTime());
      result.setVector(s.getTime(), addVoltages(s.getVoltage(), held));
      ++j;
    } else {
      int32_t held = interpolatedMicrovolts(shorter, l.getTime());
      result.setVector(l.getTime(), addVoltages(l.getVoltage(), held));
      ++i;
    }
  }
}

// Start of a mirrored source event in ns: the source's length less the event's end. An end
// beyond the int64 range lies after the source anyway; the start is then negative and only
// its approximate value is needed, for the converter's message.
double mirroredStart(const Event& event, int64_t length) {
  int64_t end;
  if (__builtin_add_overflow(event.getTime(), event.getDuration(), &end)) {
    return static_cast<double>(length) - static_cast<double>(event.getTime()) -
           static_cast<double>(event.getDuration());
  }
  return static_cast<double>(length - end);
}

// A new event of the source event's kind, starting at `time` (startSeconds before conversion)
// with its own durations scaled by factor.
std::unique_ptr<Event> scaleEvent(const CallText& call, const Event& event, double startSeconds,
                                  int64_t time, double factor) {
  const EventType* type = event.getType();
  if (type == MeasurementEvent::getStaticType()) {
    const auto& measurement = static_cast<const MeasurementEvent&>(event);
    return createMeasurementEvent(
        call, measurement.getName(), startSeconds, measurement.getMeasurementPoints(),
        seconds(measurement.getMeasurementInterval()) * factor,
        seconds(measurement.getAveragingTime()) * factor, measurement.getRawData());
  }
  if (type == TriggerOutEvent::getStaticType()) {
    int64_t duration = convertTime(call, "duration", seconds(event.getDuration()) * factor);
    return std::make_unique<TriggerOutEvent>(event.getName(), time, duration);
  }
  if (type == RangeEvent::getStaticType()) {
    return std::make_unique<RangeEvent>(event.getName(), time,
                                        static_cast<const RangeEvent&>(event).getRangeIndex());
  }
  throw GeneralException("Internal error occurs.");
}

}  // namespace

Pattern createMergedPattern(const std::string& newName, const Pattern& p1, const Pattern& p2,
                            int axis, StringStream* messages) {
  checkHasVectors(p1);
  checkHasVectors(p2);
  checkRange("axis", axis, kJoinInTime, kAddVoltages);
  if (axis == kJoinInTime) {
    Pattern result(newName, p1.getInitialVoltage());
    for (const Pattern* source : {&p1, &p2}) {
      for (int i = 0; i < source->getVectorSize(); ++i) {
        const Vector& vector = source->getVector(i);
        result.addVector(vector.getDeltaTime(), vector.getVoltage());
      }
    }
    copyEventsShifted(p1, 0, result, messages);
    copyEventsShifted(p2, p1.getLength(), result, messages);
    return result;
  }
  const CallText call("TAVRO_createMergedPattern");
  int64_t initial = static_cast<int64_t>(p1.getInitialVoltage()) + p2.getInitialVoltage();
  Pattern result(newName, convertVoltage(call, static_cast<double>(initial) / 1e6));
  addVoltagesOf(p1, p2, result);
  copyEventsShifted(p1, 0, result, messages);
  copyEventsShifted(p2, 0, result, messages);
  return result;
}

Pattern createMultipliedPattern(const std::string& newName, const Pattern& source,
                                double timeFactor, double voltageFactor, StringStream* messages) {
  checkHasVectors(source);
  // Written as the message states it, so that a time factor that is not a number is refused
  // as well instead of building nothing.
  if (!(std::fabs(timeFactor) > 0.0)) {
    throw IllegalParameterException("|timeFactor|", timeFactor, 0.0, false);
  }
  if (voltageFactor == 0.0) {
    throw IllegalParameterException("|voltageFactor|", voltageFactor, 0.0, false);
  }
  const CallText call("TAVRO_createMultipliedPattern");
  const CallText eventCall("TAVRO_MultipliedPattern");
  const bool mirror = timeFactor < 0.0;
  const double factor = std::fabs(timeFactor);
  const int n = source.getVectorSize();
  const int64_t length = source.getLength();

  auto scaledVoltage = [&](int32_t microvolts) {
    return convertVoltage(call, volts(microvolts) * voltageFactor);
  };
  int32_t initial = mirror ? source.getVector(n - 1).getVoltage() : source.getInitialVoltage();
  Pattern result(newName, scaledVoltage(initial));
  // Mirrored, the source runs backwards: its vector k ramps to the voltage before it.
  for (int step = 0; step < n; ++step) {
    int k = mirror ? n - 1 - step : step;
    const Vector& vector = source.getVector(k);
    int64_t deltaTime = convertInterval(call, "deltaTime", seconds(vector.getDeltaTime()) * factor);
    int32_t end = !mirror ? vector.getVoltage()
                  : k > 0 ? source.getVector(k - 1).getVoltage()
                          : source.getInitialVoltage();
    result.addVector(deltaTime, scaledVoltage(end));
  }

  for (int i = 0; i < source.getEventSize(); ++i) {
    const Event& event = *source.getEvent(i);
    double start = mirror ? mirroredStart(event, length) : static_cast<double>(event.getTime());
    double startSeconds = start / 1e9 * factor;
    int64_t time = convertTime(eventCall, "time", startSeconds);
    std::unique_ptr<Event> scaled = scaleEvent(eventCall, event, startSeconds, time, factor);
    // A mirrored event that would end after the result is pulled back onto the grid point
    // before, once.
    if (mirror && scaled->getTime() >= 10 &&
        scaled->getDuration() > result.getLength() - scaled->getTime()) {
      scaled->setTime(scaled->getTime() - 10);
    }
    result.setEvent(std::move(scaled), messages);
  }
  return result;
}

Pattern createOffsetPattern(const std::string& newName, const Pattern& source, double timeOffset,
                            double voltageOffset, StringStream* messages) {
  checkHasVectors(source);
  const CallText call("TAVRO_createOffsetPattern");
  auto offsetVoltage = [&](double sourceVolts) {
    return convertVoltage(call, sourceVolts + voltageOffset);
  };
  const int64_t length = source.getLength();

  // A time offset that is not a number takes the first branch, where its conversion refuses
  // it.
  const bool cutting = timeOffset < 0.0;
  int64_t cut = 0;
  int32_t initial;
  if (!cutting) {
    initial = offsetVoltage(volts(source.getInitialVoltage()));
  } else {
    double lengthSeconds = seconds(length);
    if (lengthSeconds + timeOffset < 0.0) {
      StringStream text;
      text << "timeOffset = " << timeOffset << " + length of \"" << source.getName()
           << "\" = " << lengthSeconds << " must be greater than or equal to 0.";
      throw IllegalContextException(text.take());
    }
    cut = convertTime(call, "-timeOffset", -timeOffset);
    initial = offsetVoltage(source.getInterpolatedForceValue(cut));
  }
  Pattern result(newName, initial);
  if (!cutting) {
    int64_t lead = convertTime(call, "timeOffset", timeOffset);
    if (lead != 0) result.addVector(lead, initial);
  }
  for (int i = 0; i < source.getVectorSize(); ++i) {
    const Vector& vector = source.getVector(i);
    if (vector.getTime() <= cut) continue;
    // Only the first vector kept can begin before the cut.
    int64_t deltaTime = std::min(vector.getDeltaTime(), vector.getTime() - cut);
    result.addVector(deltaTime, offsetVoltage(volts(vector.getVoltage())));
  }
  for (int i = 0; i < source.getEventSize(); ++i) {
    const Event& event = *source.getEvent(i);
    if (event.getTime() < cut) continue;
    std::unique_ptr<Event> copy = copyEvent(event);
    copy->setTime(convertTime(call, "time", seconds(event.getTime()) + timeOffset));
    result.setEvent(std::move(copy), messages);
  }
  return result;
}

}  // namespace tavro
