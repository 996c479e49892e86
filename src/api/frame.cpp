#include "api/frame.h"

#include <climits>
#include <cstring>
#include <limits>

#include "core/argument_checks.h"
#include "core/string_stream.h"

namespace tavro {
namespace {

std::string illegalPointer(const char* name, const void* pointer) {
  StringStream text;
  text << name << " = " << Pointer(pointer) << " is an illegal pointer.";
  return text.take();
}

template <class Refusal>
void refuseNull(const char* name, const void* pointer) {
  if (!pointer) throw Refusal(illegalPointer(name, pointer));
}

}  // namespace

void recordError(const std::string& callText, const Exception& error) {
  getEngine().addError(callText, error.getMessage(), error.getCode());
}

void checkPointer(const char* name, const char* text) {
  refuseNull<IllegalStringException>(name, text);
}
void checkPointer(const char* name, char* buffer) {
  refuseNull<IllegalStringException>(name, buffer);
}
void checkPointer(const char* name, const int* value) { refuseNull<GeneralException>(name, value); }
void checkPointer(const char* name, const double* value) {
  refuseNull<GeneralException>(name, value);
}
void checkPointer(const char* name, const char* const* texts) {
  refuseNull<GeneralException>(name, texts);
}
void checkPointer(const char* name, const void* pointer) {
  refuseNull<GeneralException>(name, pointer);
}

void presetOutput(const char* name, char* buffer) {
  refuseNull<GeneralException>(name, buffer);
  buffer[0] = '\0';
}
void presetOutput(const char* name, int* value) {
  refuseNull<GeneralException>(name, value);
  *value = INT_MIN;
}
void presetOutput(const char* name, double* value) {
  refuseNull<GeneralException>(name, value);
  *value = std::numeric_limits<double>::lowest();
}

namespace {

template <class Number>
void warnNotFullyFilledAs(const CallText& call, const char* array, Number offsetPlusSize,
                          Number total) {
  getEngine().addWarning(call, 2, [&] {
    StringStream text;
    text << "All available information is stored in " << array
         << " but the array is not fully filled because offset + *size = " << offsetPlusSize
         << " is greater than the total size = " << total << ".";
    return text.take();
  });
}

}  // namespace

void warnNotFullyFilled(const CallText& call, const char* array, int offsetPlusSize, int total) {
  warnNotFullyFilledAs(call, array, offsetPlusSize, total);
}

void warnNotFullyFilled(const CallText& call, const char* array, int64_t offsetPlusSize,
                        int64_t total) {
  warnNotFullyFilledAs(call, array, offsetPlusSize, total);
}

void warnNotFullyFilledBySize(const CallText& call, const char* array, int size, int total) {
  getEngine().addWarning(call, 2, [&] {
    StringStream text;
    text << "All available information is stored in " << array
         << " but the array is not fully filled because *size = " << size
         << " is greater than the total size = " << total << ".";
    return text.take();
  });
}

void warnNotAllStored(const CallText& call, const char* name, int size, int required) {
  getEngine().addWarning(call, 2, [&] {
    StringStream text;
    text << "Not all information is stored in " << name << " because *size = " << size
         << " is less than the required size = " << required << ".";
    return text.take();
  });
}

void warnInstrumentErrors(const CallText& call, const std::string& collected) {
  getEngine().addWarning(call, 2, [&] {
    return "The following error messages were in the error queue of the instrument:\n" + collected;
  });
}

void warnNoActiveChannel(const CallText& call) {
  getEngine().addWarning(call, 2, [] {
    return std::string("At least, one channel must be in the FastIV mode or PG mode.");
  });
}

void warnChannelNotActive(const CallText& call, int channelId) {
  getEngine().addWarning(call, 1, [&] {
    StringStream text;
    text << "Channel " << channelId << " is not in the FastIV mode or PG mode.";
    return text.take();
  });
}

void warnMessages(const CallText& call, const std::string& text) {
  getEngine().addWarning(call, 1, [&] { return text; });
}

TextOutput beginTextOutput(const char* bufferName, char* buffer, int* size) {
  presetOutput(bufferName, buffer);
  checkPositive("*size", *size);
  TextOutput output{buffer, size, *size};
  presetOutput("size", size);
  return output;
}

void endTextOutput(const CallText& call, const char* bufferName, const TextOutput& output,
                   const std::string& text) {
  std::size_t length = text.size();
  std::size_t n = static_cast<std::size_t>(output.capacity) < length
                      ? static_cast<std::size_t>(output.capacity)
                      : length;
  std::memcpy(output.buffer, text.data(), n);
  output.buffer[n] = '\0';
  // A text longer than an int can count is reported as the largest int.
  int required = length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
  if (n < length) warnNotAllStored(call, bufferName, static_cast<int>(n), required);
  *output.size = static_cast<int>(n);
}

}  // namespace tavro
