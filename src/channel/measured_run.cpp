#include "channel/measured_run.h"

#include <algorithm>
#include <cstring>

#include "channel/channel.h"
#include "core/exception.h"
#include "core/string_stream.h"
#include "io/icommand.h"

namespace tavro {
namespace {

constexpr int kFetchPasses = 5;

}  // namespace

StatusDecision decideStatus(const RunState& state, int statusWord) {
  if (!state.active) {
    return {6, StatusClock::zero, StatusClock::zero, false, false, StatusRefusal::none};
  }
  const bool running = (statusWord & 1) != 0;
  const bool remaining = (statusWord & 2) != 0;
  if (running) {
    return {state.current ? 2 : 5, StatusClock::stopwatch, StatusClock::endTime, false, false,
            StatusRefusal::none};
  }
  if (!state.current) {
    // No run on this compiled state: whatever the instrument still holds belongs to none.
    return {6, StatusClock::zero, StatusClock::endTime, remaining, true, StatusRefusal::none};
  }
  if (state.aborted) {
    // The stopwatch stopped at the abort.
    return {remaining ? 4 : 3, StatusClock::stopwatch, StatusClock::endTime, false, false,
            StatusRefusal::none};
  }
  StatusDecision ended{0, StatusClock::endTime, StatusClock::endTime, false, false,
                       StatusRefusal::none};
  // After a failed transfer nothing more is fetched, so the missing values would never arrive:
  // a caller waiting for the status to change would wait for ever, and status 0 would report
  // every value read while some are lost.
  if (state.corrupted && state.missingValues) {
    ended.refusal = StatusRefusal::valuesNeverArrive;
  } else if (remaining) {
    if (state.missingValues) {
      ended.status = 1;
    } else {
      ended.refusal = StatusRefusal::dataLeftOver;
    }
  }
  return ended;
}

const char MeasuredRun::kCorruption[] =
    "Measurement data corruption is detected on HW. No more data is retrieved. ";

MeasuredRun::MeasuredRun(Channel& channel, StampOf stampOf)
    : channel(channel), stampOf(std::move(stampOf)) {}

MeasuredRun::~MeasuredRun() = default;

CommandException MeasuredRun::neverReaches(int32_t measured, int32_t total) {
  StringStream text;
  text << kCorruption << "*measuredSize = " << measured << " never reaches *totalSize = " << total
       << ".";
  return CommandException(text.take());
}

void MeasuredRun::forget() {
  blocks.clear();
  blocks.shrink_to_fit();
  expectedSize = 0;
  measuredSize = 0;
  corrupted = false;
}

void MeasuredRun::expect(int32_t expected) { expectedSize = expected; }

double* MeasuredRun::nextSlot(int32_t* free) {
  const int32_t at = measuredSize & (kBlockValues - 1);
  // The block's size: what the run expects from the block's first value on, at most a block.
  const int32_t size = std::min(kBlockValues, expectedSize - (measuredSize - at));
  const std::size_t block = static_cast<std::size_t>(measuredSize >> kBlockShift);
  // An exchange that brought nothing may have opened the block already.
  if (blocks.size() == block) blocks.emplace_back(new double[static_cast<std::size_t>(size)]);
  *free = size - at;
  return blocks[block].get() + at;
}

void MeasuredRun::store(const double* values, int32_t count) {
  while (count > 0) {
    int32_t free;
    double* slot = nextSlot(&free);
    const int32_t n = std::min(count, free);
    std::memcpy(slot, values, sizeof(double) * static_cast<std::size_t>(n));
    values += n;
    count -= n;
    measuredSize += n;
  }
}

void MeasuredRun::copyOut(int32_t offset, int32_t count, double* out) const {
  while (count > 0) {
    const int32_t at = offset & (kBlockValues - 1);
    const int32_t n = std::min(count, kBlockValues - at);
    std::memcpy(out, blocks[static_cast<std::size_t>(offset >> kBlockShift)].get() + at,
                sizeof(double) * static_cast<std::size_t>(n));
    out += n;
    offset += n;
    count -= n;
  }
}

void MeasuredRun::fetch() {
  if (corrupted) return;
  for (int pass = 0; pass < kFetchPasses; ++pass) {
    if (measuredSize >= expectedSize) return;
    const int wanted = static_cast<int>(transferBuffer.size());
    int count = wanted;
    ICommand& command = channel.getCommand();
    // A whole exchange that fits the store's block goes straight into it; the rest passes
    // through the transfer buffer, which also catches values beyond those expected.
    int32_t free;
    double* slot = nextSlot(&free);
    const bool direct = free >= wanted;
    // Whatever fails in the exchange (the instrument's error, an I/O failure, a status wait
    // that times out), the block it was carrying may already have left the instrument's
    // memory: a later block would then be stored at its indexes. So any failure ends the
    // fetch for this run, as a refused transfer does.
    try {
      command.getMeasureData(channel.getId(), &count, direct ? slot : transferBuffer.data());
    } catch (const Exception&) {
      corrupted = true;
      throw;
    }
    // An exchange that brings nothing means nothing more is waiting now.
    if (count == 0) return;
    if (direct) {
      measuredSize += count;
      continue;
    }
    const int32_t room = expectedSize - measuredSize;
    store(transferBuffer.data(), std::min(count, room));
    if (count > room) {
      StringStream text;
      text << "The number of measurement data = "
           << static_cast<int64_t>(expectedSize) + count - room
           << " exceeds measureValueSize = " << expectedSize << ".";
      throw GeneralException(text.take());
    }
  }
}

void MeasuredRun::checkGate() {
  if (!channel.isStarted() || !channel.isCompiled()) {
    throw DataOutOfDateException("Result out of date.");
  }
}

void MeasuredRun::refuseMissingValue(int32_t lastIndex, const char* limitText, int32_t limit,
                                     const char* head) {
  if (corrupted) {
    StringStream text;
    text << kCorruption << limitText << limit << ".";
    throw CommandException(text.take());
  }
  if (channel.isAborted()) {
    StringStream text;
    text << "The channel has already been aborted. No more measurement is performed on HW. "
            "*measuredSize = "
         << measuredSize << " may not reach *totalSize = " << expectedSize << ".";
    throw DataNotReadyException(text.take());
  }
  const double r = stampOf(lastIndex) - channel.getStopwatch().getElapsedTime();
  StringStream text;
  text << head;
  if (r > 0) {
    text << " not ready on HW and being taken in " << r << " s";
  } else {
    text << " not ready on SW";
  }
  text << " (Currently, " << measuredSize << " results are ready on SW).";
  throw DataNotReadyException(text.take());
}

void MeasuredRun::getMeasureValueSize(int32_t* measured, int32_t* total) {
  checkGate();
  fetch();
  *measured = measuredSize;
  *total = expectedSize;
  if (corrupted) throw neverReaches(measuredSize, expectedSize);
}

void MeasuredRun::getMeasureValue(int32_t index, double* value) {
  checkGate();
  if (index < 0) throw IllegalParameterException("index", index, 0, expectedSize - 1);
  if (index >= measuredSize) fetch();
  if (index >= measuredSize) {
    refuseMissingValue(index, "index can not be greater than ", measuredSize - 1,
                       "The required result is");
  }
  *value = blocks[static_cast<std::size_t>(index >> kBlockShift)][index & (kBlockValues - 1)];
}

void MeasuredRun::getMeasureValues(int32_t offset, int32_t* size, double* values) {
  checkGate();
  fetch();
  if (offset < 0 || offset > expectedSize - 1) {
    throw IllegalParameterException("offset", offset, 0, expectedSize - 1);
  }
  if (*size < 1) throw IllegalParameterException("size", *size, 1, true);
  if (static_cast<int64_t>(offset) + *size > expectedSize) *size = expectedSize - offset;
  const int32_t end = offset + *size;
  if (end <= measuredSize) {
    copyOut(offset, *size, values);
    return;
  }
  refuseMissingValue(end - 1, "offset + *size can not be greater than ", measuredSize,
                     "All or parts of required results are");
}

}  // namespace tavro
