#include "api/channel_query_operations.h"

#include <cmath>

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
