#pragma once

#include <cstdint>
#include <string>

#include "pattern/event.h"

namespace tavro {

// One row of a pattern's measurement-event table: a measurement event with the index of its
// first value in the pattern's series of measurement values. The row holds copies, not the
// event, so it stays readable after the event is gone (until the table is rebuilt).
struct MeasureEventRecord {
  MeasureEventRecord(int32_t firstValueIndex, int64_t start, int32_t eventIndex, int32_t occurrence,
                     const MeasurementEvent& event);

  // The number of values the event delivers: measurementPoints, or measurementPoints times
  // the averagingTime / 5 samples of each window with raw data. An event of fewer than one
  // point delivers none. Saturates at the int64 range.
  int64_t getValueCount() const;
  // Time in ns of the event's k-th value (0 <= k < getValueCount()): the window start of a
  // single sample, the window middle of an average, the sample's own time with raw data.
  double getValueTime(int64_t k) const;
  // out[i] = shift + the time in seconds of value k + i, for i in 0 .. count - 1: the same sums
  // as shift + getValueTime(k + i) / 1e9, with the event's kind decided once.
  void fillValueTimes(int64_t k, int64_t count, double shift, double* out) const;

  int32_t firstValueIndex;
  int64_t start;
  int32_t eventIndex;
  int64_t time;
  int32_t measurementPoints;
  int64_t measurementInterval;
  int64_t averagingTime;
  int32_t rawData;
  // How many earlier rows carry the same name.
  int32_t occurrence;
  std::string name;
};

}  // namespace tavro
