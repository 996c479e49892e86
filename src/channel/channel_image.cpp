#include "channel/channel_image.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "channel/channel.h"
#include "channel/hw_pattern.h"
#include "core/exception.h"
#include "core/fixed_text.h"
#include "platform/fixed_files.h"

namespace tavro {
namespace {

// Record sizes in bytes: the image header up to the first sequence record, one sequence record,
// the header of the pattern table, a pattern record without its segments, one segment record.
constexpr int kHeaderSize = 40;
constexpr int kSequenceRecordSize = 8;
constexpr int kPatternHeaderSize = 20;
constexpr int kPatternRecordSize = 6;
constexpr int kSegmentRecordSize = 20;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// The dump files of one build. Each is null when the marker is absent or it did not open.
// Their writes and closes are not checked: the dump is a diagnostic aid beside the image, and a
// dump that cannot be written (a full disk) must not fail the download or export it goes with.
struct DumpFiles {
  File csv;
  File seq;
  File wav;

  ~DumpFiles() {
    // Closed in this order.
    csv.reset();
    seq.reset();
    wav.reset();
  }
};

// A real number of the dump as "%.<decimals>f" writes it in the C locale: printf's decimal point
// would follow the caller's LC_NUMERIC ("0,5" under a German one).
void putFixed(std::FILE* file, double value, int decimals) {
  char text[kFixedTextRoom];
  char* end = writeFixed(text, text + sizeof text, value, decimals);
  std::fwrite(text, 1, static_cast<std::size_t>(end - text), file);
}

void writeZeros(BinaryBuffer& buffer, int count) {
  for (int i = 0; i < count; ++i) buffer.writeByte(0);
}

void writeSequenceRecord(BinaryBuffer& buffer, const Sequence& sequence, std::FILE* seq) {
  buffer.writeShort(static_cast<uint16_t>(sequence.getPatternIndex()));
  buffer.writeLong48(sequence.getLoopCount());
  if (seq) {
    std::fprintf(seq, "%d\t%" PRId64 "\n", sequence.getPatternIndex(), sequence.getLoopCount());
  }
}

void writeVectorRecord(BinaryBuffer& buffer, const HWVector& vector, DumpFiles& dump) {
  buffer.writeInt(vector.getVoltage());
  buffer.writeLong48(vector.getDuration());
  buffer.writeByte(vector.getRangeIndex());
  buffer.writeByte(vector.getFlags());
  buffer.writeInt(vector.getAveragingCount());
  buffer.writeInt(vector.getInterval());
  const int flags = vector.getFlags();
  const int64_t end = vector.getTime() + vector.getDuration();
  if (dump.csv) {
    std::fprintf(dump.csv.get(), "%" PRId64 ", %d, %d, %d, %d, %d, %d, %d, %" PRId64 "\n", end,
                 vector.getVoltage(), flags & 3, (flags & 0x04) ? 1 : 0, vector.getInterval(),
                 vector.getAveragingCount(), vector.getRangeIndex(), flags >> 7,
                 vector.getDuration());
  }
  if (std::FILE* wav = dump.wav.get()) {
    // "%.9f\t%.6f\t%d\t%d\t%.9f\t%.9f\t%d\t%d\n" as the C locale writes it.
    putFixed(wav, static_cast<double>(end) / 1e9, 9);
    std::fputc('\t', wav);
    putFixed(wav, vector.getVoltage() / 1e6, 6);
    std::fprintf(wav, "\t%d\t%d\t", flags & 3, (flags & 0x04) ? 1 : 0);
    putFixed(wav, vector.getInterval() / 1e9, 9);
    std::fputc('\t', wav);
    putFixed(wav, vector.getAveragingCount() * 5e-9, 9);
    std::fprintf(wav, "\t%d\t%d\n", vector.getRangeIndex(), flags >> 7);
  }
}

void writePatternRecord(BinaryBuffer& buffer, const HWPattern& pattern, DumpFiles& dump) {
  const int n = pattern.getVectorCount();
  const int trigger = pattern.isTriggerAtStart() ? 1 : 0;
  buffer.writeShort(static_cast<uint16_t>(n + (trigger ? 0x8000 : 0)));
  buffer.writeInt(pattern.getInitialVoltage());
  const std::string name = pattern.getName();
  if (dump.csv) {
    std::fprintf(dump.csv.get(), "%s, %d, , , , , , , \n", name.c_str(), n);
    std::fputs("Time, Voltage, Measure, Averaging, Interval, Count, Range, TriggerOut, DeltaTime\n",
               dump.csv.get());
    std::fprintf(dump.csv.get(), "0, %d, , , , , , %d, \n", pattern.getInitialVoltage(), trigger);
  }
  if (dump.wav) {
    std::fprintf(dump.wav.get(), "#%s\t%d\n", name.c_str(), n);
    std::fputs("#Time\tVoltage\tMeasure\tAveraging\tInterval\tCount\tRange\tTriggerOut\n",
               dump.wav.get());
    std::fprintf(dump.wav.get(), "-\t%d\t%d\n", pattern.getInitialVoltage(), trigger);
  }
  for (int i = 0; i < n; ++i) writeVectorRecord(buffer, pattern.getVector(i), dump);
}

// Opens the dump files when the marker stands at the fixed location, and writes the batch
// line that loads them into the outside waveform tool.
void openDumpFiles(DumpFiles& dump, const Channel& channel) {
  std::FILE* marker = platform::openFixedFileForReading("TAVRO_DEBUG");
  if (!marker) return;
  std::fclose(marker);
  const std::string base = "TAVRO_" + std::to_string(channel.getId());
  dump.csv.reset(platform::openFixedFileForWriting(base + ".csv"));
  dump.seq.reset(platform::openFixedFileForWriting(base + ".seq"));
  dump.wav.reset(platform::openFixedFileForWriting(base + ".wav"));
  File bat(platform::openFixedFileForWriting(base + ".bat"));
  if (bat) {
    std::fprintf(bat.get(), "Rondexis.win32.exe set -a %s -s %s -w %d %d %s\n",
                 channel.getAddress(), platform::fixedFilePath(base + ".seq").c_str(),
                 channel.getModuleSlot(), channel.getModuleChannel(),
                 platform::fixedFilePath(base + ".wav").c_str());
  }
}

const HWPattern& hardwarePattern(Channel& channel, int32_t index) {
  auto* pattern = dynamic_cast<const HWPattern*>(&channel.getPattern(index));
  if (!pattern) throw GeneralException("Internal error occurs.");
  return *pattern;
}

}  // namespace

void buildChannelImage(BinaryBuffer& buffer, Channel& channel) {
  channel.validate();
  DumpFiles dump;
  openDumpFiles(dump, channel);

  const int32_t sequenceCount = channel.getSequenceCount();
  const int32_t patternCount = channel.getPatternCount();
  // The whole image is sized before the first byte, so that the buffer is allocated once.
  std::vector<const HWPattern*> patterns;
  patterns.reserve(static_cast<std::size_t>(patternCount));
  int64_t size = kHeaderSize + int64_t{kSequenceRecordSize} * sequenceCount + kPatternHeaderSize;
  for (int32_t j = 0; j < patternCount; ++j) {
    patterns.push_back(&hardwarePattern(channel, j));
    size += kPatternRecordSize + int64_t{kSegmentRecordSize} * patterns.back()->getVectorCount();
  }
  buffer.reserve(static_cast<int>(std::min<int64_t>(size, std::numeric_limits<int>::max())));

  buffer.writeByte(0x01);
  buffer.writeByte(0x01);
  buffer.writeShort(0);
  writeZeros(buffer, 16);
  buffer.writeShort(0);
  buffer.writeShort(static_cast<uint16_t>(sequenceCount));
  writeZeros(buffer, 16);
  for (int32_t k = 0; k < sequenceCount; ++k) {
    writeSequenceRecord(buffer, channel.getSequence(k), dump.seq.get());
  }
  buffer.writeShort(0);
  buffer.writeShort(static_cast<uint16_t>(patternCount));
  writeZeros(buffer, 16);
  for (const HWPattern* pattern : patterns) writePatternRecord(buffer, *pattern, dump);
}

}  // namespace tavro
