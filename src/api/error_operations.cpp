#include "api/error_operations.h"

#include "api/frame.h"
#include "core/argument_checks.h"

using namespace tavro;

namespace {

// A text handed out through a caller buffer of *size characters (plus the zero byte).
template <class Fetch>
int runTextQuery(const char* functionName, const char* bufferName, char* buffer, int* size,
                 Fetch fetch) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer(bufferName, buffer);
    checkPointer("size", static_cast<const int*>(size));
    call.setArguments([buffer, size, given = *size](StringStream& text) {
      text << "(" << Pointer(buffer) << ", " << Pointer(size) << "(" << given << "));";
    });
    TextOutput output = beginTextOutput(bufferName, buffer, size);
    std::string fetched;
    fetch(getEngine(), fetched);
    endTextOutput(call, bufferName, output, fetched);
  });
}

template <class Store>
int runLevelSetting(const char* functionName, int warningLevel, Store store) {
  return runOperation(functionName, [&](CallText& call) {
    call.setArguments([warningLevel](StringStream& text) { text << "(" << warningLevel << ");"; });
    checkRange("warningLevel", warningLevel, 1000, 1003);
    store(getEngine(), warningLevel - 1000);
  });
}

}  // namespace

int TAVRO_getErrorSizeImpl(const char* functionName, int* size) {
  return runSizeQuery(functionName, size, [](ORLEM& engine) { return engine.getErrorSize(); });
}

int TAVRO_getErrorImpl(const char* functionName, char* error, int* size) {
  return runTextQuery(functionName, "error", error, size,
                      [](ORLEM& engine, std::string& text) { engine.getError(text); });
}

int TAVRO_getErrorSummarySizeImpl(const char* functionName, int* size) {
  return runSizeQuery(functionName, size,
                      [](ORLEM& engine) { return engine.getErrorSummarySize(); });
}

int TAVRO_getErrorSummaryImpl(const char* functionName, char* errorSummary, int* size) {
  return runTextQuery(functionName, "errorSummary", errorSummary, size,
                      [](ORLEM& engine, std::string& text) { engine.getErrorSummary(text); });
}

int TAVRO_treatWarningsAsErrorsImpl(const char* functionName, int warningLevel) {
  return runLevelSetting(functionName, warningLevel,
                         [](ORLEM& engine, int level) { engine.treatWarningsAsErrors(level); });
}

int TAVRO_setWarningLevelImpl(const char* functionName, int warningLevel) {
  return runLevelSetting(functionName, warningLevel,
                         [](ORLEM& engine, int level) { engine.setWarningLevel(level); });
}

int TAVRO_getWarningLevelImpl(const char* functionName, int* warningLevel) {
  return runOperation(functionName, [&](CallText& call) {
    setPointerArgument(call, warningLevel);
    presetOutput("warningLevel", warningLevel);
    *warningLevel = getEngine().getWarningLevel() + 1000;
  });
}

int TAVRO_getWarningSummarySizeImpl(const char* functionName, int* size) {
  return runSizeQuery(functionName, size,
                      [](ORLEM& engine) { return engine.getWarningSummarySize(); });
}

int TAVRO_getWarningSummaryImpl(const char* functionName, char* warningSummary, int* size) {
  return runTextQuery(functionName, "warningSummary", warningSummary, size,
                      [](ORLEM& engine, std::string& text) { engine.getWarningSummary(text); });
}

int TAVRO_openLogFileImpl(const char* functionName, const char* fileName) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("fileName", fileName);
    call.setArguments([fileName](StringStream& text) { text << "(\"" << fileName << "\");"; });
    getEngine().openLogFile(fileName);
  });
}

int TAVRO_closeLogFileImpl(const char* functionName) {
  // The call text stays the bare name.
  return runOperation(functionName, [&](CallText&) { getEngine().closeLogFile(); });
}
