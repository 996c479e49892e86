// The module channel: construction, the settings cache and the run as parts, the pattern
// compiler and the hardware limits, the run start and status, and the measurement times and
// events as walks over the timeline.

#include "channel/tavro_channel.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "channel/hardware_limits.h"
#include "core/exception.h"
#include "core/string_stream.h"
#include "io/icommand.h"

namespace tavro {
namespace {

// Counts, indexes and offsets at the interface are ints, while a channel's loops multiply its
// series far beyond them: a number (never negative) that an int cannot carry is refused with
// its value, never cut. `what` names it ("number of measurement values").
int32_t fitInt(int64_t value, int32_t channelId, const char* what) {
  if (value <= INT_MAX) return static_cast<int32_t>(value);
  StringStream text;
  text << "Channel " << channelId << ": the " << what << " = " << value << " exceeds 2147483647.";
  throw GeneralException(text.take());
}

// Stamps up to `wanted` values from the cursor on, to the end of its sequence at most, and
// leaves the cursor behind them. A value's stamp is its loop's start plus its time within the
// loop, each in seconds. Those within-loop times are the same in every loop of the sequence:
// when the values span more than one whole loop, they are computed once, into the place of the
// first whole loop, and every later loop's start is added to them there, that loop's own
// start last. The sums are the same doubles as computed one stamp at a time, at the cost of an
// addition per stamp instead of a conversion and a division.
int32_t stampSequence(TimelineCursor& at, int32_t wanted, double* out) {
  const TimelineRow& row = at.getRow();
  const int32_t perLoop = row.values.perLoop;
  double* within = nullptr;
  double withinLoopStart = 0.0;
  int32_t written = 0;
  for (; !at.atEnd() && &at.getRow() == &row && written < wanted; at.nextLoop()) {
    const int32_t item = at.getItem();
    int32_t count = std::min(wanted - written, perLoop - item);
    const double loopStart = static_cast<double>(at.getLoopStart()) / 1e9;
    double* stamps = out + written;
    if (within) {
      // Every loop after the first whole one begins at item 0.
      for (int32_t i = 0; i < count; ++i) stamps[i] = loopStart + within[i];
    } else if (item == 0 && wanted - written > perLoop && at.getLoop() + 1 < row.loops) {
      row.pattern->getMeasureTimes(0, &count, stamps);
      within = stamps;
      withinLoopStart = loopStart;
    } else {
      row.pattern->getMeasureTimes(item, &count, stamps, loopStart);
    }
    written += count;
  }
  if (within) {
    for (int32_t i = 0; i < perLoop; ++i) within[i] = withinLoopStart + within[i];
  }
  return written;
}

constexpr const char* kOffsetOfEvent = "offset of the measurement event";

}  // namespace

TAVROChannel::TAVROChannel(int32_t channelId, ICommand* command)
    : Channel(channelId, command),
      settings(*this),
      run(*this, [this](int32_t index) { return getMeasureTime(index); }) {
  setUpdateListener(this);
  reset();
}

TAVROChannel::~TAVROChannel() = default;

CompiledPattern* TAVROChannel::compilePattern(const Pattern& pattern) {
  return new HWPattern(pattern);
}

const void* TAVROChannel::getTypeId() {
  static const char tag = 0;
  return &tag;
}

const HWPattern& TAVROChannel::getHWPattern(int32_t index) {
  // Every module channel compiles under the same key, so the cached form is an HWPattern.
  return static_cast<const HWPattern&>(getPattern(index));
}

void TAVROChannel::queryInterface(const void* id, void** out) {
  if (id && id == ITAVROChannel::interfaceId()) {
    *out = static_cast<ITAVROChannel*>(this);
  } else if (id && id == IChannel::interfaceId()) {
    *out = static_cast<IChannel*>(this);
  } else {
    throw NoInterfaceException("Function not supported.");
  }
}

void TAVROChannel::reset() {
  run.forget();
  settings.forget();
  Channel::reset();
}

void TAVROChannel::onRunNotStarted() {
  run.forget();
  Channel::onRunNotStarted();
}

void TAVROChannel::updateCommand(ICommand*) { settings.readBack(); }

bool TAVROChannel::isActive() { return settings.isActive(); }

void TAVROChannel::validateSequences() {
  checkSequenceCount(*this, isActive());
  checkLoopCounts(*this);
}

void TAVROChannel::validate() {
  validateSequences();
  checkCountedSegments(*this);
  checkForceVoltages(*this, settings.getCachedForceVoltageRange(),
                     settings.getCachedOperationMode());
}

void TAVROChannel::setOperationMode(int32_t mode) { settings.setOperationMode(mode); }
void TAVROChannel::getOperationMode(int32_t* mode) { settings.getOperationMode(mode); }
void TAVROChannel::setForceVoltageRange(int32_t range) { settings.setForceVoltageRange(range); }
void TAVROChannel::getForceVoltageRange(int32_t* range) { settings.getForceVoltageRange(range); }
void TAVROChannel::setForceDelay(double seconds) { settings.setForceDelay(seconds); }
void TAVROChannel::getForceDelay(double* seconds) { settings.getForceDelay(seconds); }
void TAVROChannel::setMeasureMode(int32_t mode) { settings.setMeasureMode(mode); }
void TAVROChannel::getMeasureMode(int32_t* mode) { settings.getMeasureMode(mode); }
void TAVROChannel::setMeasureVoltageRange(int32_t range) {
  settings.setMeasureVoltageRange(range);
}
void TAVROChannel::getMeasureVoltageRange(int32_t* range) {
  settings.getMeasureVoltageRange(range);
}
void TAVROChannel::setMeasureCurrentRange(int32_t range) {
  settings.setMeasureCurrentRange(range);
}
void TAVROChannel::getMeasureCurrentRange(int32_t* range) {
  settings.getMeasureCurrentRange(range);
}
void TAVROChannel::setTriggerOutMode(int32_t mode, int32_t polarity) {
  settings.setTriggerOutMode(mode, polarity);
}
void TAVROChannel::getTriggerOutMode(int32_t* mode, int32_t* polarity) {
  settings.getTriggerOutMode(mode, polarity);
}
void TAVROChannel::setMeasureDelay(double seconds) { settings.setMeasureDelay(seconds); }
void TAVROChannel::getMeasureDelay(double* seconds) { settings.getMeasureDelay(seconds); }
void TAVROChannel::setMeasureEnabled(int32_t enabled) { settings.setMeasureEnabled(enabled); }
void TAVROChannel::isMeasureEnabled(int32_t* enabled) { settings.isMeasureEnabled(enabled); }
void TAVROChannel::dcforceVoltage(double volts) { settings.dcforceVoltage(volts); }
void TAVROChannel::dcmeasureValue(double* value) { settings.dcmeasureValue(value); }
void TAVROChannel::dcmeasureAveragedValue(int32_t count, int32_t interval, double* value) {
  settings.dcmeasureAveragedValue(count, interval, value);
}

void TAVROChannel::getMeasureValueSize(int32_t* measured, int32_t* total) {
  run.getMeasureValueSize(measured, total);
}
void TAVROChannel::getMeasureValue(int32_t index, double* value) {
  run.getMeasureValue(index, value);
}
void TAVROChannel::getMeasureValues(int32_t offset, int32_t* size, double* values) {
  run.getMeasureValues(offset, size, values);
}

void TAVROChannel::resetMeasuredData() {
  run.forget();
  if (!isActive()) return;
  const int32_t expected = settings.getMeasureEnabledReadingOnce() != 0 ? getMeasureTimeSize() : 0;
  run.expect(expected);
}

void TAVROChannel::execute() {
  resetMeasuredData();
  Channel::execute();
}

void TAVROChannel::getChannelStatus(int32_t* status, double* elapsedTime, double* totalTime) {
  // An inactive channel asks the instrument nothing.
  RunState state{false, false, false, false, false};
  int word = 0;
  if (isActive()) {
    run.fetch();
    getCommand().getChannelStatus(getId(), &word);
    state = {true, isStarted() && isCompiled(), isAborted(), run.isCorrupted(),
             run.getMeasuredSize() < run.getExpectedSize()};
  }
  const StatusDecision decision = decideStatus(state, word);
  switch (decision.refusal) {
    case StatusRefusal::none:
      break;
    case StatusRefusal::valuesNeverArrive:
      throw MeasuredRun::neverReaches(run.getMeasuredSize(), run.getExpectedSize());
    case StatusRefusal::dataLeftOver: {
      StringStream text;
      text << "The expected number of data = " << run.getMeasuredSize()
           << " has already been retrieved but data is still remained in the HW memory.";
      throw GeneralException(text.take());
    }
  }
  if (decision.clearInstrumentBuffer) getCommand().clearBufferChannel(getId());
  if (decision.resetData) resetMeasuredData();
  auto timeOf = [this](StatusClock clock) {
    switch (clock) {
      case StatusClock::stopwatch:
        return getStopwatch().getElapsedTime();
      case StatusClock::endTime:
        return getEndTime();
      case StatusClock::zero:
        break;
    }
    return 0.0;
  };
  *status = decision.status;
  *elapsedTime = timeOf(decision.elapsed);
  *totalTime = timeOf(decision.total);
}

int32_t TAVROChannel::getMeasureTimeSize() {
  return fitInt(getTimeline().getValueCount(), getId(), "number of measurement values");
}

int32_t TAVROChannel::getMeasureEventSize() {
  return fitInt(getTimeline().getEventCount(), getId(), "number of measurement events");
}

void TAVROChannel::getMeasureTimes(int32_t offset, int32_t* size, double* times) {
  const int32_t total = getMeasureTimeSize();
  if (offset < 0 || offset > total - 1) {
    throw IllegalParameterException("offset", offset, 0, total - 1);
  }
  if (*size < 1) throw IllegalParameterException("size", *size, 1, true);
  const int32_t wanted = *size;
  int32_t written = 0;
  for (TimelineCursor at = getTimeline().seekValue(offset); !at.atEnd() && written < wanted;) {
    written += stampSequence(at, wanted - written, times + written);
  }
  *size = written;
}

double TAVROChannel::getMeasureTime(int32_t index) {
  const int32_t total = getMeasureTimeSize();
  if (index < 0 || index > total - 1) {
    if (total != 0) throw IllegalParameterException("index", index, 0, total - 1);
    StringStream text;
    text << "There is no measure event on channel " << getId() << ".";
    throw IllegalContextException(text.take());
  }
  double time;
  int32_t one = 1;
  getMeasureTimes(index, &one, &time);
  return time;
}

TAVROChannel::EventOccurrence TAVROChannel::eventOccurrence(int32_t index) {
  const TimelineCursor at = getTimeline().seekEvent(index);
  // Callers ask for occurrences of the series only; past its end there is no row to read.
  if (at.atEnd()) throw GeneralException("Internal error occurs.");
  const TimelineRow& row = at.getRow();
  EventOccurrence occurrence;
  int32_t firstValueIndex;
  at.getPattern().getMeasureEvent(at.getItem(), occurrence.eventName, occurrence.count,
                                  firstValueIndex, occurrence.size, occurrence.time,
                                  occurrence.points, occurrence.interval,
                                  occurrence.averagingTime, occurrence.rawData);
  occurrence.patternName = at.getPattern().getName();
  occurrence.cycle = row.cycle;
  occurrence.loop = at.getLoop();
  // The values may outnumber the events by far: the callers that hand the offset out check it.
  occurrence.offset = row.values.indexOf(at.getLoop(), firstValueIndex);
  return occurrence;
}

void TAVROChannel::getMeasureEvent(int32_t index, char* patternName, char* eventName,
                                   int32_t* cycle, double* loop, int32_t* count, int32_t* offset,
                                   int32_t* size) {
  const int32_t total = getMeasureEventSize();
  if (index < 0 || index > total - 1) {
    throw IllegalParameterException("index", index, 0, total - 1);
  }
  EventOccurrence occurrence = eventOccurrence(index);
  const int32_t first = fitInt(occurrence.offset, getId(), kOffsetOfEvent);
  std::memcpy(patternName, occurrence.patternName.c_str(), occurrence.patternName.size() + 1);
  std::memcpy(eventName, occurrence.eventName.c_str(), occurrence.eventName.size() + 1);
  *cycle = occurrence.cycle;
  *loop = static_cast<double>(occurrence.loop);
  *count = occurrence.count;
  *offset = first;
  *size = occurrence.size;
}

void TAVROChannel::getMeasureEventAttribute(int32_t index, double* time, int32_t* points,
                                            double* interval, double* averagingTime,
                                            int32_t* rawData) {
  const int32_t total = getMeasureEventSize();
  if (index < 0 || total == 0) throw GeneralException("Internal error occurs.");
  // Beyond the last occurrence there is no event to describe; refused as the event query
  // refuses it.
  if (index > total - 1) throw IllegalParameterException("index", index, 0, total - 1);
  EventOccurrence occurrence = eventOccurrence(index);
  *time = occurrence.time;
  *points = occurrence.points;
  *interval = occurrence.interval;
  *averagingTime = occurrence.averagingTime;
  *rawData = occurrence.rawData;
}

int32_t TAVROChannel::getCompletedMeasureEventCount(int32_t received) {
  if (received < 0) throw GeneralException("Internal error occurs.");
  const Timeline& timeline = getTimeline();
  // An occurrence is complete once its values have all arrived, as isMeasureEventCompleted
  // tells, so one without values once the values before it have: with a value still missing,
  // the occurrences before the one that holds it (those without values that share its place
  // come before it); with none missing, every occurrence, those without values after the last
  // value too.
  int64_t completed = timeline.getEventCount();
  if (received < timeline.getValueCount()) {
    const Timeline::ValuePlace place = timeline.locateValue(received);
    completed = place.row->events.indexOf(
        place.loop, place.row->pattern->getMeasureEventIndexOfValue(place.item));
  }
  return fitInt(completed, getId(), "number of completed measurement events");
}

void TAVROChannel::getCompletedMeasureEventSize(int32_t* measured, int32_t* total) {
  run.checkGate();
  run.fetch();
  *measured = getCompletedMeasureEventCount(run.getMeasuredSize());
  *total = getMeasureEventSize();
  if (run.isCorrupted()) throw MeasuredRun::neverReaches(*measured, *total);
}

void TAVROChannel::isMeasureEventCompleted(const char* patternName, const char* eventName,
                                           int32_t cycle, int64_t loop, int32_t count,
                                           int32_t* completed, int32_t* index, int32_t* offset,
                                           int32_t* size) {
  *completed = 0;
  run.checkGate();
  run.fetch();
  const Timeline& timeline = getTimeline();
  const std::vector<int32_t>* uses = timeline.findSequencesOf(patternName);
  if (!uses || cycle < 0 || cycle >= static_cast<int32_t>(uses->size())) {
    throw EventNotFoundException("Event not found.");
  }
  const TimelineRow& row = timeline.getRow((*uses)[cycle]);
  if (loop < 0 || loop > row.loops - 1) throw EventNotFoundException("Event not found.");
  const int32_t j = row.pattern->getMeasureEventIndex(eventName, count);
  const int32_t found =
      fitInt(row.events.indexOf(loop, j), getId(), "index of the measurement event");
  EventOccurrence occurrence = eventOccurrence(found);
  if (occurrence.patternName != patternName || occurrence.eventName != eventName ||
      occurrence.cycle != cycle || occurrence.loop != loop || occurrence.count != count) {
    throw GeneralException("Inconsistency found.");
  }
  const int32_t first = fitInt(occurrence.offset, getId(), kOffsetOfEvent);
  *index = found;
  *offset = first;
  *size = occurrence.size;
  if (static_cast<int64_t>(first) + occurrence.size <= run.getMeasuredSize()) {
    *completed = 1;
  } else if (run.isCorrupted()) {
    *completed = 11000;
    throw CommandException(std::string(MeasuredRun::kCorruption) +
                           "*completed never becomes TAVRO_MEASURE_EVENT_COMPLETED = 11001.");
  }
}

}  // namespace tavro
