// The module channel's measurement tables, run bookkeeping, fetch of measured values, status
// and result queries.

#include <algorithm>
#include <climits>
#include <cstring>

#include "channel/tavro_channel.h"
#include "core/exception.h"
#include "core/string_stream.h"
#include "io/icommand.h"

namespace tavro {
namespace {

constexpr int kFetchPasses = 5;

// Counts at the interface are ints; a channel whose loops multiply past them is refused.
int32_t countAsInt(int64_t count, int32_t channelId, const char* what) {
  if (count <= INT_MAX) return static_cast<int32_t>(count);
  StringStream text;
  text << "Channel " << channelId << ": the number of " << what << " = " << count
       << " exceeds 2147483647.";
  throw GeneralException(text.take());
}

const char kCorruption[] =
    "Measurement data corruption is detected on HW. No more data is retrieved. ";

// The failed-transfer refusal of a count that will never be complete.
CommandException neverReaches(int32_t measured, int32_t total) {
  StringStream text;
  text << kCorruption << "*measuredSize = " << measured << " never reaches *totalSize = " << total
       << ".";
  return CommandException(text.take());
}

}  // namespace

int32_t TAVROChannel::getMeasureTimeSize() {
  return countAsInt(getTimeline().getValueCount(), getId(), "measurement values");
}

int32_t TAVROChannel::getMeasureEventSize() {
  return countAsInt(getTimeline().getEventCount(), getId(), "measurement events");
}

void TAVROChannel::getMeasureTimes(int32_t offset, int32_t* size, double* times) {
  const int32_t total = getMeasureTimeSize();
  if (offset < 0 || offset > total - 1) {
    throw IllegalParameterException("offset", offset, 0, total - 1);
  }
  if (*size < 1) throw IllegalParameterException("size", *size, 1, true);
  const int32_t wanted = *size;
  int32_t written = 0;
  // A loop's stamps at once: the pattern's own times of its values, moved to the loop's start.
  for (TimelineCursor at = getTimeline().seekValue(offset); !at.atEnd() && written < wanted;
       at.nextLoop()) {
    int32_t run = std::min(wanted - written, at.getItemsLeftInLoop());
    double* stamps = times + written;
    at.getPattern().getMeasureTimes(at.getItem(), &run, stamps);
    const double loopStart = static_cast<double>(at.getLoopStart()) / 1e9;
    for (int32_t i = 0; i < run; ++i) stamps[i] = loopStart + stamps[i];
    written += run;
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
  // Within the series, whose size fits an int (getMeasureEventSize checked the events).
  occurrence.offset = static_cast<int32_t>(row.values.first + at.getLoop() * row.values.perLoop +
                                           firstValueIndex);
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
  std::memcpy(patternName, occurrence.patternName.c_str(), occurrence.patternName.size() + 1);
  std::memcpy(eventName, occurrence.eventName.c_str(), occurrence.eventName.size() + 1);
  *cycle = occurrence.cycle;
  *loop = static_cast<double>(occurrence.loop);
  *count = occurrence.count;
  *offset = occurrence.offset;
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
  const Timeline::ValuePlace place = getTimeline().locateValue(received);
  // Without values there are no events, and none of them can be complete or missing.
  if (!place.row) return 0;
  const TimelineSeries& events = place.row->events;
  if (place.loop == 0 && place.item == 0) return static_cast<int32_t>(events.first);
  return static_cast<int32_t>(events.first + events.perLoop * place.loop +
                              place.row->pattern->getMeasureEventIndexOfValue(place.item));
}

void TAVROChannel::resetMeasuredData() {
  freeMeasuredData();
  if (measureEnabled == kUnknown) {
    int32_t enabled;
    isMeasureEnabled(&enabled);
  }
  measureValueSize = measureEnabled != 0 ? getMeasureTimeSize() : 0;
  measuredSize = 0;
  dataCorrupted = false;
}

void TAVROChannel::execute() {
  resetMeasuredData();
  Channel::execute();
}

void TAVROChannel::fetchMeasuredData() {
  if (dataCorrupted) return;
  for (int pass = 0; pass < kFetchPasses; ++pass) {
    if (measuredSize >= measureValueSize) return;
    int count = static_cast<int>(transferBuffer.size());
    ICommand& command = getCommand();
    // Whatever fails in the exchange (the instrument's error, an I/O failure, a status wait
    // that times out), the block it was carrying may already have left the instrument's
    // memory: a later block would then be stored at its indexes. So any failure ends the
    // fetch for this run, as a refused transfer does.
    try {
      command.getMeasureData(getId(), &count, transferBuffer.data());
    } catch (const Exception&) {
      dataCorrupted = true;
      throw;
    }
    // An exchange that brings nothing means nothing more is waiting now.
    if (count == 0) return;
    for (int i = 0; i < count; ++i) {
      if (measuredSize >= measureValueSize) {
        StringStream text;
        text << "The number of measurement data = "
             << static_cast<int64_t>(measureValueSize) + count - i
             << " exceeds measureValueSize = " << measureValueSize << ".";
        throw GeneralException(text.take());
      }
      measuredValues.push_back(transferBuffer[i]);
      ++measuredSize;
    }
  }
}

void TAVROChannel::checkDataGate() {
  if (!isStarted() || !isCompiled()) throw DataOutOfDateException("Result out of date.");
}

void TAVROChannel::refuseMissingValue(int32_t lastIndex, const char* limitText, int32_t limit,
                                      const char* head) {
  if (dataCorrupted) {
    StringStream text;
    text << kCorruption << limitText << limit << ".";
    throw CommandException(text.take());
  }
  if (isAborted()) {
    StringStream text;
    text << "The channel has already been aborted. No more measurement is performed on HW. "
            "*measuredSize = "
         << measuredSize << " may not reach *totalSize = " << measureValueSize << ".";
    throw DataNotReadyException(text.take());
  }
  const double r = getMeasureTime(lastIndex) - getStopwatch().getElapsedTime();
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

void TAVROChannel::getMeasureValueSize(int32_t* measured, int32_t* total) {
  checkDataGate();
  fetchMeasuredData();
  *measured = measuredSize;
  *total = measureValueSize;
  if (dataCorrupted) throw neverReaches(measuredSize, measureValueSize);
}

void TAVROChannel::getMeasureValue(int32_t index, double* value) {
  checkDataGate();
  if (index < 0) throw IllegalParameterException("index", index, 0, measureValueSize - 1);
  if (index >= measuredSize) fetchMeasuredData();
  if (index >= measuredSize) {
    refuseMissingValue(index, "index can not be greater than ", measuredSize - 1,
                       "The required result is");
  }
  *value = measuredValues[index];
}

void TAVROChannel::getMeasureValues(int32_t offset, int32_t* size, double* values) {
  checkDataGate();
  fetchMeasuredData();
  if (offset < 0 || offset > measureValueSize - 1) {
    throw IllegalParameterException("offset", offset, 0, measureValueSize - 1);
  }
  if (*size < 1) throw IllegalParameterException("size", *size, 1, true);
  if (static_cast<int64_t>(offset) + *size > measureValueSize) *size = measureValueSize - offset;
  const int32_t end = offset + *size;
  if (end <= measuredSize) {
    std::memcpy(values, measuredValues.data() + offset, sizeof(double) * *size);
    return;
  }
  refuseMissingValue(end - 1, "offset + *size can not be greater than ", measuredSize,
                     "All or parts of required results are");
}

void TAVROChannel::getCompletedMeasureEventSize(int32_t* measured, int32_t* total) {
  checkDataGate();
  fetchMeasuredData();
  *measured = getCompletedMeasureEventCount(measuredSize);
  *total = getMeasureEventSize();
  if (dataCorrupted) throw neverReaches(*measured, *total);
}

void TAVROChannel::isMeasureEventCompleted(const char* patternName, const char* eventName,
                                           int32_t cycle, int64_t loop, int32_t count,
                                           int32_t* completed, int32_t* index, int32_t* offset,
                                           int32_t* size) {
  *completed = 0;
  checkDataGate();
  fetchMeasuredData();
  const Timeline& timeline = getTimeline();
  const std::vector<int32_t>* uses = timeline.findSequencesOf(patternName);
  if (!uses || cycle < 0 || cycle >= static_cast<int32_t>(uses->size())) {
    throw EventNotFoundException("Event not found.");
  }
  const TimelineRow& row = timeline.getRow((*uses)[cycle]);
  if (loop < 0 || loop > row.loops - 1) throw EventNotFoundException("Event not found.");
  const int32_t j = row.pattern->getMeasureEventIndex(eventName, count);
  const int64_t found = row.events.first + row.events.perLoop * loop + j;
  EventOccurrence occurrence = eventOccurrence(static_cast<int32_t>(found));
  if (occurrence.patternName != patternName || occurrence.eventName != eventName ||
      occurrence.cycle != cycle || occurrence.loop != loop || occurrence.count != count) {
    throw GeneralException("Inconsistency found.");
  }
  *index = static_cast<int32_t>(found);
  *offset = occurrence.offset;
  *size = occurrence.size;
  if (static_cast<int64_t>(occurrence.offset) + occurrence.size <= measuredSize) {
    *completed = 1;
  } else if (dataCorrupted) {
    *completed = 11000;
    throw CommandException(std::string(kCorruption) +
                           "*completed never becomes TAVRO_MEASURE_EVENT_COMPLETED = 11001.");
  }
}

void TAVROChannel::getChannelStatus(int32_t* status, double* elapsedTime, double* totalTime) {
  if (!isActive()) {
    *status = 6;
    *elapsedTime = 0.0;
    *totalTime = 0.0;
    return;
  }
  fetchMeasuredData();
  int word = 0;
  getCommand().getChannelStatus(getId(), &word);
  const bool running = (word & 1) != 0;
  const bool remaining = (word & 2) != 0;
  const bool current = isStarted() && isCompiled();
  int32_t code;
  double elapsed;
  double total = getEndTime();
  if (running) {
    elapsed = getStopwatch().getElapsedTime();
    code = current ? 2 : 5;
  } else if (current && isAborted()) {
    elapsed = getStopwatch().getElapsedTime();
    code = remaining ? 4 : 3;
  } else if (current) {
    elapsed = total;
    // After a failed transfer nothing more is fetched, so the missing values would never
    // arrive: a caller waiting for the status to change would wait for ever, and status 0
    // would report every value read while some are lost.
    if (dataCorrupted && measuredSize < measureValueSize) {
      throw neverReaches(measuredSize, measureValueSize);
    }
    if (!remaining) {
      code = 0;
    } else if (measuredSize < measureValueSize) {
      code = 1;
    } else {
      StringStream text;
      text << "The expected number of data = " << measuredSize
           << " has already been retrieved but data is still remained in the HW memory.";
      throw GeneralException(text.take());
    }
  } else {
    elapsed = 0.0;
    if (remaining) getCommand().clearBufferChannel(getId());
    // Resetting compiles a changed channel, which forgets the run's end time.
    resetMeasuredData();
    total = getEndTime();
    code = 6;
  }
  *status = code;
  *elapsedTime = elapsed;
  *totalTime = total;
}

}  // namespace tavro
