#include "channel/channel.h"

#include "channel/binary_buffer.h"
#include "channel/channel_image.h"
#include "core/exception.h"
#include "core/string_stream.h"
#include "io/icommand.h"

namespace tavro {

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

void Channel::beginCompile() {
  for (Pattern* pattern : patterns) {
    if (!pattern->isMeasureEventTableValid()) pattern->compileMeasureEvents();
  }
  downloaded = false;
  forgetRun();
}

void Channel::forgetRun() {
  started = false;
  aborted = false;
  endTime = 0.0;
}

void Channel::compile() {
  beginCompile();
  timeline = Timeline(sequences, patterns);
  forceValueSize = timeline.getPointCount();
  compiled = true;
}

const Timeline& Channel::getTimeline() {
  if (!isCompiled()) compile();
  return timeline;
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
  const int32_t wanted = *size;
  int32_t written = 0;
  for (TimelineCursor at = timeline.seekPoint(offset); !at.atEnd(); at.next()) {
    entry(written++, at);
    if (written == wanted) return;
  }
  *size = written;
}

void Channel::getForceTimes(int64_t offset, int32_t* size, double* times) {
  walkForcePoints(offset, size, [times](int32_t i, const TimelineCursor& at) {
    const double loopStart = static_cast<double>(at.getLoopStart()) / 1e9;
    times[i] = at.isHold() ? loopStart : loopStart + at.getPattern().getForceTime(at.getItem());
  });
}

void Channel::getForceValues(int64_t offset, int32_t* size, double* values) {
  // The hold point is the sequence's last point again.
  walkForcePoints(offset, size, [values](int32_t i, const TimelineCursor& at) {
    values[i] = at.getPattern().getForceValue(at.getItem());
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
  const Timeline::Moment moment = timeline.locateTime(time);
  return moment.row->pattern->getInterpolatedForceValue(moment.withinLoop);
}

void Channel::download() {
  if (!isActive()) return;
  if (!isCompiled()) {
    // A channel over the sequence limits is refused before its sequences (there may be
    // millions) are laid out. The patterns' tables come first, as in the compile, so the
    // first message is the one the compile and the image's validation would give.
    beginCompile();
    validateSequences();
    compile();
  }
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

void Channel::onRunNotStarted() {
  forgetRun();
  stopwatch->reset();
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
  forgetRun();
  setCommand(command);
}

}  // namespace tavro
