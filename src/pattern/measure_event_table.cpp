// The measurement-event table of a pattern and the record of its rows.

#include <algorithm>
#include <climits>

#include "core/exception.h"
#include "pattern/pattern.h"
#include "pattern/saturating.h"

namespace tavro {

MeasureEventRecord::MeasureEventRecord(int32_t firstValueIndex, int64_t start, int32_t eventIndex,
                                       int32_t occurrence, const MeasurementEvent& event)
    : firstValueIndex(firstValueIndex),
      start(start),
      eventIndex(eventIndex),
      time(event.getTime()),
      measurementPoints(event.getMeasurementPoints()),
      measurementInterval(event.getMeasurementInterval()),
      averagingTime(event.getAveragingTime()),
      rawData(event.getRawData()),
      occurrence(occurrence),
      name(event.getName()) {}

int64_t MeasureEventRecord::getValueCount() const {
  // A count below one point would make the value indices of the later rows run backwards.
  if (measurementPoints <= 0) return 0;
  if (rawData != 0 && averagingTime != 0) {
    return std::max<int64_t>(0, saturatingMultiply(measurementPoints, averagingTime / 5));
  }
  return measurementPoints;
}

double MeasureEventRecord::getValueTime(int64_t k) const {
  // Every row lies inside its pattern, so none of these sums passes the pattern's length.
  if (averagingTime == 0) return static_cast<double>(start + k * measurementInterval);
  if (rawData != 0) {
    int64_t samples = averagingTime / 5;
    return static_cast<double>(start + (k / samples) * measurementInterval + (k % samples) * 5);
  }
  return static_cast<double>(start + k * measurementInterval) +
         static_cast<double>(averagingTime) / 2.0;
}

void MeasureEventRecord::fillValueTimes(int64_t k, int64_t count, double shift,
                                        double* out) const {
  if (averagingTime == 0) {
    for (int64_t i = 0; i < count; ++i) {
      out[i] = shift + static_cast<double>(start + (k + i) * measurementInterval) / 1e9;
    }
  } else if (rawData != 0) {
    for (int64_t i = 0; i < count; ++i) out[i] = shift + getValueTime(k + i) / 1e9;
  } else {
    const double middle = static_cast<double>(averagingTime) / 2.0;
    for (int64_t i = 0; i < count; ++i) {
      out[i] = shift + (static_cast<double>(start + (k + i) * measurementInterval) + middle) / 1e9;
    }
  }
}

void Pattern::compileMeasureEvents() {
  int64_t length = getLength();
  std::vector<const MeasurementEvent*> inside;
  for (const EventSlot& slot : events) {
    const Event* event = slot.event.get();
    if (!event || event->getType() != MeasurementEvent::getStaticType()) continue;
    if (event->getTime() < 0 || getEventEnd(*event) > length) continue;
    inside.push_back(static_cast<const MeasurementEvent*>(event));
  }
  // In start order; of several events with one start time the first one set stays.
  std::stable_sort(inside.begin(), inside.end(),
                   [](const Event* a, const Event* b) { return a->getTime() < b->getTime(); });
  inside.erase(
      std::unique(inside.begin(), inside.end(),
                  [](const Event* a, const Event* b) { return a->getTime() == b->getTime(); }),
      inside.end());

  // Built aside, so that a refused table leaves the previous state untouched.
  std::vector<MeasureEventRecord> table;
  std::map<std::string, std::vector<int>> rowsByName;
  table.reserve(inside.size());
  int64_t values = 0;
  for (const MeasurementEvent* event : inside) {
    std::vector<int>& rows = rowsByName[event->getName()];
    auto row = static_cast<int32_t>(table.size());
    auto occurrence = static_cast<int32_t>(rows.size());
    rows.push_back(row);
    table.emplace_back(static_cast<int32_t>(values), event->getTime(), row, occurrence, *event);
    // Tested before the sum: a row's count can itself reach the int64 range.
    int64_t count = table.back().getValueCount();
    if (count > INT_MAX - values) {
      throw GeneralException("The measurement events of the pattern \"" + name +
                             "\" deliver more than 2147483647 values.");
    }
    values += count;
  }
  measureEventTable = std::move(table);
  measureEventRowsByName = std::move(rowsByName);
  measureValueCount = static_cast<int32_t>(values);
  measureEventTableValid = true;
}

int Pattern::getMeasureTimeSize() {
  refreshMeasureEventTable();
  return measureValueCount;
}

int Pattern::getMeasureEventSize() {
  refreshMeasureEventTable();
  return static_cast<int>(measureEventTable.size());
}

const MeasureEventRecord& Pattern::findMeasureEventRecord(int valueIndex) {
  refreshMeasureEventTable();
  if (valueIndex < 0 || valueIndex >= measureValueCount) {
    throw GeneralException("Internal error occurs.");
  }
  // The last row whose first value is not after the value. Rows without values share their
  // first index with the row after them, which is the one that holds the value.
  auto after = std::upper_bound(
      measureEventTable.begin(), measureEventTable.end(), valueIndex,
      [](int index, const MeasureEventRecord& row) { return index < row.firstValueIndex; });
  return *(after - 1);
}

double Pattern::getMeasureTime(int valueIndex) {
  const MeasureEventRecord& row = findMeasureEventRecord(valueIndex);
  return row.getValueTime(valueIndex - row.firstValueIndex) / 1e9;
}

void Pattern::getMeasureTimes(int offset, int* size, double* times, double shift) {
  refreshMeasureEventTable();
  int count = measureValueCount;
  if (offset < 0 || offset >= count)
    throw IllegalParameterException("offset", offset, 0, count - 1);
  if (*size < 1) throw IllegalParameterException("size", *size, 1, true);
  if (static_cast<int64_t>(offset) + *size > count) *size = count - offset;
  const MeasureEventRecord* row = &findMeasureEventRecord(offset);
  int64_t k = offset - row->firstValueIndex;
  // Row by row; a row without values adds none.
  for (int written = 0; written < *size; ++row, k = 0) {
    const int64_t n = std::min<int64_t>(row->getValueCount() - k, *size - written);
    row->fillValueTimes(k, n, shift, times + written);
    written += static_cast<int>(n);
  }
}

void Pattern::getMeasureEvent(int index, std::string& eventName, int& occurrence,
                              int& firstValueIndex, int& valueCount, double& time,
                              int& measurementPoints, double& measurementInterval,
                              double& averagingTime, int& rawData) {
  refreshMeasureEventTable();
  if (index < 0 || index >= getMeasureEventSize()) throw GeneralException("Internal error occurs.");
  const MeasureEventRecord& row = measureEventTable[index];
  eventName = row.name;
  occurrence = row.occurrence;
  firstValueIndex = row.firstValueIndex;
  // The table build has checked that every count fits.
  valueCount = static_cast<int>(row.getValueCount());
  time = static_cast<double>(row.start) / 1e9;
  measurementPoints = row.measurementPoints;
  measurementInterval = static_cast<double>(row.measurementInterval) / 1e9;
  averagingTime = static_cast<double>(row.averagingTime) / 1e9;
  rawData = row.rawData;
}

int Pattern::getMeasureEventIndexOfValue(int valueIndex) {
  return findMeasureEventRecord(valueIndex).eventIndex;
}

int Pattern::getMeasureEventIndex(const std::string& eventName, int occurrence) {
  refreshMeasureEventTable();
  auto rows = measureEventRowsByName.find(eventName);
  if (rows == measureEventRowsByName.end() || occurrence < 0 ||
      occurrence >= static_cast<int>(rows->second.size())) {
    throw EventNotFoundException("Event not found.");
  }
  return rows->second[occurrence];
}

}  // namespace tavro
