#include <memory>

#include "api/frame.h"
#include "api/pattern_operations.h"
#include "core/argument_checks.h"
#include "pattern/event.h"
#include "pattern/pattern.h"

using namespace tavro;

namespace {

// What tells addVector(s) from setVector(s): how the time is converted and applied, and the
// names its messages use.
struct VectorKind {
  const char* timeName;     // the single form's time argument
  const char* arrayName;    // the array form's time array
  const char* elementName;  // the array form's elements, with the letter i
  int64_t (*convert)(const CallText&, const char*, double);
  void (Pattern::*apply)(int64_t, int32_t);
};

const VectorKind kAddVector{"deltaTime", "deltaTimes", "deltaTimes[i]", convertInterval,
                            &Pattern::addVector};
const VectorKind kSetVector{"time", "times", "times[i]", convertTime, &Pattern::setVector};

int runVectorOperation(const char* functionName, const VectorKind& kind, const char* patternName,
                       double time, double voltage) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    call.setArguments([patternName, time, voltage](StringStream& text) {
      text << "(\"" << patternName << "\", " << time << ", " << voltage << ");";
    });
    Pattern& pattern = getEngine().getPattern(patternName);
    int64_t nanoseconds = kind.convert(call, kind.timeName, time);
    int32_t microvolts = convertVoltage(call, voltage);
    (pattern.*kind.apply)(nanoseconds, microvolts);
  });
}

int runVectorsOperation(const char* functionName, const VectorKind& kind, bool quoteName,
                        const char* patternName, const double* times, const double* voltages,
                        int size) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    call.setArguments([patternName, quoteName, times, voltages, size](StringStream& text) {
      const char* quote = quoteName ? "\"" : "";
      text << "(" << quote << patternName << quote << ", " << Pointer(times) << ", "
           << Pointer(voltages) << ", " << size << ");";
    });
    Pattern& pattern = getEngine().getPattern(patternName);
    checkPositive("size", size);
    checkPointer(kind.arrayName, times);
    checkPointer("voltages", voltages);
    for (int i = 0; i < size; ++i) {
      int64_t nanoseconds = kind.convert(call, kind.elementName, times[i]);
      int32_t microvolts = convertVoltage(call, voltages[i]);
      (pattern.*kind.apply)(nanoseconds, microvolts);
    }
  });
}

// The frame of the three event setters: the two names tested and quoted in the call text
// before the event's own values, the pattern looked up, then build(call) checks and converts
// the values into a new event, which the pattern takes. The events it overwrote are reported
// as one level-1 warning.
template <class Build, class... Values>
int runEventOperation(const char* functionName, const char* patternName, const char* eventName,
                      Build build, Values... values) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    checkPointer("eventName", eventName);
    call.setArguments([patternName, eventName, values...](StringStream& text) {
      text << "(\"" << patternName << "\", \"" << eventName << "\"";
      ((text << ", " << values), ...);
      text << ");";
    });
    Pattern& pattern = getEngine().getPattern(patternName);
    std::unique_ptr<Event> event = build(call);
    StringStream messages;
    pattern.setEvent(std::move(event), &messages);
    if (!messages.str().empty()) warnMessages(call, messages.str());
  });
}

}  // namespace

int TAVRO_clearImpl(const char* functionName) {
  return runOperation(functionName, [&](CallText& call) {
    call.setNoArguments();
    getEngine().clear();
  });
}

int TAVRO_createPatternImpl(const char* functionName, const char* patternName,
                            double initialVoltage) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    call.setArguments([patternName, initialVoltage](StringStream& text) {
      text << "(\"" << patternName << "\", " << initialVoltage << ");";
    });
    int32_t microvolts = convertVoltage(call, initialVoltage);
    getEngine().createPattern(patternName, microvolts);
  });
}

int TAVRO_addVectorImpl(const char* functionName, const char* patternName, double deltaTime,
                        double voltage) {
  return runVectorOperation(functionName, kAddVector, patternName, deltaTime, voltage);
}

int TAVRO_addVectorsImpl(const char* functionName, const char* patternName,
                         const double* deltaTimes, const double* voltages, int size) {
  // This operation's call text shows the pattern name without quotes.
  return runVectorsOperation(functionName, kAddVector, false, patternName, deltaTimes, voltages,
                             size);
}

int TAVRO_setVectorImpl(const char* functionName, const char* patternName, double time,
                        double voltage) {
  return runVectorOperation(functionName, kSetVector, patternName, time, voltage);
}

int TAVRO_setVectorsImpl(const char* functionName, const char* patternName, const double* times,
                         const double* voltages, int size) {
  return runVectorsOperation(functionName, kSetVector, true, patternName, times, voltages, size);
}

int TAVRO_setMeasureEventImpl(const char* functionName, const char* patternName,
                              const char* eventName, double time, int measurementPoints,
                              double measurementInterval, double averagingTime, int rawData) {
  return runEventOperation(
      functionName, patternName, eventName,
      [&](const CallText& call) -> std::unique_ptr<Event> {
        checkRange("rawData", rawData, 12000, 12001);
        return createMeasurementEvent(call, eventName, time, measurementPoints, measurementInterval,
                                      averagingTime, rawData - 12000);
      },
      time, measurementPoints, measurementInterval, averagingTime, rawData);
}

int TAVRO_setRangeEventImpl(const char* functionName, const char* patternName,
                            const char* eventName, double time, int rangeIndex) {
  return runEventOperation(
      functionName, patternName, eventName,
      [&](const CallText& call) -> std::unique_ptr<Event> {
        int64_t start = convertTime(call, "time", time);
        checkRange("rangeIndex", rangeIndex, 6001, 6005);
        return std::make_unique<RangeEvent>(eventName, start, rangeIndex - 6000);
      },
      time, rangeIndex);
}

int TAVRO_setTriggerOutEventImpl(const char* functionName, const char* patternName,
                                 const char* eventName, double time, double duration) {
  return runEventOperation(
      functionName, patternName, eventName,
      [&](const CallText& call) -> std::unique_ptr<Event> {
        int64_t start = convertTime(call, "time", time);
        int64_t length = convertTime(call, "duration", duration);
        return std::make_unique<TriggerOutEvent>(eventName, start, length);
      },
      time, duration);
}
