// The tavsim_* control interface: thin forwards to the simulator, with the argument checks
// that tavsim.h promises.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "guarded.h"
#include "simulator.h"
#include "tavsim.h"

using tavsim::ChannelState;
using tavsim::guarded;
using tavsim::simulator;

namespace {

constexpr int kDone = 0;
constexpr int kRefused = -1;

tavsim::Mainframe& mainframe() { return simulator().mainframe(); }

// A std::string must not be built from a null pointer, so a null prefix becomes the empty one
// here. That is why the functions taking a prefix check their other arguments but not this one.
std::string prefixOf(const char* commandPrefix) {
  return commandPrefix != nullptr ? commandPrefix : "";
}

// A number of uses is zero or more, or the special value TAVSIM_ALWAYS; any other negative number
// is refused.
bool validCount(int32_t count) { return count >= 0 || count == TAVSIM_ALWAYS; }

// Whether the query of the setting can answer the value: the delays and the DC voltages are
// answered as real numbers and take any finite one; every other setting is answered as an int.
bool answerable(TavsimSetting setting, double value) {
  switch (setting) {
    case TAVSIM_SETTING_FORCE_DELAY:
    case TAVSIM_SETTING_MEASURE_DELAY:
    case TAVSIM_SETTING_DC_VOLTAGE:
    case TAVSIM_SETTING_DC_OUTPUT:
      // Only NaN and the infinities are refused. The range of a command does not apply: 12 V is
      // accepted here, while "QJDV" stops at 10.
      return std::isfinite(value);
    default:
      // NaN fails both comparisons and is refused. A fraction passes, and intReply cuts it when
      // the setting is queried: 1.5 is answered as 1.
      return value >= INT32_MIN && value <= INT32_MAX;
  }
}

// Runs `body` on the state of a TAVRO channel; refused for any other channel, or when body
// returns false (before it changed anything).
template <typename Body>
int onChannel(int32_t channel, Body body) {
  return guarded(kRefused, [&] {
    ChannelState* state = mainframe().channel(channel);
    // The && keeps body from running on a null state. Nothing is rolled back when body returns
    // false, so each body has to finish its checks before its first write.
    return state != nullptr && body(*state) ? kDone : kRefused;
  });
}

}  // namespace

extern "C" {

void tavsim_reset(void) {
  guarded(kRefused, [] {
    // The function returns void, so the result of guarded is dropped and the caller can't learn of
    // a failure.
    simulator().reset();
    return kDone;
  });
}

int tavsim_setIdentity(const char* reply) {
  if (reply == nullptr) return kRefused;
  return guarded(kRefused, [&] {
    mainframe().setIdentity(reply);
    return kDone;
  });
}

int tavsim_setModules(const char* reply) {
  if (reply == nullptr) return kRefused;
  return guarded(kRefused, [&] {
    mainframe().setModules(reply);
    return kDone;
  });
}

int tavsim_setResource(const char* name, int32_t openStatus) {
  // VISA errors are negative and VI_SUCCESS is 0; the positive codes, which are warnings and
  // qualified successes, are refused.
  if (name == nullptr || openStatus > 0) return kRefused;
  return guarded(kRefused, [&] {
    simulator().setResource(name, openStatus);
    return kDone;
  });
}

void tavsim_setSelfTestResult(int32_t result) { mainframe().setSelfTestResult(result); }

void tavsim_setSelfCalibrationResult(int32_t result) {
  mainframe().setSelfCalibrationResult(result);
}

int tavsim_queueError(int32_t code, const char* text, int announce) {
  if (text == nullptr) return kRefused;
  return guarded(kRefused, [&] {
    // nextError later hands out the front entry as it was queued and removes it, so the text has
    // to be a complete "ERRX?" reply by now.
    mainframe().queueError(tavsim::formatErrorEntry(code, text), announce != 0);
    return kDone;
  });
}

int tavsim_queueErrorReply(const char* reply, int announce) {
  if (reply == nullptr) return kRefused;
  return guarded(kRefused, [&] {
    // The text bypasses formatErrorEntry, so a test can queue an entry of any shape, even one that
    // does not parse as a code and a message.
    mainframe().queueError(reply, announce != 0);
    return kDone;
  });
}

int tavsim_armError(const char* commandPrefix, int32_t code, const char* text, int announce) {
  if (text == nullptr) return kRefused;
  return guarded(kRefused, [&] {
    mainframe().armError(prefixOf(commandPrefix), tavsim::formatErrorEntry(code, text),
                         announce != 0);
    return kDone;
  });
}

int32_t tavsim_errorCount(void) { return mainframe().errorCount(); }

int tavsim_setErrorBitPolicy(TavsimErrorBitPolicy policy) {
  // C callers can pass any integer as the enum. The check relies on these two being the lowest and
  // highest policies, so a new one must lie between them or the bounds must change.
  if (policy < TAVSIM_ERROR_BIT_PER_ENTRY || policy > TAVSIM_ERROR_BIT_STUCK) return kRefused;
  mainframe().setErrorBitPolicy(policy);
  return kDone;
}

int tavsim_failFunction(TavsimFunction function, int32_t status, int32_t skip, int32_t times) {
  // The status has to be negative, that is, a VISA error. A negative skip is refused, while times
  // may also be TAVSIM_ALWAYS.
  if (function < 0 || function >= TAVSIM_FUNCTION_COUNT || status >= 0 || skip < 0 ||
      !validCount(times)) {
    return kRefused;
  }
  simulator().failFunction(function, status, skip, times);
  return kDone;
}

int tavsim_setBusy(TavsimBusyStart start, const char* commandPrefix, int32_t polls,
                   double seconds) {
  // The negated comparison also refuses NaN, which a plain "seconds < 0.0" would let through;
  // isfinite then refuses infinity.
  if (start < TAVSIM_BUSY_NOW || start > TAVSIM_BUSY_AFTER_REPLY || !validCount(polls) ||
      !(seconds >= 0.0) || !std::isfinite(seconds)) {
    return kRefused;
  }
  return guarded(kRefused, [&] {
    mainframe().setBusy(start, prefixOf(commandPrefix), polls, seconds);
    return kDone;
  });
}

int tavsim_replaceReply(const char* commandPrefix, const char* reply, int32_t times) {
  if (!validCount(times)) return kRefused;
  return guarded(kRefused, [&] {
    // A null reply is valid here and leaves the optional empty, which stays distinct from "", an
    // empty text.
    std::optional<std::string> replacement;
    if (reply != nullptr) replacement = reply;
    mainframe().replaceReply(prefixOf(commandPrefix), std::move(replacement), times);
    return kDone;
  });
}

int tavsim_setForeignLock(int held) {
  return simulator().setForeignLock(held != 0) ? kDone : kRefused;
}

void tavsim_setDownloadTimeout(double seconds) { mainframe().setDownloadTimeout(seconds); }

void tavsim_clearFaults(void) { simulator().clearFaults(); }

int tavsim_queueMeasureReply(int32_t channel, const void* bytes, size_t count) {
  tavsim::ChannelState* state = mainframe().channel(channel);
  if (state == nullptr || (bytes == nullptr && count > 0)) return kRefused;
  return guarded(kRefused, [&] {
    // The explicit count lets the reply contain zero bytes. "QJMB?" takes one queued reply per
    // command, oldest first and ahead of the channel's memory; a transfer failed through
    // tavsim_failMeasureTransfer leaves the queue untouched.
    state->measureReplies.emplace_back(static_cast<const char*>(bytes), count);
    return kDone;
  });
}

int tavsim_setTimeScale(double scale) { return mainframe().setTimeScale(scale) ? kDone : kRefused; }

int tavsim_setValueModel(int32_t channel, TavsimValueModel model) {
  return onChannel(channel, [&](ChannelState& state) {
    if (model < TAVSIM_VALUE_VOLTAGE || model > TAVSIM_VALUE_TIME) return false;
    state.valueModel = model;
    return true;
  });
}

int tavsim_failMeasureTransfer(int32_t channel, int32_t times) {
  return onChannel(channel, [&](ChannelState& state) {
    if (!validCount(times)) return false;
    // The count replaces the previous one instead of adding to it: 3 followed by 1 leaves one
    // failure. A failed "QJMB?" queues error -300 and sets no reply.
    state.faults.failedTransfers = times;
    return true;
  });
}

int tavsim_setMeasureHeaderBits(int32_t channel, int bits, int32_t times) {
  return onChannel(channel, [&](ChannelState& state) {
    // Only the two top bits of a byte may be set, and at least one must be: 0x40, 0x80 and 0xC0
    // pass, while 0 and 0x41 are refused. The cast to uint8_t below therefore loses nothing.
    if (bits <= 0 || (bits & ~0xC0) != 0 || !validCount(times)) return false;
    state.faults.headerBits = static_cast<uint8_t>(bits);
    state.faults.flaggedReplies = times;
    return true;
  });
}

int tavsim_setExtraMeasureValues(int32_t channel, int32_t count) {
  return onChannel(channel, [&](ChannelState& state) {
    if (count < 0) return false;
    state.faults.extraValues = count;
    return true;
  });
}

int tavsim_setLeftoverData(int32_t channel, int on) {
  return onChannel(channel, [&](ChannelState& state) {
    state.faults.leftoverData = on != 0;
    return true;
  });
}

int tavsim_setEndlessRun(int32_t channel, int on) {
  return onChannel(channel, [&](ChannelState& state) {
    state.faults.endlessRun = on != 0;
    return true;
  });
}

int32_t tavsim_openSessionCount(void) { return simulator().openSessionCount(); }

int32_t tavsim_lockDepth(void) { return simulator().lockDepth(); }

size_t tavsim_traceCount(void) { return simulator().traceCount(); }

int tavsim_traceEntry(size_t index, TavsimTraceEntry* entry) {
  if (entry == nullptr) return kRefused;
  return simulator().traceEntry(index, entry) ? kDone : kRefused;
}

void tavsim_clearTrace(void) { simulator().clearTrace(); }

// Returns the full image size even when the buffer is smaller: with 100 bytes stored and a
// capacity of 40, it copies 40 and returns 100. A null buffer with capacity 0 thus asks for the
// size alone. The result -1 keeps "no image" apart from an image of zero bytes.
int64_t tavsim_getDownload(int32_t channel, void* buffer, size_t capacity) {
  tavsim::ChannelState* state = mainframe().channel(channel);
  if (state == nullptr || !state->image || (buffer == nullptr && capacity > 0)) return -1;
  const std::string& bytes = state->image->bytes;
  size_t copied = std::min(capacity, bytes.size());
  // With capacity 0 the buffer may be null, which memcpy does not allow even for a length of 0.
  if (copied > 0) std::memcpy(buffer, bytes.data(), copied);
  return static_cast<int64_t>(bytes.size());
}

int tavsim_getChannelSetting(int32_t channel, TavsimSetting setting, double* value) {
  tavsim::ChannelState* state = mainframe().channel(channel);
  // The setting indexes the settings directly, so it must be in range before the read; on refusal
  // *value stays unwritten.
  if (state == nullptr || value == nullptr || setting < 0 || setting >= TAVSIM_SETTING_COUNT) {
    return kRefused;
  }
  *value = state->settings[setting];
  return kDone;
}

int tavsim_setChannelSetting(int32_t channel, TavsimSetting setting, double value) {
  tavsim::ChannelState* state = mainframe().channel(channel);
  if (state == nullptr || setting < 0 || setting >= TAVSIM_SETTING_COUNT ||
      !answerable(setting, value)) {
    return kRefused;
  }
  // The value is stored without the side effects or limits of a command. Setting
  // TAVSIM_SETTING_DC_VOLTAGE leaves the output alone until "QJUPD" copies it; to change what
  // "QJMS?" measures at once, set TAVSIM_SETTING_DC_OUTPUT.
  state->settings[setting] = value;
  return kDone;
}

}  // extern "C"
