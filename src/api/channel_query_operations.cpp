#include "api/channel_query_operations.h"

#include <cmath>
#include <initializer_list>

#include "api/frame.h"
#include "core/argument_checks.h"
#include "pattern/saturating.h"

using namespace tavro;

namespace {

// One array filled by a force-point walk, with the warning when fewer points remained.
template <class Fill>
int32_t fillForcePoints(const CallText& call, const char* name, double* array, int64_t offset,
                        int32_t requested, int64_t points, Fill fill) {
  checkPointer(name, static_cast<const double*>(array));
  int32_t count = requested;
  fill(offset, &count, array);
  int64_t end = saturatingAdd(offset, requested);
  if (end > points) warnNotFullyFilled(call, name, end, points);
  return count;
}

}  // namespace

int TAVRO_getForceValueSizeImpl(const char* functionName, int channelId, double* size) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("size", static_cast<const double*>(size));
    call.setArguments([channelId, size, given = *size](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(size) << "(" << given << "));";
    });
    presetOutput("size", size);
    *size = static_cast<double>(getEngine().getChannel(channelId).getForceValueSize());
  });
}

int TAVRO_getForceValuesImpl(const char* functionName, int channelId, double offset, int* size,
                             double* forceTimes, double* forceValues) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("size", static_cast<const int*>(size));
    call.setArguments(
        [channelId, offset, size, given = *size, forceTimes, forceValues](StringStream& text) {
          text << "(" << channelId << ", " << offset << ", " << Pointer(size) << "(" << given
               << "), " << Pointer(forceTimes) << ", " << Pointer(forceValues) << ");";
        });
    TAVROChannel& channel = getEngine().getChannel(channelId);
    int64_t first = roundToInt64(call, "offset", offset, 0);
    checkPositive("*size", *size);
    const int32_t requested = *size;
    presetOutput("size", size);
    fillForcePoints(call, "forceTimes", forceTimes, first, requested, channel.getForceTimeSize(),
                    [&](int64_t o, int32_t* n, double* out) { channel.getForceTimes(o, n, out); });
    *size = fillForcePoints(
        call, "forceVoltages", forceValues, first, requested, channel.getForceValueSize(),
        [&](int64_t o, int32_t* n, double* out) { channel.getForceValues(o, n, out); });
  });
}

int TAVRO_getForceValueImpl(const char* functionName, int channelId, double index,
                            double* forceTime, double* forceValue) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, index, forceTime, forceValue](StringStream& text) {
      text << "(" << channelId << ", " << index << ", " << Pointer(forceTime) << ", "
           << Pointer(forceValue) << ");";
    });
    presetOutput("forceTime", forceTime);
    presetOutput("forceValue", forceValue);
    TAVROChannel& channel = getEngine().getChannel(channelId);
    int64_t point = roundToInt64(call, "index", index, 0);
    *forceTime = channel.getForceTime(point);
    *forceValue = channel.getForceValue(point);
  });
}

int TAVRO_getInterpolatedForceValueImpl(const char* functionName, int channelId, double time,
                                        double* forceValue) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, time, forceValue](StringStream& text) {
      text << "(" << channelId << ", " << time << ", " << Pointer(forceValue) << ");";
    });
    presetOutput("forceValue", forceValue);
    TAVROChannel& channel = getEngine().getChannel(channelId);
    const double nanoseconds = time * 1e9;
    // A time that is not a number or does not fit int64 nanoseconds is refused like any time
    // outside the channel's run.
    if (!(std::fabs(nanoseconds) < 9223372036854775808.0)) {
      const int64_t total = channel.getTotalTime();
      throw IllegalParameterException("time", time, 0.0, static_cast<double>(total) / 1e9);
    }
    *forceValue = channel.getInterpolatedForceValue(static_cast<int64_t>(nanoseconds));
  });
}

int TAVRO_getMeasureTimeSizeImpl(const char* functionName, int channelId, int* size) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("size", static_cast<const int*>(size));
    call.setArguments([channelId, size, given = *size](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(size) << "(" << given << "));";
    });
    presetOutput("size", size);
    *size = getEngine().getChannel(channelId).getMeasureTimeSize();
  });
}

int TAVRO_getMeasureTimesImpl(const char* functionName, int channelId, int offset, int* size,
                              double* measureTimes) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("size", static_cast<const int*>(size));
    call.setArguments([channelId, offset, size, given = *size, measureTimes](StringStream& text) {
      text << "(" << channelId << ", " << offset << ", " << Pointer(size) << "(" << given << "), "
           << Pointer(measureTimes) << ");";
    });
    TAVROChannel& channel = getEngine().getChannel(channelId);
    checkPositive("*size", *size);
    const int requested = *size;
    presetOutput("size", size);
    checkPointer("measureTimes", static_cast<const double*>(measureTimes));
    int32_t count = requested;
    channel.getMeasureTimes(offset, &count, measureTimes);
    const int64_t end = static_cast<int64_t>(offset) + requested;
    const int64_t total = channel.getMeasureTimeSize();
    if (end > total) warnNotFullyFilled(call, "measureTimes", end, total);
    *size = count;
  });
}

int TAVRO_getMeasureTimeImpl(const char* functionName, int channelId, int index,
                             double* measureTime) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, index, measureTime](StringStream& text) {
      text << "(" << channelId << ", " << index << ", " << Pointer(measureTime) << ");";
    });
    presetOutput("measureTime", measureTime);
    *measureTime = getEngine().getChannel(channelId).getMeasureTime(index);
  });
}

int TAVRO_getMeasureEventSizeImpl(const char* functionName, int channelId, int* size) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, size](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(size) << ");";
    });
    presetOutput("size", size);
    *size = getEngine().getChannel(channelId).getMeasureEventSize();
  });
}

void setMeasureEventsArguments(CallText& call, int channelId, int offset, const int* size,
                               const void* patternNames, const void* eventNames, const int* cycles,
                               const double* loops, const int* counts, const int* offsets,
                               const int* sizes) {
  call.setArguments([channelId, offset, size, patternNames, eventNames, cycles, loops, counts,
                     offsets, sizes](StringStream& text) {
    text << "(" << channelId << ", " << offset << ", " << Pointer(size) << ", "
         << Pointer(patternNames) << ", " << Pointer(eventNames) << ", " << Pointer(cycles) << ", "
         << Pointer(loops) << ", " << Pointer(counts) << ", " << Pointer(offsets) << ", "
         << Pointer(sizes) << ");";
  });
}

int TAVRO_getMeasureEventsImpl(const char* functionName, int channelId, int offset, int* size,
                               char** patternNames, char** eventNames, int* cycles, double* loops,
                               int* counts, int* offsets, int* sizes) {
  return runOperation(functionName, [&](CallText& call) {
    setMeasureEventsArguments(call, channelId, offset, size, patternNames, eventNames, cycles,
                              loops, counts, offsets, sizes);
    TAVROChannel& channel = getEngine().getChannel(channelId);
    checkPointer("size", static_cast<const int*>(size));
    checkPositive("*size", *size);
    const int requested = *size;
    presetOutput("size", size);
    const int total = channel.getMeasureEventSize();
    if (offset < 0 || offset > total - 1) {
      throw IllegalParameterException("offset", offset, 0, total - 1);
    }
    const int n = static_cast<int64_t>(offset) + requested > total ? total - offset : requested;
    // The arrays and name buffers are the caller's; none that is missing is written to.
    checkPointer("patternNames", patternNames);
    checkPointer("eventNames", eventNames);
    checkPointer("cycles", static_cast<const int*>(cycles));
    checkPointer("loops", static_cast<const double*>(loops));
    checkPointer("counts", static_cast<const int*>(counts));
    checkPointer("offsets", static_cast<const int*>(offsets));
    checkPointer("sizes", static_cast<const int*>(sizes));
    for (int k = 0; k < n; ++k) {
      checkPointer("*patternNames", patternNames[k]);
      checkPointer("*eventNames", eventNames[k]);
      channel.getMeasureEvent(offset + k, patternNames[k], eventNames[k], &cycles[k], &loops[k],
                              &counts[k], &offsets[k], &sizes[k]);
    }
    const int64_t end = static_cast<int64_t>(offset) + requested;
    if (end > total) {
      for (const char* name :
           {"*patternNames", "*eventNames", "cycles", "loops", "counts", "offsets", "sizes"}) {
        warnNotFullyFilled(call, name, end, static_cast<int64_t>(total));
      }
    }
    *size = n;
  });
}

int TAVRO_getMeasureEventImpl(const char* functionName, int channelId, int index, char* patternName,
                              char* eventName, int* cycle, double* loop, int* count, int* offset,
                              int* size) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    checkPointer("eventName", eventName);
    call.setArguments([channelId, index, patternName, eventName, cycle, loop, count, offset,
                       size](StringStream& text) {
      text << "(" << channelId << ", " << index << ", " << Pointer(patternName) << ", "
           << Pointer(eventName) << ", " << Pointer(cycle) << ", " << Pointer(loop) << ", "
           << Pointer(count) << ", " << Pointer(offset) << ", " << Pointer(size) << ");";
    });
    presetOutput("patternName", patternName);
    presetOutput("eventName", eventName);
    presetOutput("cycle", cycle);
    presetOutput("loop", loop);
    presetOutput("count", count);
    presetOutput("offset", offset);
    presetOutput("size", size);
    getEngine().getChannel(channelId).getMeasureEvent(index, patternName, eventName, cycle, loop,
                                                      count, offset, size);
  });
}

int TAVRO_getMeasureEventAttributeImpl(const char* functionName, int channelId, int index,
                                       double* time, int* measurementPoints,
                                       double* measurementInterval, double* averagingTime,
                                       int* rawData) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, index, time, measurementPoints, measurementInterval,
                       averagingTime, rawData](StringStream& text) {
      text << "(" << channelId << ", " << index << ", " << Pointer(time) << ", "
           << Pointer(measurementPoints) << ", " << Pointer(measurementInterval) << ", "
           << Pointer(averagingTime) << ", " << Pointer(rawData) << ");";
    });
    presetOutput("time", time);
    presetOutput("measurementPoints", measurementPoints);
    presetOutput("measurementInterval", measurementInterval);
    presetOutput("averagingTime", averagingTime);
    presetOutput("rawData", rawData);
    getEngine().getChannel(channelId).getMeasureEventAttribute(
        index, time, measurementPoints, measurementInterval, averagingTime, rawData);
    *rawData += 12000;
  });
}
