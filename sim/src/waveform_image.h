// The binary waveform image that "QJLV" downloads to a channel, decoded into the program it
// describes and checked against the module's limits.
//
// Layout (every multi-byte field big-endian): 0x01 0x01 0x00 0x00, 16 zero bytes, 0x00 0x00,
// S (u16), 16 zero bytes; S sequence records (u16 pattern index, u48 loop count); 0x00 0x00,
// N (u16), 16 zero bytes; N pattern records: u16 with the segment count n in bits 0..14 and
// 0x8000 for a trigger at the pattern's start, i32 initial voltage, then n segment records of
// 20 bytes (i32 end voltage, u48 duration, u8 range index, u8 flags, u32 averaging count,
// u32 measurement interval). The size is 40 + 8 S + 20 + the sum of (6 + 20 n).
#ifndef TAVSIM_WAVEFORM_IMAGE_H
#define TAVSIM_WAVEFORM_IMAGE_H

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavsim {

// Segment flags.
inline constexpr uint8_t kMeasureFirst = 0x01;  // first segment of a measurement event
inline constexpr uint8_t kMeasureLater = 0x02;  // a later segment of the same event
inline constexpr uint8_t kAveragedOnly = 0x04;  // averaging without raw data
inline constexpr uint8_t kTriggerOut = 0x80;    // the trigger output is on

struct ImageSegment {
  int32_t endMicrovolts;  // the ramp ends here, starting from the previous end
  uint64_t durationNs;
  uint8_t rangeIndex;       // 0: no range change
  uint8_t flags;            // the k* flags above
  uint32_t averagingCount;  // in units of 5 ns
  uint32_t intervalNs;      // measurement interval
};

struct ImagePattern {
  bool triggerAtStart;
  int32_t initialMicrovolts;
  std::vector<ImageSegment> segments;  // may be empty
};

struct ImageSequence {
  uint16_t pattern;  // index into WaveformProgram::patterns
  uint64_t loops;
};

struct WaveformProgram {
  std::vector<ImageSequence> sequences;
  std::vector<ImagePattern> patterns;
};

// Why an image was refused: the SCPI code and the text of the error entry, without the
// command line ("Data out of range; waveform image: ...").
struct ImageError {
  int32_t code;
  std::string text;
};

// Decodes `bytes`, all the bytes that "QJLV" announced, and checks them: their count against
// the layout's size, the constant and zero fields, the pattern indexes, and the module's
// limits (1..512 sequences, loop counts 1..2^40, 1..2048 segments counting one more per
// pattern, voltages within ±10 V, durations 10 ns..(2^40 - 1) * 10 ns, and for measurement
// segments an interval of 10 ns..2^27 * 10 ns and an averaging time up to 2^21 * 10 ns and
// the interval). The first violation found is returned: -300 "Device-specific error" for
// bytes not in the layout, -222 "Data out of range" for a field beyond a limit.
std::variant<WaveformProgram, ImageError> decodeWaveformImage(std::string_view bytes);

}  // namespace tavsim

#endif  // TAVSIM_WAVEFORM_IMAGE_H
