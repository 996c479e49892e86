#include "channel/channel.h"

#include "channel/binary_buffer.h"
#include "channel/channel_image.h"
#include "core/exception.h"
#include "core/string_stream.h"
#include "io/icommand.h"
#include "pattern/saturating.h"

namespace tavro {
namespace {

SequenceHelperHit findIn(const std::vector<SequenceHelper>& table, int64_t value,
                         int64_t SequenceHelper::*offset) {
  if (table.empty() || value < 0) return {-1, false, false};
  int lo = 0;
  int hi = static_cast<int>(table.size()) - 1;
  int mid = 0;
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    int64_t probed = table[mid].*offset;
    if (probed == value) return {mid, true, true};
    if (value > probed) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return {value > table[mid].*offset ? mid : mid - 1, false, true};
}

}  // namespace

SequenceHelperHit findSequenceHelper(const std::vector<SequenceHelper>& table, int64_t value) {
  return findIn(table, value, &SequenceHelper::firstOffset);
}

SequenceHelperHit findSequenceHelperByTime(const std::vector<SequenceHelper>& table,
                                           int64_t value) {
  return findIn(table, value, &SequenceHelper::secondOffset);
}

const SequenceHelper& rowAt(const std::vector<SequenceHelper>& table, SequenceHelperHit hit) {
  if (!hit.found || hit.row < 0) throw GeneralException("Internal error occurs.");
  return table[hit.row];
}

const void* IChannel::interfaceId() {
  static const char id = 0;
  return &id;
}

const void* ITAVROChannel::interfaceId() {
  static const char id = 0;
  return &id;
}

Channel::Channel(int32_t channelId, ICommand* command)
    : channelId(channelId),
      moduleSlot(channelId / 100),
      moduleChannel(channelId % 100),
      command(command),
      stopwatch(std::make_unique<Stopwatch>()) {}

Channel::~Channel() = default;

ICommand& Channel::getCommand() {
  if (!command) throw IllegalContextException("A session has not opened yet.");
  return *command;
}

void Channel::setCommand(ICommand* newCommand) {
  command = newCommand;
  if (command && updateListener) updateListener->updateCommand(command);
}

const char* Channel::getAddress() const { return command ? command->getAddress() : "PnH9020M"; }

void Channel::addSequence(Pattern& pattern, int64_t loopCount) {
  compiled = false;
  auto [entry, added] =
      patternIndexByName.try_emplace(pattern.getName(), static_cast<int32_t>(patterns.size()));
  if (added) patterns.push_back(&pattern);
  sequences.emplace_back(entry->second, loopCount);
  pattern.addListener(this);
}

const Sequence& Channel::getSequence(int32_t index) const {
  if (index < 0 || index >= getSequenceCount()) {
    throw SequenceNotFoundException("Internal error occurs.");
  }
  return sequences[index];
}

Pattern& Channel::getSourcePattern(int32_t index) const {
  if (index < 0 || index >= getPatternCount()) {
    throw PatternNotFoundException("Internal error occurs.");
  }
  return *patterns[index];
}

CompiledPattern& Channel::getPattern(int32_t index) {
  return *getSourcePattern(index).getCompiledPattern(this);
}

void Channel::patternModified(std::intptr_t) { compiled = false; }

bool Channel::isCompiled() {
  if (!compiled) return false;
  for (const Pattern* pattern : patterns) {
    if (!pattern->isMeasureEventTableValid()) {
      compiled = false;
      return false;
    }
  }
  return true;
}

void Channel::compile() {
  for (Pattern* pattern : patterns) {
    if (!pattern->isMeasureEventTableValid()) pattern->compileMeasureEvents();
  }
  sequenceIndex.clear();
  sequenceIndex.reserve(sequences.size());
  // Loop counts are not validated yet here, so the running totals saturate instead of
  // overflowing; validation refuses such a channel before anything reaches the instrument.
  int64_t pointOffset = 0;
  int64_t timeOffset = 0;
  const int32_t last = getSequenceCount() - 1;
  for (int32_t k = 0; k <= last; ++k) {
    const Sequence& sequence = sequences[k];
    const Pattern& pattern = patternOf(sequence);
    int32_t n = pattern.getForceTimeSize();
    int64_t d = n > 0 ? pattern.getLength() : 0;
    int64_t loops = sequence.getLoopCount();
    if (n != 0) sequenceIndex.push_back({pointOffset, timeOffset, n, d, loops, k});
    pointOffset = saturatingAdd(pointOffset, saturatingMultiply(n, loops));
    timeOffset = saturatingAdd(timeOffset, saturatingMultiply(d, loops));
    if (k != last) {
      pointOffset = saturatingAdd(pointOffset, 1);
      timeOffset = saturatingAdd(timeOffset, kSequenceGap);
    }
  }
  forceValueSize = pointOffset;
  compiled = true;
  downloaded = false;
  started = false;
  aborted = false;
  endTime = 0.0;
}

int64_t Channel::getForceValueSize() {
  if (!isCompiled()) compile();
  return forceValueSize;
}

template <class Entry>
void Channel::walkForcePoints(int64_t offset, int32_t* size, Entry entry) {
  if (!isCompiled()) compile();
  if (offset < 0 || offset > forceValueSize - 1) {
    throw IllegalParameterException("offset", offset, int64_t{0}, forceValueSize - 1);
  }
  if (*size < 1) throw IllegalParameterException("size", *size, 1, true);
  const SequenceHelper& row = rowAt(sequenceIndex, findSequenceHelper(sequenceIndex, offset));
  int64_t rel = offset - row.firstOffset;
  int64_t loop = rel / row.countPerLoop;
  int32_t point = static_cast<int32_t>(rel % row.countPerLoop);
  int64_t t = saturatingAdd(row.secondOffset, saturatingMultiply(loop, row.amountPerLoop));
  const int32_t wanted = *size;
  int32_t written = 0;
  const int32_t last = getSequenceCount() - 1;
  for (int32_t s = row.sequence; s <= last; ++s) {
    const Sequence& sequence = sequences[s];
    const Pattern& pattern = patternOf(sequence);
    const int32_t n = pattern.getForceTimeSize();
    const int64_t length = pattern.getLength();
    for (; loop < sequence.getLoopCount(); ++loop) {
      for (; point < n; ++point) {
        entry(written++, t, pattern, point, false);
        if (written == wanted) return;
      }
      point = 0;
      t = saturatingAdd(t, length);
    }
    if (s != last) {
      t = saturatingAdd(t, kSequenceGap);
      entry(written++, t, pattern, n - 1, true);
      if (written == wanted) return;
    }
    loop = 0;
  }
  *size = written;
}

void Channel::getForceTimes(int64_t offset, int32_t* size, double* times) {
  walkForcePoints(offset, size,
                  [times](int32_t i, int64_t t, const Pattern& pattern, int32_t point, bool gap) {
                    double loopStart = static_cast<double>(t) / 1e9;
                    times[i] = gap ? loopStart : loopStart + pattern.getForceTime(point);
                  });
}

void Channel::getForceValues(int64_t offset, int32_t* size, double* values) {
  walkForcePoints(offset, size,
                  [values](int32_t i, int64_t, const Pattern& pattern, int32_t point, bool) {
                    values[i] = pattern.getForceValue(point);
                  });
}

void Channel::refuseWithoutPoints(const char* name, int64_t index) {
  if (forceValueSize != 0) {
    throw IllegalParameterException(name, index, int64_t{0}, forceValueSize - 1);
  }
  StringStream text;
  text << "There is no sequence on channel " << channelId << ".";
  throw IllegalContextException(text.take());
}

double Channel::forcePoint(int64_t index, void (Channel::*walk)(int64_t, int32_t*, double*)) {
  if (!isCompiled()) compile();
  if (index < 0 || index > forceValueSize - 1) refuseWithoutPoints("index", index);
  double entry;
  int32_t one = 1;
  (this->*walk)(index, &one, &entry);
  return entry;
}

double Channel::getForceTime(int64_t index) { return forcePoint(index, &Channel::getForceTimes); }

double Channel::getForceValue(int64_t index) { return forcePoint(index, &Channel::getForceValues); }

int64_t Channel::getTotalTime() {
  if (!isCompiled()) compile();
  double nanoseconds = getForceTime(forceValueSize - 1) * 1e9;
  // Only a channel whose times saturated (loop counts beyond every limit) ends that late.
  if (!(nanoseconds < 9223372036854775807.0)) return INT64_MAX;
  return static_cast<int64_t>(nanoseconds);
}

double Channel::getInterpolatedForceValue(int64_t time) {
  if (!isCompiled()) compile();
  const int64_t total = getTotalTime();
  if (time < 0 || time > total) {
    throw IllegalParameterException("time", static_cast<double>(time) / 1e9, 0.0,
                                    static_cast<double>(total) / 1e9);
  }
  const SequenceHelper& row = rowAt(sequenceIndex, findSequenceHelperByTime(sequenceIndex, time));
  const Pattern& pattern = patternOf(sequences[row.sequence]);
  const int64_t d = row.amountPerLoop;
  // A pattern without vectors lasts no time and holds its initial voltage.
  if (d == 0) return pattern.getInterpolatedForceValue(0);
  const int64_t rel = time - row.secondOffset;
  const int64_t r = rel % d;
  if ((rel == 0 || r != 0) && rel <= saturatingMultiply(d, row.loopCountOrCycle)) {
    return pattern.getInterpolatedForceValue(r);
  }
  // The end of a loop, or the hold after the sequence.
  return pattern.getInterpolatedForceValue(d);
}

void Channel::download() {
  if (!isActive()) return;
  if (!isCompiled()) compile();
  if (downloaded) return;
  BinaryBuffer image;
  buildChannelImage(image, *this);
  getCommand().loadWaveform(channelId, image.getSize(), image.getData());
  downloaded = true;
}

void Channel::execute() {
  if (!isActive()) return;
  // Taken first: it compiles a channel that is not compiled, which would clear the flags.
  const double end = getForceTime(getForceValueSize() - 1);
  started = true;
  aborted = false;
  endTime = end;
  stopwatch->reset();
  stopwatch->start();
}

void Channel::update() {
  if (isActive()) download();
  getCommand().updateChannel(channelId);
}

void Channel::onAbort() {
  if (!isActive()) return;
  aborted = true;
  stopwatch->stop();
}

void Channel::abort() {
  // The session first: without one the run flags stay as they are.
  ICommand& session = getCommand();
  onAbort();
  session.abortChannel(channelId);
}

void Channel::connect() { getCommand().connect(channelId); }

void Channel::disconnect() { getCommand().disconnect(channelId); }

void Channel::reset() {
  compiled = false;
  downloaded = false;
  started = false;
  aborted = false;
  endTime = 0.0;
  setCommand(command);
}

}  // namespace tavro
