#include <cmath>
#include <cstdint>

#include "api/frame.h"
#include "api/pattern_operations.h"
#include "core/argument_checks.h"
#include "pattern/pattern.h"

using namespace tavro;

namespace {

// A size query: preset the output, then store what the pattern reports.
template <class Count>
int runPatternSizeQuery(const char* functionName, const char* patternName, int* size, Count count) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    call.setArguments([patternName, size](StringStream& text) {
      text << "(\"" << patternName << "\", " << Pointer(size) << ");";
    });
    presetOutput("size", size);
    Pattern& pattern = getEngine().getPattern(patternName);
    *size = count(pattern);
  });
}

// An array query from an offset: tests the size pointer before the call text, refuses a
// capacity below 1, presets *size, and then lets fill(pattern, capacity) fill each array and
// return the number of entries written into each, which *size receives.
template <class Fill>
int runPatternArrayQuery(const char* functionName, const char* patternName, int offset, int* size,
                         const double* first, const double* second, bool twoArrays, Fill fill) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    checkPointer("size", static_cast<const int*>(size));
    call.setArguments(
        [patternName, offset, size, given = *size, first, second, twoArrays](StringStream& text) {
          text << "(\"" << patternName << "\", " << offset << ", " << Pointer(size) << "(" << given
               << "), " << Pointer(first);
          if (twoArrays) text << ", " << Pointer(second);
          text << ");";
        });
    Pattern& pattern = getEngine().getPattern(patternName);
    checkPositive("*size", *size);
    int capacity = *size;
    presetOutput("size", size);
    *size = fill(call, pattern, capacity);
  });
}

// Fills one output array from the offset with read(offset, &n, array) and warns when the
// capacity reaches past the total. Returns the number of entries written.
template <class Read>
int fillArray(const CallText& call, const char* arrayName, double* array, int offset, int capacity,
              int total, Read read) {
  checkPointer(arrayName, static_cast<const double*>(array));
  int written = capacity;
  read(offset, &written, array);
  // In 64 bits: offset + capacity may pass the int range.
  int64_t reach = static_cast<int64_t>(offset) + capacity;
  if (reach > total) warnNotFullyFilled(call, arrayName, reach, static_cast<int64_t>(total));
  return written;
}

// A query of one value at an index or time: the call text, the preset of the output, the
// lookup, then read(pattern) fills the output.
template <class Argument, class Read>
int runPatternValueQuery(const char* functionName, const char* patternName, Argument argument,
                         const char* outputName, double* output, Read read) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    call.setArguments([patternName, argument, output](StringStream& text) {
      text << "(\"" << patternName << "\", " << argument << ", " << Pointer(output) << ");";
    });
    presetOutput(outputName, output);
    read(getEngine().getPattern(patternName));
  });
}

}  // namespace

int TAVRO_getPatternForceValueSizeImpl(const char* functionName, const char* patternName,
                                       int* size) {
  return runPatternSizeQuery(functionName, patternName, size,
                             [](Pattern& pattern) { return pattern.getForceTimeSize(); });
}

int TAVRO_getPatternForceValuesImpl(const char* functionName, const char* patternName, int offset,
                                    int* size, double* forceTimes, double* forceValues) {
  return runPatternArrayQuery(
      functionName, patternName, offset, size, forceTimes, forceValues, true,
      [&](const CallText& call, Pattern& pattern, int capacity) {
        fillArray(call, "forceTimes", forceTimes, offset, capacity, pattern.getForceTimeSize(),
                  [&](int from, int* n, double* out) { pattern.getForceTimes(from, n, out); });
        return fillArray(
            call, "forceValues", forceValues, offset, capacity, pattern.getForceValueSize(),
            [&](int from, int* n, double* out) { pattern.getForceValues(from, n, out); });
      });
}

int TAVRO_getPatternForceValueImpl(const char* functionName, const char* patternName, int index,
                                   double* forceTime, double* forceValue) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    call.setArguments([patternName, index, forceTime, forceValue](StringStream& text) {
      text << "(\"" << patternName << "\", " << index << ", " << Pointer(forceTime) << ", "
           << Pointer(forceValue) << ");";
    });
    presetOutput("forceTime", forceTime);
    presetOutput("forceValue", forceValue);
    Pattern& pattern = getEngine().getPattern(patternName);
    *forceTime = pattern.getForceTime(index);
    *forceValue = pattern.getForceValue(index);
  });
}

int TAVRO_getPatternInterpolatedForceValueImpl(const char* functionName, const char* patternName,
                                               double time, double* forceValue) {
  return runPatternValueQuery(
      functionName, patternName, time, "forceValue", forceValue, [&](Pattern& pattern) {
        // Cut toward zero to whole nanoseconds, without the 10 ns grid. A value that is not a
        // number or has no int64 nanoseconds is outside every pattern.
        double nanoseconds = time * 1e9;
        if (!(std::fabs(nanoseconds) < 9223372036854775808.0)) {
          double length = static_cast<double>(pattern.getLength()) / 1e9;
          throw IllegalParameterException("time", time, 0.0, length);
        }
        *forceValue = pattern.getInterpolatedForceValue(static_cast<int64_t>(nanoseconds));
      });
}

int TAVRO_getPatternMeasureTimeSizeImpl(const char* functionName, const char* patternName,
                                        int* size) {
  return runPatternSizeQuery(functionName, patternName, size,
                             [](Pattern& pattern) { return pattern.getMeasureTimeSize(); });
}

int TAVRO_getPatternMeasureTimesImpl(const char* functionName, const char* patternName, int offset,
                                     int* size, double* measureTimes) {
  return runPatternArrayQuery(
      functionName, patternName, offset, size, measureTimes, nullptr, false,
      [&](const CallText& call, Pattern& pattern, int capacity) {
        return fillArray(
            call, "measureTimes", measureTimes, offset, capacity, pattern.getMeasureTimeSize(),
            [&](int from, int* n, double* out) { pattern.getMeasureTimes(from, n, out); });
      });
}

int TAVRO_getPatternMeasureTimeImpl(const char* functionName, const char* patternName, int index,
                                    double* measureTime) {
  // Read as an array of one from the index, so an index outside the values names "offset".
  return runPatternValueQuery(functionName, patternName, index, "measureTime", measureTime,
                              [&](Pattern& pattern) {
                                int one = 1;
                                pattern.getMeasureTimes(index, &one, measureTime);
                              });
}
