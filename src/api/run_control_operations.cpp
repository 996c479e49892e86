#include "api/run_control_operations.h"

#include "api/frame.h"

using namespace tavro;

namespace {

constexpr int kStatusBase = 10000;

IChannel& channelView(int channelId) { return viewOf<IChannel>(getEngine().getChannel(channelId)); }

// An operation over all channels: the warning when none can take part, then the engine.
template <class Run>
int runAllChannels(const char* functionName, Run run) {
  return runOperation(functionName, [&](CallText& call) {
    call.setNoArguments();
    ORLEM& engine = getEngine();
    if (!engine.isAnyChannelActive()) warnNoActiveChannel(call);
    run(engine);
  });
}

void setStatusArguments(CallText& call, int* status, double* elapsedTime, double* totalTime) {
  call.setArguments([status, elapsedTime, totalTime](StringStream& text) {
    text << "(" << Pointer(status) << ", " << Pointer(elapsedTime) << ", " << Pointer(totalTime)
         << ");";
  });
}

void presetStatus(int* status, double* elapsedTime, double* totalTime) {
  presetOutput("status", status);
  presetOutput("elapsedTime", elapsedTime);
  presetOutput("totalTime", totalTime);
}

}  // namespace

int TAVRO_updateImpl(const char* functionName) {
  return runOperation(functionName, [&](CallText& call) {
    call.setNoArguments();
    getEngine().update();
  });
}

int TAVRO_updateChannelImpl(const char* functionName, int channelId) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId](StringStream& text) { text << "(" << channelId << ");"; });
    channelView(channelId).update();
  });
}

int TAVRO_executeImpl(const char* functionName) {
  return runAllChannels(functionName, [](ORLEM& engine) { engine.execute(); });
}

int TAVRO_abortImpl(const char* functionName) {
  return runAllChannels(functionName, [](ORLEM& engine) { engine.abort(); });
}

int TAVRO_abortChannelImpl(const char* functionName, int channelId) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId](StringStream& text) { text << "(" << channelId << ");"; });
    IChannel& channel = channelView(channelId);
    if (!channel.isActive()) warnChannelNotActive(call, channelId);
    channel.abort();
  });
}

int TAVRO_getStatusImpl(const char* functionName, int* status, double* elapsedTime,
                        double* totalTime) {
  return runOperation(functionName, [&](CallText& call) {
    setStatusArguments(call, status, elapsedTime, totalTime);
    presetStatus(status, elapsedTime, totalTime);
    ORLEM& engine = getEngine();
    if (!engine.isAnyChannelActive()) warnNoActiveChannel(call);
    engine.getStatus(status, elapsedTime, totalTime);
    *status += kStatusBase;
  });
}

int TAVRO_getChannelStatusImpl(const char* functionName, int channelId, int* status,
                               double* elapsedTime, double* totalTime) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([channelId, status, elapsedTime, totalTime](StringStream& text) {
      text << "(" << channelId << ", " << Pointer(status) << ", " << Pointer(elapsedTime) << ", "
           << Pointer(totalTime) << ");";
    });
    presetStatus(status, elapsedTime, totalTime);
    IChannel& channel = channelView(channelId);
    if (!channel.isActive()) warnChannelNotActive(call, channelId);
    channel.getChannelStatus(status, elapsedTime, totalTime);
    *status += kStatusBase;
  });
}

int TAVRO_waitUntilCompletedImpl(const char* functionName) {
  return runAllChannels(functionName, [](ORLEM& engine) { engine.waitUntilCompleted(); });
}
