#pragma once

#include <cstdint>
#include <vector>

namespace tavro {

class Channel;
class StringStream;

// The module's hardware limits on a channel, one check per limit, each throwing
// GeneralException with the limit's message. A channel is checked in the order below, and the
// first two need nothing compiled.

// An active channel needs a sequence; no channel holds more than 512.
void checkSequenceCount(const Channel& channel, bool active);
// Every loop count lies in 1 .. 2^40.
void checkLoopCounts(const Channel& channel);
// The used patterns' counted segments (segments + 1 each, compiled through the pattern cache,
// whose errors pass through) total 1 .. 2048.
void checkCountedSegments(Channel& channel);
// Every force point of the used patterns lies within the limits of the force voltage range in
// the operation mode ("Invalid Force Voltage Range on PG mode." for ranges 3 and 4 in PG).
void checkForceVoltages(const Channel& channel, int32_t forceVoltageRange, int32_t operationMode);

// The detail behind the counted-segments refusal: one sentence for each of the (at most five)
// used patterns with the most counted segments, largest first, of equal ones the one used
// later first, naming the sequences that use it. counted holds each used pattern's count.
void describeLargestPatterns(StringStream& text, const Channel& channel,
                             const std::vector<int64_t>& counted);

}  // namespace tavro
