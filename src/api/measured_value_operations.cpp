#include "api/measured_value_operations.h"

#include "api/frame.h"
#include "core/argument_checks.h"

using namespace tavro;

namespace {

// The two count reads: "(channelId, &measuredSize, &totalSize);", both preset.
template <class Read>
int runCountRead(const char* functionName, int channelId, int* measuredSize, int* totalSize,
                 Read read) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, measuredSize, totalSize](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(measuredSize) << ", " << Pointer(totalSize)
           << ");";
    });
    presetOutput("measuredSize", measuredSize);
    presetOutput("totalSize", totalSize);
    read(viewOf<ITAVROChannel>(getEngine().getChannel(channelId)), measuredSize, totalSize);
  });
}

}  // namespace

int TAVRO_getMeasureValueSizeImpl(const char* functionName, int channelId, int* measuredSize,
                                  int* totalSize) {
  return runCountRead(functionName, channelId, measuredSize, totalSize,
                      [](ITAVROChannel& view, int* measured, int* total) {
                        view.getMeasureValueSize(measured, total);
                      });
}

int TAVRO_getCompletedMeasureEventSizeImpl(const char* functionName, int channelId,
                                           int* measuredSize, int* totalSize) {
  return runCountRead(functionName, channelId, measuredSize, totalSize,
                      [](ITAVROChannel& view, int* measured, int* total) {
                        view.getCompletedMeasureEventSize(measured, total);
                      });
}

int TAVRO_getMeasureValuesImpl(const char* functionName, int channelId, int offset, int* size,
                               double* measureTimes, double* measureValues) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("size", static_cast<const int*>(size));
    call.setArguments(
        [channelId, offset, size, given = *size, measureTimes, measureValues](StringStream& text) {
          text << "(" << channelId << ", " << offset << ", " << Pointer(size) << "(" << given
               << "), " << Pointer(measureTimes) << ", " << Pointer(measureValues) << ");";
        });
    TAVROChannel& channel = getEngine().getChannel(channelId);
    checkPositive("*size", *size);
    const int requested = *size;
    presetOutput("size", size);
    // The arrays are the caller's; a missing one is not written to.
    checkPointer("measureTimes", static_cast<const double*>(measureTimes));
    checkPointer("measureValues", static_cast<const double*>(measureValues));
    const int64_t end = static_cast<int64_t>(offset) + requested;
    int32_t count = requested;
    channel.getMeasureTimes(offset, &count, measureTimes);
    if (const int64_t total = channel.getMeasureTimeSize(); end > total) {
      warnNotFullyFilled(call, "measureTimes", end, total);
    }
    count = requested;
    viewOf<ITAVROChannel>(channel).getMeasureValues(offset, &count, measureValues);
    if (const int64_t total = channel.getMeasureTimeSize(); end > total) {
      warnNotFullyFilled(call, "measureValues", end, total);
    }
    *size = count;
  });
}

int TAVRO_getMeasureValueImpl(const char* functionName, int channelId, int index,
                              double* measureTime, double* measureValue) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, index, measureTime, measureValue](StringStream& text) {
      text << "(" << channelId << ", " << index << ", " << Pointer(measureTime) << ", "
           << Pointer(measureValue) << ");";
    });
    presetOutput("measureTime", measureTime);
    presetOutput("measureValue", measureValue);
    TAVROChannel& channel = getEngine().getChannel(channelId);
    *measureTime = channel.getMeasureTime(index);
    viewOf<ITAVROChannel>(channel).getMeasureValue(index, measureValue);
  });
}

int TAVRO_isMeasureEventCompletedImpl(const char* functionName, int channelId,
                                      const char* patternName, const char* eventName, int cycle,
                                      double loop, int count, int* completed, int* index,
                                      int* offset, int* size) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    checkPointer("eventName", eventName);
    call.setArguments([channelId, patternName, eventName, cycle, loop, count, completed, index,
                       offset, size](StringStream& text) {
      text << "(" << channelId << ", " << patternName << ", " << eventName << ", " << cycle << ", "
           << loop << ", " << count << ", " << Pointer(completed) << ", " << Pointer(index) << ", "
           << Pointer(offset) << ", " << Pointer(size) << ");";
    });
    presetOutput("completed", completed);
    presetOutput("index", index);
    presetOutput("offset", offset);
    presetOutput("size", size);
    checkNonNegative("cycle", cycle);
    // The rounding warning names the bare function name, not the call text.
    const CallText bare(functionName);
    int64_t rounded = roundToInt64(bare, "loop", loop, 0);
    checkNonNegative("count", count);
    viewOf<ITAVROChannel>(getEngine().getChannel(channelId))
        .isMeasureEventCompleted(patternName, eventName, cycle, rounded, count, completed, index,
                                 offset, size);
    *completed += 11000;
  });
}

int TAVRO_dcforceVoltageImpl(const char* functionName, int channelId, double voltage) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, voltage](StringStream& text) {
      text << "(" << channelId << ", " << voltage << ");";
    });
    viewOf<ITAVROChannel>(getEngine().getChannel(channelId)).dcforceVoltage(voltage);
  });
}

int TAVRO_dcmeasureValueImpl(const char* functionName, int channelId, double* value) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, value](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(value) << ");";
    });
    presetOutput("value", value);
    viewOf<ITAVROChannel>(getEngine().getChannel(channelId)).dcmeasureValue(value);
  });
}

int TAVRO_dcmeasureAveragedValueImpl(const char* functionName, int channelId, int count,
                                     int interval, double* value) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, count, interval, value](StringStream& text) {
      text << "(" << channelId << ", " << count << ", " << interval << ", " << Pointer(value)
           << ");";
    });
    presetOutput("value", value);
    checkRange("count", count, 1, 65535);
    checkRange("interval", interval, 1, 65535);
    viewOf<ITAVROChannel>(getEngine().getChannel(channelId))
        .dcmeasureAveragedValue(count, interval, value);
  });
}
