#include "api/channel_setting_operations.h"

#include <cstdint>

#include "api/frame.h"
#include "core/argument_checks.h"

using namespace tavro;

namespace {

// The interface value of a setting the channel read back. The instrument's reply is passed on
// unchecked, so the base is added with wrap-around instead of overflowing.
int withBase(int32_t value, int base) {
  return static_cast<int>(static_cast<uint32_t>(value) + static_cast<uint32_t>(base));
}

// What tells one enumerated setting from another: its parameter name, accepted interface
// values, base, and the channel operations that set and read it.
struct Setting {
  const char* name;
  int minimum;
  int maximum;
  int base;
  void (*set)(TAVROChannel&, int32_t);
  void (*get)(TAVROChannel&, int32_t*);
};

const Setting kOperationMode{"operationMode",
                             2000,
                             2003,
                             2000,
                             [](TAVROChannel& c, int32_t v) { c.setOperationMode(v); },
                             [](TAVROChannel& c, int32_t* v) { c.getOperationMode(v); }};
const Setting kForceVoltageRange{"forceVoltageRange",
                                 3000,
                                 3004,
                                 3000,
                                 [](TAVROChannel& c, int32_t v) { c.setForceVoltageRange(v); },
                                 [](TAVROChannel& c, int32_t* v) { c.getForceVoltageRange(v); }};
const Setting kMeasureMode{
    "measureMode",
    4000,
    4001,
    4000,
    [](TAVROChannel& c, int32_t v) { viewOf<ITAVROChannel>(c).setMeasureMode(v); },
    [](TAVROChannel& c, int32_t* v) { viewOf<ITAVROChannel>(c).getMeasureMode(v); }};
const Setting kMeasureVoltageRange{
    "measureVoltageRange",
    5001,
    5002,
    5000,
    [](TAVROChannel& c, int32_t v) { viewOf<ITAVROChannel>(c).setMeasureVoltageRange(v); },
    [](TAVROChannel& c, int32_t* v) { viewOf<ITAVROChannel>(c).getMeasureVoltageRange(v); }};
const Setting kMeasureCurrentRange{
    "measureCurrentRange",
    6001,
    6005,
    6000,
    [](TAVROChannel& c, int32_t v) { viewOf<ITAVROChannel>(c).setMeasureCurrentRange(v); },
    [](TAVROChannel& c, int32_t* v) { viewOf<ITAVROChannel>(c).getMeasureCurrentRange(v); }};
const Setting kMeasureEnabled{
    "measureEnabled",
    7000,
    7001,
    7000,
    [](TAVROChannel& c, int32_t v) { viewOf<ITAVROChannel>(c).setMeasureEnabled(v); },
    [](TAVROChannel& c, int32_t* v) { viewOf<ITAVROChannel>(c).isMeasureEnabled(v); }};

int setSetting(const char* functionName, const Setting& setting, int channelId, int value) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, value](StringStream& text) {
      text << "(" << channelId << ", " << value << ");";
    });
    checkRange(setting.name, value, setting.minimum, setting.maximum);
    setting.set(getEngine().getChannel(channelId), value - setting.base);
  });
}

int getSetting(const char* functionName, const Setting& setting, int channelId, int* value) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, value](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(value) << ");";
    });
    presetOutput(setting.name, value);
    setting.get(getEngine().getChannel(channelId), value);
    *value = withBase(*value, setting.base);
  });
}

// A delay: seconds in, placed on the 625 ps grid, within ±50 ns.
struct Delay {
  const char* name;
  void (*set)(TAVROChannel&, double);
  void (*get)(TAVROChannel&, double*);
};

const Delay kForceDelay{"forceDelay", [](TAVROChannel& c, double s) { c.setForceDelay(s); },
                        [](TAVROChannel& c, double* s) { c.getForceDelay(s); }};
const Delay kMeasureDelay{
    "measureDelay", [](TAVROChannel& c, double s) { viewOf<ITAVROChannel>(c).setMeasureDelay(s); },
    [](TAVROChannel& c, double* s) { viewOf<ITAVROChannel>(c).getMeasureDelay(s); }};

int setDelay(const char* functionName, const Delay& delay, int channelId, double seconds) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, seconds](StringStream& text) {
      text << "(" << channelId << ", " << seconds << ");";
    });
    double onGrid = convertDelay(call, delay.name, seconds);
    delay.set(getEngine().getChannel(channelId), onGrid);
  });
}

int getDelay(const char* functionName, const Delay& delay, int channelId, double* seconds) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, seconds](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(seconds) << ");";
    });
    presetOutput(delay.name, seconds);
    delay.get(getEngine().getChannel(channelId), seconds);
  });
}

int runConnection(const char* functionName, int channelId, void (IChannel::*operation)()) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId](StringStream& text) { text << "(" << channelId << ");"; });
    (viewOf<IChannel>(getEngine().getChannel(channelId)).*operation)();
  });
}

}  // namespace

int TAVRO_setOperationModeImpl(const char* functionName, int channelId, int operationMode) {
  return setSetting(functionName, kOperationMode, channelId, operationMode);
}
int TAVRO_getOperationModeImpl(const char* functionName, int channelId, int* operationMode) {
  return getSetting(functionName, kOperationMode, channelId, operationMode);
}
int TAVRO_setForceVoltageRangeImpl(const char* functionName, int channelId, int forceVoltageRange) {
  return setSetting(functionName, kForceVoltageRange, channelId, forceVoltageRange);
}
int TAVRO_getForceVoltageRangeImpl(const char* functionName, int channelId,
                                   int* forceVoltageRange) {
  return getSetting(functionName, kForceVoltageRange, channelId, forceVoltageRange);
}
int TAVRO_setMeasureModeImpl(const char* functionName, int channelId, int measureMode) {
  return setSetting(functionName, kMeasureMode, channelId, measureMode);
}
int TAVRO_getMeasureModeImpl(const char* functionName, int channelId, int* measureMode) {
  return getSetting(functionName, kMeasureMode, channelId, measureMode);
}
int TAVRO_setMeasureVoltageRangeImpl(const char* functionName, int channelId,
                                     int measureVoltageRange) {
  return setSetting(functionName, kMeasureVoltageRange, channelId, measureVoltageRange);
}
int TAVRO_getMeasureVoltageRangeImpl(const char* functionName, int channelId,
                                     int* measureVoltageRange) {
  return getSetting(functionName, kMeasureVoltageRange, channelId, measureVoltageRange);
}
int TAVRO_setMeasureCurrentRangeImpl(const char* functionName, int channelId,
                                     int measureCurrentRange) {
  return setSetting(functionName, kMeasureCurrentRange, channelId, measureCurrentRange);
}
int TAVRO_getMeasureCurrentRangeImpl(const char* functionName, int channelId,
                                     int* measureCurrentRange) {
  return getSetting(functionName, kMeasureCurrentRange, channelId, measureCurrentRange);
}
int TAVRO_setForceDelayImpl(const char* functionName, int channelId, double forceDelay) {
  return setDelay(functionName, kForceDelay, channelId, forceDelay);
}
int TAVRO_getForceDelayImpl(const char* functionName, int channelId, double* forceDelay) {
  return getDelay(functionName, kForceDelay, channelId, forceDelay);
}
int TAVRO_setMeasureDelayImpl(const char* functionName, int channelId, double measureDelay) {
  return setDelay(functionName, kMeasureDelay, channelId, measureDelay);
}
int TAVRO_getMeasureDelayImpl(const char* functionName, int channelId, double* measureDelay) {
  return getDelay(functionName, kMeasureDelay, channelId, measureDelay);
}
int TAVRO_setMeasureEnabledImpl(const char* functionName, int channelId, int measureEnabled) {
  return setSetting(functionName, kMeasureEnabled, channelId, measureEnabled);
}
int TAVRO_isMeasureEnabledImpl(const char* functionName, int channelId, int* measureEnabled) {
  return getSetting(functionName, kMeasureEnabled, channelId, measureEnabled);
}

int TAVRO_setTriggerOutModeImpl(const char* functionName, int channelId, int triggerOutMode,
                                int polarity) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, triggerOutMode, polarity](StringStream& text) {
      text << "(" << channelId << ", " << triggerOutMode << ", " << polarity << ");";
    });
    checkRange("triggerOutMode", triggerOutMode, 8000, 8004);
    int mode = triggerOutMode - 8000;
    checkRange("polarity", polarity, 8100, 8101);
    viewOf<ITAVROChannel>(getEngine().getChannel(channelId))
        .setTriggerOutMode(mode, polarity - 8100);
  });
}

int TAVRO_getTriggerOutModeImpl(const char* functionName, int channelId, int* triggerOutMode,
                                int* polarity) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, triggerOutMode, polarity](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(triggerOutMode) << ", " << Pointer(polarity)
           << ");";
    });
    presetOutput("triggerOutMode", triggerOutMode);
    presetOutput("polarity", polarity);
    viewOf<ITAVROChannel>(getEngine().getChannel(channelId))
        .getTriggerOutMode(triggerOutMode, polarity);
    *triggerOutMode = withBase(*triggerOutMode, 8000);
    *polarity = withBase(*polarity, 8100);
  });
}

int TAVRO_connectImpl(const char* functionName, int channelId) {
  return runConnection(functionName, channelId, &IChannel::connect);
}

int TAVRO_disconnectImpl(const char* functionName, int channelId) {
  return runConnection(functionName, channelId, &IChannel::disconnect);
}
