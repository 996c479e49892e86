// What one run of a channel's program forces and measures, derived from the decoded waveform
// image without expanding its loops: the run's end, and for every measured value (by its index
// in the run's series) its time stamp and the voltage forced then.
//
// Times are whole ns on the run's clock, which starts at 0 when the run starts. Sequences follow
// each other with a hold of 50 ns between neighbours, in which the output keeps the previous
// sequence's end voltage. In each pattern a measurement event is a run of segments that starts
// at a segment flagged kMeasureFirst (or at a kMeasureLater segment after one that measures
// nothing) and goes on over the kMeasureLater segments after it. With D the event's duration,
// I its interval and c its averaging count (0 counts as 1):
// - c == 1, one sample per point: P = (D - 10) / I + 1 points, value k stamped S0 + k I;
// - c > 1 with kAveragedOnly, one average per point: P = (D - 5c) / I + 1, value k stamped
//   S0 + k I + 5c / 2 (the middle of its window);
// - c > 1 without it, the c raw samples of every point: P = (D - 5c) / I + 1 points of c values
//   each, value k stamped S0 + (k / c) I + (k % c) 5;
// where S0 is the event's start in its pattern. Per loop the values come in the order of the
// events. Sums and products that pass the int64 range stop at its end.
#ifndef TAVSIM_RUN_SCHEDULE_H
#define TAVSIM_RUN_SCHEDULE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "waveform_image.h"

namespace tavsim {

class RunSchedule {
 public:
  // measuring false: the run measures nothing (its value count is 0).
  RunSchedule(const WaveformProgram& program, bool measuring);

  // The run's length: the sum over the sequences of loops times pattern length, and 50 ns
  // between neighbouring sequences.
  int64_t endNs() const { return endNs_; }
  int64_t valueCount() const { return valueCount_; }

  // How many values are stamped at or before clockNs.
  int64_t dueCount(int64_t clockNs) const;

  // A measured value's stamp, as its loop's start and its offset in the pattern, and the
  // voltage forced then.
  struct Value {
    int64_t loopStartNs;
    int64_t offsetNs;
    double volts;
  };
  // Value `index` of the run's series (0 <= index < valueCount()). Its voltage is the ramp's at
  // the stamp, except at the very start of a loop after the first: there the output is still at
  // the pattern's end voltage, where the loop before ended.
  Value value(int64_t index) const;
  // The run's end with the voltage the output holds there (the last pattern's end voltage).
  Value end() const;

 private:
  struct Event {
    int64_t firstStampNs;  // of value 0, in the pattern
    int64_t intervalNs;
    int64_t samples;  // values per point
    int64_t valueCount;
    int64_t firstValue;  // index of value 0 among the values of one loop
    int64_t stamp(int64_t k) const;
    int64_t dueCount(int64_t offsetNs) const;
  };
  struct Pattern {
    int32_t initialMicrovolts;
    std::vector<int64_t> segmentEnds;  // ns from the pattern's start
    std::vector<int32_t> segmentMicrovolts;
    std::vector<Event> events;
    int64_t lengthNs;
    int64_t valuesPerLoop;
    // The voltage at offsetNs (0 <= offsetNs <= lengthNs): the ramp of the segment ending at or
    // after it, rounded half away from zero to whole µV.
    double volts(int64_t offsetNs) const;
    double endVolts() const;
  };
  struct Sequence {
    size_t pattern;  // index into patterns_
    int64_t loops;
    int64_t startNs;
    int64_t firstValue;
  };

  static Pattern plan(const ImagePattern& pattern, bool measuring);

  std::vector<Pattern> patterns_;
  std::vector<Sequence> sequences_;
  int64_t endNs_ = 0;
  int64_t valueCount_ = 0;
};

}  // namespace tavsim

#endif  // TAVSIM_RUN_SCHEDULE_H
