// The mainframe's run model: each channel's run on its clock, the values it puts in the
// channel's memory as they come due, the status word, and the measured-data reply.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "mainframe.h"

namespace tavsim {

namespace {

constexpr int64_t kEndOfTime = std::numeric_limits<int64_t>::max();
constexpr int32_t kRunningBit = 1;
constexpr int32_t kDataBit = 2;

void appendWord(std::string* out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(word >> shift));
}

}  // namespace

bool Mainframe::setTimeScale(double scale) {
  if (!(scale >= 0.0) || !std::isfinite(scale)) return false;
  Clock::time_point now = Clock::now();
  for (auto& [id, state] : channels_) {
    if (!state.run || state.run->stopped) continue;
    state.run->clockBaseNs = runClock(*state.run, now);
    state.run->since = now;
  }
  timeScale_ = scale;
  return true;
}

int64_t Mainframe::runClock(const Run& run, Clock::time_point now) const {
  if (run.stopped) return run.clockBaseNs;
  if (timeScale_ == 0.0) return kEndOfTime;
  double ns = static_cast<double>(run.clockBaseNs) +
              std::chrono::duration<double, std::nano>(now - run.since).count() * timeScale_;
  return ns < static_cast<double>(kEndOfTime) ? static_cast<int64_t>(ns) : kEndOfTime;
}

bool Mainframe::running(const ChannelState& state, Clock::time_point now) const {
  if (!state.run || state.run->stopped) return false;
  return state.faults.endlessRun || runClock(*state.run, now) < state.run->schedule.endNs();
}

int64_t Mainframe::producedCount(const ChannelState& state, Clock::time_point now) const {
  if (!state.run) return 0;
  const RunSchedule& schedule = state.run->schedule;
  int64_t clock = runClock(*state.run, now);
  int64_t produced = schedule.dueCount(clock);
  // Values beyond the program's come at the run's end.
  if (clock >= schedule.endNs() && produced <= kEndOfTime - state.faults.extraValues) {
    produced += state.faults.extraValues;
  }
  return produced;
}

int32_t Mainframe::statusWord(const ChannelState& state, Clock::time_point now) const {
  int32_t word = state.measureReplies.empty() ? 0 : kDataBit;
  if (!state.run) return word;
  const bool going = running(state, now);
  if (going) word |= kRunningBit;
  if (producedCount(state, now) > state.run->taken || (state.faults.leftoverData && !going)) {
    word |= kDataBit;
  }
  return word;
}

void Mainframe::startRun(ChannelState& state, Clock::time_point now) {
  bool measuring = state.settings[TAVSIM_SETTING_MEASURE_ENABLED] != 0;
  state.run = Run{RunSchedule(state.image->program, measuring), 0, now, false, 0};
}

void Mainframe::stopRun(ChannelState& state, Clock::time_point now) {
  if (!state.run || state.run->stopped) return;
  state.run->clockBaseNs = runClock(*state.run, now);
  state.run->stopped = true;
}

void Mainframe::clearData(ChannelState& state, Clock::time_point now) {
  if (state.run) state.run->taken = std::max(state.run->taken, producedCount(state, now));
}

std::string Mainframe::measuredDataReply(ChannelState& state, int32_t count,
                                         Clock::time_point now) {
  int64_t first = state.run ? state.run->taken : 0;
  int64_t values = std::clamp<int64_t>(producedCount(state, now) - first, 0, count);
  uint8_t bits = takeUse(&state.faults.flaggedReplies) ? state.faults.headerBits : 0;
  std::string reply;
  reply.reserve(4 + 4 * static_cast<size_t>(values));
  appendWord(&reply, static_cast<uint32_t>(values) | uint32_t{bits} << 24);
  for (int64_t i = 0; i < values; ++i) {
    float value = measuredValue(state, first + i);
    uint32_t word;
    static_assert(sizeof value == sizeof word, "IEEE 754 single precision expected");
    std::memcpy(&word, &value, sizeof word);
    appendWord(&reply, word);
  }
  // A reply whose header marks it as no data delivers nothing: its values stay in memory.
  if (bits == 0 && state.run) state.run->taken += values;
  return reply;
}

float Mainframe::measuredValue(const ChannelState& state, int64_t index) const {
  const RunSchedule& schedule = state.run->schedule;
  if (state.valueModel == TAVSIM_VALUE_INDEX) return static_cast<float>(index);
  RunSchedule::Value value = index < schedule.valueCount() ? schedule.value(index) : schedule.end();
  if (state.valueModel == TAVSIM_VALUE_TIME) {
    // As the controller adds them: the loop's start and the offset, each in seconds.
    return static_cast<float>(static_cast<double>(value.loopStartNs) / 1e9 +
                              static_cast<double>(value.offsetNs) / 1e9);
  }
  return static_cast<float>(value.volts);
}

}  // namespace tavsim
