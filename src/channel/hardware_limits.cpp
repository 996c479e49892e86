/*
 * Checks one channel against fixed limits on sequence count, loop counts, counted segments and
 * force voltages, and throws GeneralException at the first breach. Each check reads the channel
 * afresh and keeps no state, so what it shares with the others is the channel alone. The segment
 * check goes through the channel's compiled patterns, while the voltage check reads the source
 * patterns. Messages are built only once a limit is broken, and the segment refusal adds a ranking
 * of the largest patterns.
 */
#include "channel/hardware_limits.h"

#include <algorithm>
#include <numeric>

#include "channel/channel.h"
#include "channel/hw_pattern.h"
#include "core/exception.h"
#include "core/string_stream.h"

namespace tavro {
namespace {

// The refusal texts below spell out 512, 1099511627776 and 2048 as literals, so a changed limit
// needs its message changed too.
constexpr int32_t kMaxSequences = 512;
constexpr int64_t kMaxLoopCount = 1099511627776;  // 2^40
constexpr int64_t kMaxCountedVectors = 2048;
constexpr std::size_t kLargestPatterns = 5;
constexpr std::size_t kSequencesNamed = 4;

// The English ordinal suffix of a position counted from 1.
const char* ordinalSuffix(int64_t k) {
  // The teens are tested first because their last digit would mislead: 112 gives 12 here and "th",
  // while 22 falls through to "nd".
  switch (k % 100) {
    case 11:
    case 12:
    case 13:
      return "th";
  }
  switch (k % 10) {
    case 1:
      return "st";
    case 2:
      return "nd";
    case 3:
      return "rd";
  }
  return "th";
}

// The force voltage limits of a range in a mode, in µV.
struct ForceLimits {
  int32_t lower;
  int32_t upper;
};

// Ranges 1 and 2 ignore the mode. Any range outside 1 to 4 takes the last line: ±5 V in mode 2,
// ±10 V otherwise.
ForceLimits forceLimits(int32_t range, int32_t mode) {
  const bool pg = mode == 2;
  switch (range) {
    case 1:
      return {-3000000, 3000000};
    case 2:
      return {-5000000, 5000000};
    case 3:
    case 4:
      if (pg) throw GeneralException("Invalid Force Voltage Range on PG mode.");
      return range == 3 ? ForceLimits{-10000000, 0} : ForceLimits{0, 10000000};
  }
  return pg ? ForceLimits{-5000000, 5000000} : ForceLimits{-10000000, 10000000};
}

// A force point of a pattern: point 0 is the initial voltage, point i the end of vector i.
struct ForcePoint {
  // Not owned; null means that no point has been taken yet.
  const Pattern* pattern;
  int point;
  int32_t voltage;
};

void appendWhere(StringStream& text, const ForcePoint& at) {
  if (at.point == 0) {
    text << "Initial voltage ";
  } else {
    text << "Volatge of " << at.point << ordinalSuffix(at.point) << " vector ";
  }
  text << "on pattern \"" << at.pattern->getName()
       << "\" = " << static_cast<double>(at.voltage) / 1e6 << " [V]";
}

}  // namespace

void checkSequenceCount(const Channel& channel, bool active) {
  const int32_t sequenceCount = channel.getSequenceCount();
  // Zero sequences are refused only on an active channel; an inactive one passes with none.
  if ((active && sequenceCount == 0) || sequenceCount > kMaxSequences) {
    StringStream text;
    text << "Channel " << channel.getId() << ": The number of sequences = " << sequenceCount
         << " is invalid. The value must be 1 <= the number of sequences <= 512.";
    throw GeneralException(text.take());
  }
}

void checkLoopCounts(const Channel& channel) {
  for (int32_t k = 0; k < channel.getSequenceCount(); ++k) {
    const int64_t loops = channel.getSequence(k).getLoopCount();
    if (loops < 1 || loops > kMaxLoopCount) {
      StringStream text;
      text << k + 1 << ordinalSuffix(k + 1) << " sequence of channel " << channel.getId()
           << ": loopCount = " << loops
           << " is invalid. The value must be 1 <= loopCount < = 1099511627776.";
      throw GeneralException(text.take());
    }
  }
}

void checkCountedSegments(Channel& channel) {
  const int32_t patternCount = channel.getPatternCount();
  std::vector<int64_t> counted(static_cast<std::size_t>(patternCount));
  int64_t total = 0;
  for (int32_t j = 0; j < patternCount; ++j) {
    // Every module channel compiles under the same key, so the cached form is an HWPattern.
    const auto& compiled = static_cast<const HWPattern&>(channel.getPattern(j));
    // A pattern compiled to 3 segments counts as 4. The sum is kept in 64 bits, so many large
    // patterns cannot wrap it back under the limit.
    counted[j] = static_cast<int64_t>(compiled.getVectorCount()) + 1;
    total += counted[j];
  }
  // A channel without patterns totals 0 and is refused as well.
  if (total >= 1 && total <= kMaxCountedVectors) return;
  StringStream text;
  text << "Channel " << channel.getId() << ": The number of total vectors (" << patternCount
       << " patterns in " << channel.getSequenceCount() << " sequences) = " << total
       << " is invalid. The value must be 1 <= the number of total vectors <= 2048.";
  describeLargestPatterns(text, channel, counted);
  throw GeneralException(text.take());
}

void describeLargestPatterns(StringStream& text, const Channel& channel,
                             const std::vector<int64_t>& counted) {
  std::vector<int32_t> order(counted.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indexes, not counts, so each entry still identifies its pattern. The tie-break on the
  // index leaves no two entries equal, which makes the unstable sort repeatable: counts {7, 9, 7}
  // give the order 1, 2, 0.
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return counted[a] != counted[b] ? counted[a] > counted[b] : a > b;
  });
  order.resize(std::min(order.size(), kLargestPatterns));
  for (int32_t j : order) {
    std::vector<int32_t> usedIn;
    for (int32_t k = 0; k < channel.getSequenceCount(); ++k) {
      if (channel.getSequence(k).getPatternIndex() == j) usedIn.push_back(k);
    }
    text << "Pattern \"" << channel.getSourcePattern(j).getName() << "\" used in ";
    if (usedIn.size() == 1) {
      text << " sequence " << usedIn.front();
    } else {
      text << static_cast<int64_t>(usedIn.size()) << " sequences (";
      // Users 0, 2, 5, 6 and 9 print as "5 sequences (0, 2, 5, 6, ...)".
      for (std::size_t i = 0; i < usedIn.size() && i < kSequencesNamed; ++i) {
        text << (i ? ", " : "") << usedIn[i];
      }
      if (usedIn.size() > kSequencesNamed) text << ", ...";
      text << ")";
    }
    text << " contains " << counted[j] << (counted[j] == 1 ? " vector. " : " vectors. ");
  }
}

void checkForceVoltages(const Channel& channel, int32_t forceVoltageRange,
                        int32_t operationMode) {
  // Returning here also skips the range and mode test, so ranges 3 and 4 in mode 2 raise nothing
  // on a channel without patterns.
  if (channel.getPatternCount() == 0) return;
  ForcePoint lowest{nullptr, 0, 0};
  ForcePoint highest{nullptr, 0, 0};
  for (int32_t j = 0; j < channel.getPatternCount(); ++j) {
    const Pattern& pattern = channel.getSourcePattern(j);
    // The bound is inclusive because n vectors give n + 1 points.
    for (int point = 0; point <= pattern.getVectorSize(); ++point) {
      int32_t v =
          point == 0 ? pattern.getInitialVoltage() : pattern.getVector(point - 1).getVoltage();
      // The null test lets the first point replace the placeholder 0, which would otherwise hide
      // an all-positive minimum. Strict comparison keeps the earliest of equal extremes for the
      // message.
      if (!lowest.pattern || v < lowest.voltage) lowest = {&pattern, point, v};
      if (!highest.pattern || v > highest.voltage) highest = {&pattern, point, v};
    }
  }
  const ForceLimits limits = forceLimits(forceVoltageRange, operationMode);
  // Values equal to a limit pass. If both limits are broken, only the lower one is reported.
  if (lowest.voltage < limits.lower) {
    StringStream text;
    appendWhere(text, lowest);
    text << " is lower than the lower limit = " << static_cast<double>(limits.lower) / 1e6
         << " [V].";
    throw GeneralException(text.take());
  }
  if (highest.voltage > limits.upper) {
    StringStream text;
    appendWhere(text, highest);
    text << " is greater than the upper limit = " << static_cast<double>(limits.upper) / 1e6
         << " [V].";
    throw GeneralException(text.take());
  }
}

}  // namespace tavro
