#pragma once

#include "channel/binary_buffer.h"

namespace tavro {

class Channel;

// Appends the channel's binary waveform image to an empty buffer: a 40-byte header with the
// sequence count, one 8-byte record per sequence (pattern index, 48-bit loop count), a
// 20-byte header with the pattern count, and one record per used pattern (segment count with
// the trigger-at-start bit, initial voltage, then 20 bytes per segment). Every field is
// big-endian.
//
// The channel is validated first (its exception ends the build before anything is written).
// When the marker file "TAVRO_DEBUG" stands at the fixed location, the build also rewrites the
// channel's four dump files there (".csv", ".seq", ".wav", ".bat"); a dump file that cannot be
// opened is skipped, and every dump file is closed on every way out.
void buildChannelImage(BinaryBuffer& buffer, Channel& channel);

}  // namespace tavro
