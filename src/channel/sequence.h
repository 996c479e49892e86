#pragma once

#include <cstdint>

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

}  // namespace tavro
