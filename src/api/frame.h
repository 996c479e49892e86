#pragma once

// The frame that every implementation function runs in: the call text, pointer tests, output
// presets, the conversion of exceptions into return codes, the size protocols of text and
// array outputs, and the warning routines.

#include <cstdint>
#include <new>
#include <string>

#include "core/call_text.h"
#include "core/exception.h"
#include "engine/orlem.h"

namespace tavro {

// A channel's view (IChannel or ITAVROChannel), obtained the way every channel hands its
// views out: through queryInterface with the view's interface id.
template <class View>
View& viewOf(TAVROChannel& channel) {
  void* view = nullptr;
  channel.queryInterface(View::interfaceId(), &view);
  return *static_cast<View*>(view);
}

// Queues the exception as an error entry under the call text.
void recordError(const std::string& callText, const Exception& error);

// Runs body(call) for the operation entered as functionName and returns 0, or the code of the
// Exception it raised after recording it with the call text as far as it was written; any
// other failure is recorded and returned as an UnknownException (-8). Nothing escapes.
template <class Body>
int runOperation(const char* functionName, Body&& body) noexcept {
  CallText call(functionName);
  try {
    body(call);
    return 0;
  } catch (const Exception& error) {
    try {
      recordError(call.str(), error);
    } catch (...) {
      // The entry could not be built (out of memory); the code still reaches the caller.
    }
    return error.getCode();
  } catch (...) {
    try {
      recordError(call.str(), UnknownException());
    } catch (...) {
    }
    return -8;
  }
}

// Pointer tests. A null pointer is refused with "<name> = 0000000000000000 is an illegal
// pointer.": IllegalStringException for the two text forms, GeneralException for the others.
void checkPointer(const char* name, const char* text);
void checkPointer(const char* name, char* buffer);
void checkPointer(const char* name, const int* value);
void checkPointer(const char* name, const double* value);
void checkPointer(const char* name, const char* const* texts);
// Any other pointer (the caller's array handles of the list variants).
void checkPointer(const char* name, const void* pointer);

// Output presets, written before an operation runs: a zero first byte, the smallest int, the
// lowest finite double. A null pointer is refused with GeneralException as above.
void presetOutput(const char* name, char* buffer);
void presetOutput(const char* name, int* value);
void presetOutput(const char* name, double* value);

// Call text of an operation whose only argument is an output pointer: "(<pointer>);".
inline void setPointerArgument(CallText& call, const void* output) {
  call.setArguments([output](StringStream& text) { text << "(" << Pointer(output) << ");"; });
}

// A size query: the call text, the preset of *size, then what query(engine) reports.
template <class Query>
int runSizeQuery(const char* functionName, int* size, Query query) {
  return runOperation(functionName, [&](CallText& call) {
    setPointerArgument(call, size);
    presetOutput("size", size);
    *size = query(getEngine());
  });
}

// Warning routines. Each composes its text only when the engine will queue or raise it, and
// lets a warning raised as an error pass.
void warnNotFullyFilled(const CallText& call, const char* array, int offsetPlusSize, int total);
void warnNotFullyFilled(const CallText& call, const char* array, int64_t offsetPlusSize,
                        int64_t total);
void warnNotFullyFilledBySize(const CallText& call, const char* array, int size, int total);
void warnNotAllStored(const CallText& call, const char* name, int size, int required);
void warnInstrumentErrors(const CallText& call, const std::string& collected);
void warnNoActiveChannel(const CallText& call);
void warnChannelNotActive(const CallText& call, int channelId);
void warnMessages(const CallText& call, const std::string& text);

// The text-output protocol: a caller buffer of *size characters plus its zero byte.
// beginTextOutput presets the buffer, refuses *size below 1 ("*size"), keeps the capacity and
// presets *size; the buffer and size pointers must have been tested already.
// endTextOutput copies at most the capacity, warns when the text did not fit, and stores the
// number of characters copied in *size.
struct TextOutput {
  char* buffer;
  int* size;
  int capacity;
};
TextOutput beginTextOutput(const char* bufferName, char* buffer, int* size);
void endTextOutput(const CallText& call, const char* bufferName, const TextOutput& output,
                   const std::string& text);

}  // namespace tavro
