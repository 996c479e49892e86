#include "run_schedule.h"

#include <algorithm>
#include <cmath>

#include "pattern/saturating.h"

namespace tavsim {

namespace {

using tavro::saturatingAdd;
using tavro::saturatingMultiply;

constexpr int64_t kSequenceHoldNs = 50;
constexpr int64_t kSampleNs = 5;  // the averaging unit: raw samples lie 5 ns apart
constexpr int64_t kSingleSampleNs = 10;
constexpr uint8_t kMeasuring = kMeasureFirst | kMeasureLater;

// The last element whose `key` is not above `value`, in a vector sorted by key whose first
// element's key is not above it.
template <typename T>
const T& lastAtOrBefore(const std::vector<T>& items, int64_t value, int64_t T::*key) {
  auto after = std::upper_bound(items.begin(), items.end(), value,
                                [key](int64_t v, const T& item) { return v < item.*key; });
  return *(after - 1);
}

}  // namespace

int64_t RunSchedule::Event::stamp(int64_t k) const {
  return firstStampNs + (k / samples) * intervalNs + (k % samples) * kSampleNs;
}

int64_t RunSchedule::Event::dueCount(int64_t offsetNs) const {
  if (offsetNs < firstStampNs) return 0;
  int64_t since = offsetNs - firstStampNs;
  int64_t point = since / intervalNs;
  if (point >= valueCount / samples) return valueCount;
  return point * samples + std::min(samples, (since - point * intervalNs) / kSampleNs + 1);
}

double RunSchedule::Pattern::volts(int64_t offsetNs) const {
  if (segmentEnds.empty()) return initialMicrovolts / 1e6;
  size_t m =
      std::lower_bound(segmentEnds.begin(), segmentEnds.end(), offsetNs) - segmentEnds.begin();
  int64_t start = m == 0 ? 0 : segmentEnds[m - 1];
  int64_t a = offsetNs - start;
  int64_t b = segmentEnds[m] - offsetNs;
  double p = m == 0 ? initialMicrovolts : segmentMicrovolts[m - 1];
  double q = segmentMicrovolts[m];
  double v = (p * static_cast<double>(b) + q * static_cast<double>(a)) / static_cast<double>(a + b);
  auto rounded = static_cast<int64_t>(std::fabs(v) + 0.5);
  return static_cast<double>(v > 0 ? rounded : -rounded) / 1e6;
}

double RunSchedule::Pattern::endVolts() const {
  return (segmentMicrovolts.empty() ? initialMicrovolts : segmentMicrovolts.back()) / 1e6;
}

RunSchedule::Pattern RunSchedule::plan(const ImagePattern& image, bool measuring) {
  Pattern pattern{image.initialMicrovolts, {}, {}, {}, 0, 0};
  // The events as they open: start, duration, averaging count, flags and interval of their
  // first segment.
  struct Open {
    int64_t start;
    int64_t duration;
    int64_t count;
    uint8_t flags;
    int64_t interval;
  };
  std::vector<Open> open;
  uint8_t previous = 0;
  for (const ImageSegment& segment : image.segments) {
    bool starts = (segment.flags & kMeasureFirst) != 0 ||
                  ((segment.flags & kMeasuring) != 0 && (previous & kMeasuring) == 0);
    if (starts) {
      open.push_back({pattern.lengthNs, 0, std::max<int64_t>(1, segment.averagingCount),
                      segment.flags, segment.intervalNs});
    }
    if ((segment.flags & kMeasuring) != 0) open.back().duration += segment.durationNs;
    previous = segment.flags;
    // Within a decoded image's limits: 2048 segments of at most 2^40 * 10 ns each.
    pattern.lengthNs += static_cast<int64_t>(segment.durationNs);
    pattern.segmentEnds.push_back(pattern.lengthNs);
    pattern.segmentMicrovolts.push_back(segment.endMicrovolts);
  }
  if (!measuring) return pattern;
  for (const Open& event : open) {
    const bool averaging = event.count > 1;
    const bool raw = averaging && (event.flags & kAveragedOnly) == 0;
    const int64_t window = averaging ? kSampleNs * event.count : kSingleSampleNs;
    const int64_t points =
        event.duration < window ? 0 : (event.duration - window) / event.interval + 1;
    const int64_t samples = raw ? event.count : 1;
    // At most one value per 5 ns of the event (the averaging time is within the interval),
    // so this stays far inside the int64 range.
    pattern.events.push_back({event.start + (averaging && !raw ? window / 2 : 0), event.interval,
                              samples, points * samples, pattern.valuesPerLoop});
    pattern.valuesPerLoop += points * samples;
  }
  return pattern;
}

RunSchedule::RunSchedule(const WaveformProgram& program, bool measuring) {
  patterns_.reserve(program.patterns.size());
  for (const ImagePattern& pattern : program.patterns) {
    patterns_.push_back(plan(pattern, measuring));
  }
  int64_t time = 0;
  int64_t values = 0;
  for (size_t k = 0; k < program.sequences.size(); ++k) {
    const ImageSequence& image = program.sequences[k];
    const Pattern& pattern = patterns_[image.pattern];
    const int64_t loops = static_cast<int64_t>(image.loops);
    if (k != 0) time = saturatingAdd(time, kSequenceHoldNs);
    sequences_.push_back({image.pattern, loops, time, values});
    time = saturatingAdd(time, saturatingMultiply(pattern.lengthNs, loops));
    values = saturatingAdd(values, saturatingMultiply(pattern.valuesPerLoop, loops));
  }
  endNs_ = time;
  valueCount_ = values;
}

int64_t RunSchedule::dueCount(int64_t clockNs) const {
  if (clockNs >= endNs_) return valueCount_;
  if (clockNs < 0 || sequences_.empty()) return 0;
  const Sequence& sequence = lastAtOrBefore(sequences_, clockNs, &Sequence::startNs);
  const Pattern& pattern = patterns_[sequence.pattern];
  if (pattern.valuesPerLoop == 0) return sequence.firstValue;
  const int64_t since = clockNs - sequence.startNs;
  const int64_t loop = since / pattern.lengthNs;
  const int64_t loops = std::min(loop, sequence.loops);
  int64_t due =
      saturatingAdd(sequence.firstValue, saturatingMultiply(loops, pattern.valuesPerLoop));
  if (loop >= sequence.loops) return due;  // in the hold after the sequence
  const int64_t offset = since - loop * pattern.lengthNs;
  for (const Event& event : pattern.events) {
    if (offset < event.firstStampNs) break;
    due += event.dueCount(offset);
  }
  return due;
}

RunSchedule::Value RunSchedule::value(int64_t index) const {
  const Sequence& sequence = lastAtOrBefore(sequences_, index, &Sequence::firstValue);
  const Pattern& pattern = patterns_[sequence.pattern];
  const int64_t rel = index - sequence.firstValue;
  const int64_t loop = rel / pattern.valuesPerLoop;
  const int64_t j = rel % pattern.valuesPerLoop;
  const Event& event = lastAtOrBefore(pattern.events, j, &Event::firstValue);
  const int64_t offset = event.stamp(j - event.firstValue);
  const int64_t loopStart =
      saturatingAdd(sequence.startNs, saturatingMultiply(loop, pattern.lengthNs));
  // At the very start of a later loop the output is at the end of the loop before.
  const double volts = offset == 0 && loop > 0 ? pattern.endVolts() : pattern.volts(offset);
  return {loopStart, offset, volts};
}

RunSchedule::Value RunSchedule::end() const {
  const double volts = sequences_.empty() ? 0.0 : patterns_[sequences_.back().pattern].endVolts();
  return {endNs_, 0, volts};
}

}  // namespace tavsim
