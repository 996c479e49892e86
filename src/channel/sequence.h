#pragma once

#include <cstdint>
#include <vector>

namespace tavro {

// One entry of a channel's sequence list: a used pattern (by its index in the channel's list
// of used patterns) played loopCount times.
class Sequence {
 public:
  Sequence(int32_t patternIndex, int64_t loopCount)
      : patternIndex(patternIndex), loopCount(loopCount) {}
  Sequence(const Sequence&) = default;
  Sequence& operator=(const Sequence&) = default;
  virtual ~Sequence() = default;

  int32_t getPatternIndex() const { return patternIndex; }
  int64_t getLoopCount() const { return loopCount; }
  void setPatternIndex(int32_t value) { patternIndex = value; }
  void setLoopCount(int64_t value) { loopCount = value; }

 private:
  int32_t patternIndex;
  int64_t loopCount;
};

// One row of a compiled per-sequence table. In the force-point index: firstOffset is the
// sequence's first point over the channel, secondOffset its start time in ns, countPerLoop its
// points per loop, amountPerLoop the loop's duration in ns, loopCountOrCycle its loop count.
// The measurement tables give the fields their own meanings.
struct SequenceHelper {
  int64_t firstOffset;
  int64_t secondOffset;
  int32_t countPerLoop;
  int64_t amountPerLoop;
  int64_t loopCountOrCycle;
  int32_t sequence;
};

// Where a value falls in a table ascending by the searched offset: the row whose offset equals
// it (exact), else the row with the greatest offset below it. found is false for an empty
// table or a negative value, and then row is -1; a value below the first row gives row -1 with
// found true.
struct SequenceHelperHit {
  int row;
  bool exact;
  bool found;
};
SequenceHelperHit findSequenceHelper(const std::vector<SequenceHelper>& table, int64_t value);
// The same search on secondOffset.
SequenceHelperHit findSequenceHelperByTime(const std::vector<SequenceHelper>& table, int64_t value);
// The row a walk starts from: GeneralException "Internal error occurs." without one (also for
// a value before the first row).
const SequenceHelper& rowAt(const std::vector<SequenceHelper>& table, SequenceHelperHit hit);

// The hold between two neighbouring sequences of a channel, in ns: the waveform keeps the
// earlier sequence's end voltage that long.
constexpr int64_t kSequenceGap = 50;

}  // namespace tavro
