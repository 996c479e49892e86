#include "api/session_operations.h"

#include <climits>
#include <string>

#include "api/frame.h"
#include "core/argument_checks.h"

using namespace tavro;

namespace {

// A self-test or self-calibration: the result and the instrument's detail text through the
// text-output protocol, with the result preset in between.
template <class Run>
int runSelfExchange(const char* functionName, int* result, char* detail, int* size, Run run) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("detail", detail);
    checkPointer("size", static_cast<const int*>(size));
    call.setArguments([result, detail, size, given = *size](StringStream& text) {
      text << "(" << Pointer(result) << ", " << Pointer(detail) << ", " << Pointer(size) << "("
           << given << "));";
    });
    presetOutput("result", result);
    TextOutput output = beginTextOutput("detail", detail, size);
    // The caller's result is written only once the exchange has succeeded.
    int value = INT_MIN;
    std::string text;
    run(getEngine(), &value, text);
    *result = value;
    endTextOutput(call, "detail", output, text);
  });
}

}  // namespace

int TAVRO_openSessionImpl(const char* functionName, const char* address) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("address", address);
    call.setArguments([address](StringStream& text) { text << "(\"" << address << "\");"; });
    std::string pending;
    getEngine().openSession(address, pending);
    if (!pending.empty()) warnInstrumentErrors(call, pending);
  });
}

int TAVRO_closeSessionImpl(const char* functionName) {
  return runOperation(functionName, [&](CallText& call) {
    call.setNoArguments();
    std::string pending;
    getEngine().closeSession(pending);
    if (!pending.empty()) warnInstrumentErrors(call, pending);
  });
}

int TAVRO_setTimeoutImpl(const char* functionName, double timeout) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([timeout](StringStream& text) { text << "(" << timeout << ");"; });
    checkAtLeastOne("timeout", timeout);
    getEngine().setTimeout(timeout);
  });
}

int TAVRO_initializeImpl(const char* functionName) {
  return runOperation(functionName, [&](CallText& call) {
    call.setNoArguments();
    getEngine().initialize();
  });
}

int TAVRO_doSelfCalibrationImpl(const char* functionName, int* result, char* detail, int* size) {
  return runSelfExchange(
      functionName, result, detail, size,
      [](ORLEM& engine, int* value, std::string& text) { engine.doSelfCalibration(value, text); });
}

int TAVRO_doSelfTestImpl(const char* functionName, int* result, char* detail, int* size) {
  return runSelfExchange(
      functionName, result, detail, size,
      [](ORLEM& engine, int* value, std::string& text) { engine.doSelfTest(value, text); });
}

int TAVRO_getChannelIdSizeImpl(const char* functionName, int* size) {
  return runSizeQuery(functionName, size, [](ORLEM& engine) { return engine.getChannelIdSize(); });
}

int TAVRO_getChannelIdsImpl(const char* functionName, int* channelIds, int* size) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("channelIds", static_cast<const int*>(channelIds));
    checkPointer("size", static_cast<const int*>(size));
    call.setArguments([channelIds, size, given = *size](StringStream& text) {
      text << "(" << Pointer(channelIds) << ", " << Pointer(size) << "(" << given << "));";
    });
    checkPositive("*size", *size);
    const int capacity = *size;
    presetOutput("size", size);
    int count = capacity;
    ORLEM& engine = getEngine();
    engine.getChannelIds(channelIds, count);
    const int total = engine.getChannelIdSize();
    if (capacity < total) warnNotAllStored(call, "channelIds", capacity, total);
    if (capacity > total) warnNotFullyFilledBySize(call, "channelIds", capacity, total);
    *size = count;
  });
}
