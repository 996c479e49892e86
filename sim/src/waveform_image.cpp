#include "waveform_image.h"

#include <algorithm>
#include <utility>

namespace tavsim {

namespace {

constexpr int32_t kLayoutError = -300;
constexpr const char* kLayoutText = "Device-specific error; waveform image: ";
constexpr int32_t kRangeError = -222;
constexpr const char* kRangeText = "Data out of range; waveform image: ";

constexpr size_t kSequenceRecordSize = 8;
constexpr size_t kSegmentRecordSize = 20;
constexpr uint16_t kTriggerAtStart = 0x8000;
constexpr uint16_t kSegmentCountMask = 0x7FFF;
constexpr uint8_t kReservedFlags = 0x78;

constexpr size_t kMaxSequences = 512;
constexpr uint64_t kMaxLoops = uint64_t(1) << 40;
constexpr uint64_t kMaxCountedSegments = 2048;
constexpr int64_t kMaxMicrovolts = 10000000;
constexpr uint64_t kMinDurationNs = 10;
constexpr uint64_t kMaxDurationNs = ((uint64_t(1) << 40) - 1) * 10;
constexpr uint64_t kMinIntervalNs = 10;
constexpr uint64_t kMaxIntervalNs = (uint64_t(1) << 27) * 10;
constexpr uint64_t kMaxAveragingNs = (uint64_t(1) << 21) * 10;
constexpr uint64_t kAveragingUnitNs = 5;

// Thrown inside the decoder only, caught by decodeWaveformImage.
struct Refusal {
  ImageError error;
};

[[noreturn]] void refuse(int32_t code, const char* kind, const std::string& detail) {
  throw Refusal{{code, kind + detail}};
}

std::string hexByte(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  return {'0', 'x', digits[(value >> 4) & 15], digits[value & 15]};
}

// The image read from its start, field by field.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  size_t remaining() const { return bytes_.size() - position_; }

  // The next `width` bytes as a big-endian unsigned number; `field` names them when the image
  // ends first.
  uint64_t number(size_t width, const std::string& field) {
    if (remaining() < width) {
      refuse(kLayoutError, kLayoutText,
             "byte count " + std::to_string(bytes_.size()) + " ends inside " + field);
    }
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i) {
      value = value << 8 | static_cast<unsigned char>(bytes_[position_++]);
    }
    return value;
  }
  int32_t signed32(const std::string& field) {
    return static_cast<int32_t>(static_cast<uint32_t>(number(4, field)));
  }

  // The next bytes must be these constants.
  void constants(std::string_view expected, const std::string& field) {
    for (char byte : expected) {
      size_t at = position_;
      unsigned value = static_cast<unsigned>(number(1, field));
      unsigned wanted = static_cast<unsigned char>(byte);
      if (value != wanted) {
        refuse(kLayoutError, kLayoutText,
               "byte " + std::to_string(at) + " is " + hexByte(value) + ", not " + hexByte(wanted));
      }
    }
  }
  void zeros(size_t count, const std::string& field) { constants(std::string(count, '\0'), field); }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

// A table header: two zero bytes, the record count, 16 zero bytes.
size_t tableHeader(Reader& reader, const std::string& field) {
  reader.zeros(2, field);
  size_t count = reader.number(2, field);
  reader.zeros(16, field);
  return count;
}

ImageSegment readSegment(Reader& reader, const std::string& field) {
  ImageSegment segment{};
  segment.endMicrovolts = reader.signed32(field);
  segment.durationNs = reader.number(6, field);
  segment.rangeIndex = static_cast<uint8_t>(reader.number(1, field));
  segment.flags = static_cast<uint8_t>(reader.number(1, field));
  segment.averagingCount = static_cast<uint32_t>(reader.number(4, field));
  segment.intervalNs = static_cast<uint32_t>(reader.number(4, field));
  return segment;
}

WaveformProgram readProgram(std::string_view bytes) {
  Reader reader(bytes);
  WaveformProgram program;
  reader.constants(std::string_view("\x01\x01\x00\x00", 4), "the header");
  reader.zeros(16, "the header");
  size_t sequenceCount = tableHeader(reader, "the header");
  program.sequences.reserve(std::min(sequenceCount, reader.remaining() / kSequenceRecordSize));
  for (size_t k = 0; k < sequenceCount; ++k) {
    std::string field = "sequence " + std::to_string(k);
    uint16_t pattern = static_cast<uint16_t>(reader.number(2, field));
    program.sequences.push_back({pattern, reader.number(6, field)});
  }
  size_t patternCount = tableHeader(reader, "the pattern table header");
  for (size_t j = 0; j < patternCount; ++j) {
    std::string field = "pattern " + std::to_string(j);
    uint16_t word = static_cast<uint16_t>(reader.number(2, field));
    ImagePattern pattern{(word & kTriggerAtStart) != 0, reader.signed32(field), {}};
    size_t segmentCount = word & kSegmentCountMask;
    pattern.segments.reserve(std::min(segmentCount, reader.remaining() / kSegmentRecordSize));
    for (size_t m = 0; m < segmentCount; ++m) {
      pattern.segments.push_back(readSegment(reader, field + " segment " + std::to_string(m)));
    }
    program.patterns.push_back(std::move(pattern));
  }
  if (reader.remaining() != 0) {
    refuse(kLayoutError, kLayoutText,
           "byte count " + std::to_string(bytes.size()) + " exceeds the image size " +
               std::to_string(bytes.size() - reader.remaining()));
  }
  return program;
}

void checkRange(bool inside, const std::string& what, const std::string& allowed) {
  if (!inside) refuse(kRangeError, kRangeText, what + " (allowed: " + allowed + ")");
}

void checkVoltage(int32_t microvolts, const std::string& what) {
  checkRange(microvolts >= -kMaxMicrovolts && microvolts <= kMaxMicrovolts,
             what + " " + std::to_string(microvolts) + " uV", "-10 V to 10 V");
}

void checkSegment(const ImageSegment& segment, const std::string& field) {
  checkVoltage(segment.endMicrovolts, field + ": end voltage");
  checkRange(segment.durationNs >= kMinDurationNs && segment.durationNs <= kMaxDurationNs,
             field + ": duration " + std::to_string(segment.durationNs) + " ns",
             std::to_string(kMinDurationNs) + " to " + std::to_string(kMaxDurationNs) + " ns");
  if ((segment.flags & kReservedFlags) != 0) {
    refuse(kLayoutError, kLayoutText,
           field + ": flags " + hexByte(segment.flags) + " (" + hexByte(kReservedFlags) +
               " must be clear)");
  }
  if ((segment.flags & (kMeasureFirst | kMeasureLater)) == 0) return;
  checkRange(segment.intervalNs >= kMinIntervalNs && segment.intervalNs <= kMaxIntervalNs,
             field + ": measurement interval " + std::to_string(segment.intervalNs) + " ns",
             std::to_string(kMinIntervalNs) + " to " + std::to_string(kMaxIntervalNs) + " ns");
  uint64_t averagingNs = uint64_t(segment.averagingCount) * kAveragingUnitNs;
  checkRange(averagingNs <= kMaxAveragingNs && averagingNs <= segment.intervalNs,
             field + ": averaging time " + std::to_string(averagingNs) + " ns",
             "up to " + std::to_string(kMaxAveragingNs) + " ns and up to the interval");
}

void checkProgram(const WaveformProgram& program) {
  checkRange(!program.sequences.empty() && program.sequences.size() <= kMaxSequences,
             std::to_string(program.sequences.size()) + " sequences",
             "1 to " + std::to_string(kMaxSequences));
  for (size_t k = 0; k < program.sequences.size(); ++k) {
    const ImageSequence& sequence = program.sequences[k];
    std::string field = "sequence " + std::to_string(k);
    if (sequence.pattern >= program.patterns.size()) {
      refuse(kLayoutError, kLayoutText,
             field + " names pattern " + std::to_string(sequence.pattern) + " of " +
                 std::to_string(program.patterns.size()));
    }
    checkRange(sequence.loops >= 1 && sequence.loops <= kMaxLoops,
               field + ": loop count " + std::to_string(sequence.loops),
               "1 to " + std::to_string(kMaxLoops));
  }
  uint64_t counted = 0;
  for (const ImagePattern& pattern : program.patterns) counted += pattern.segments.size() + 1;
  checkRange(counted >= 1 && counted <= kMaxCountedSegments,
             std::to_string(counted) + " segments counting one more per pattern",
             "1 to " + std::to_string(kMaxCountedSegments));
  for (size_t j = 0; j < program.patterns.size(); ++j) {
    const ImagePattern& pattern = program.patterns[j];
    std::string field = "pattern " + std::to_string(j);
    checkVoltage(pattern.initialMicrovolts, field + ": initial voltage");
    for (size_t m = 0; m < pattern.segments.size(); ++m) {
      checkSegment(pattern.segments[m], field + " segment " + std::to_string(m));
    }
  }
}

}  // namespace

std::variant<WaveformProgram, ImageError> decodeWaveformImage(std::string_view bytes) {
  try {
    WaveformProgram program = readProgram(bytes);
    checkProgram(program);
    return program;
  } catch (Refusal& refusal) {
    return std::move(refusal.error);
  }
}

}  // namespace tavsim
