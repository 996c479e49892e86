#include "file/setup_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "channel/binary_buffer.h"
#include "channel/channel_image.h"
#include "channel/tavro_channel.h"
#include "core/exception.h"
#include "engine/orlem.h"
#include "file/decimal_reader.h"
#include "file/file_holder.h"
#include "file/line_writer.h"
#include "pattern/event.h"
#include "pattern/pattern.h"

namespace tavro {
namespace {

double seconds(int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

// The refusal of a name that the import would not give back as it was written.
class UnreadableName : public GeneralException {
 public:
  using GeneralException::GeneralException;
};

// The longest row that the reader takes as one line: it reads pieces of at most 127
// characters with the line end (kColumnSize - 1), so a row of 127 or more is split.
constexpr std::size_t kLongestRow = CsvLine::kColumnSize - 2;

// Ends a row that holds `name`, or refuses it (UnreadableName, its message beginning with
// describe()) when the reader would not read the name back: "," and the line ends split fields
// and rows, and Ctrl-Z ends a file that is read in Windows text mode.
template <class Describe>
void endRowWithName(LineWriter& out, const std::string& name, Describe describe) {
  const char* reason = nullptr;
  for (char c : name) {
    if (c == ',') {
      reason = "its name contains \",\".";
    } else if (c == '\r') {
      reason = "its name contains a carriage return.";
    } else if (c == '\n') {
      reason = "its name contains a line feed.";
    } else if (c == '\x1a') {
      reason = "its name contains a Ctrl-Z (0x1A), which ends a file read in text mode.";
    }
    if (reason) throw UnreadableName(describe() + " cannot be written: " + reason);
  }
  const std::size_t length = out.lineLength();
  if (length > kLongestRow) {
    throw UnreadableName(describe() + " cannot be written: its line of " + std::to_string(length) +
                         " characters is longer than the " + std::to_string(kLongestRow) +
                         " characters that are read back as one line.");
  }
  out.endLine();
}

// The start and end rows of an event: the name, start and voltages at their kind's column,
// and the kind's parameters from column 9 on.
void writeEvent(LineWriter& out, const Pattern& pattern, const Event& event) {
  pattern.checkEvent(event);
  const int64_t t = event.getTime();
  const int64_t end = t + event.getDuration();
  const double startVoltage = pattern.getInterpolatedForceValue(t);
  const double endVoltage = pattern.getInterpolatedForceValue(end);
  const EventType* type = event.getType();
  const std::string name = event.getName();
  const auto what = [&] {
    return "Event \"" + name + "\" on pattern \"" + pattern.getName() + "\"";
  };
  if (type == MeasurementEvent::getStaticType()) {
    const auto& measurement = static_cast<const MeasurementEvent&>(event);
    out.text(",#Measure,,,,,,,,#Points,#Interval,#Averaging,#Rawdata").endLine();
    out.text(",,").text(name).text(",").fixed(seconds(t), 9).text(",,");
    out.fixed(startVoltage, 6).text(",,,,").integer(measurement.getMeasurementPoints());
    out.text(",").fixed(seconds(measurement.getMeasurementInterval()), 9).text(",");
    out.fixed(seconds(measurement.getAveragingTime()), 9).text(",");
    out.integer(measurement.getRawData() + 12000);
    endRowWithName(out, name, what);
    out.text(",,,").fixed(seconds(end), 9).text(",,").fixed(endVoltage, 6).text(",,,,,,");
  } else if (type == RangeEvent::getStaticType()) {
    out.text(",#Range,,,,,,,,#Index").endLine();
    out.text(",,").text(name).text(",").fixed(seconds(t), 9).text(",,,");
    out.fixed(startVoltage, 6).text(",,,");
    out.integer(static_cast<const RangeEvent&>(event).getRangeIndex() + 6000);
    endRowWithName(out, name, what);
    out.text(",,,").fixed(seconds(end), 9).text(",,,").fixed(endVoltage, 6).text(",,,,,");
  } else if (type == TriggerOutEvent::getStaticType()) {
    out.text(",#TriggerOut,,,,,,,,#Duration").endLine();
    out.text(",,").text(name).text(",").fixed(seconds(t), 9).text(",,,,");
    out.fixed(startVoltage, 6).text(",,").fixed(seconds(event.getDuration()), 9);
    endRowWithName(out, name, what);
    out.text(",,,").fixed(seconds(end), 9).text(",,,,").fixed(endVoltage, 6).text(",,,,");
  } else {
    return;
  }
  out.endLine();
}

// ---- reading ---------------------------------------------------------------------------------

// The operations are called with an empty function name.
constexpr const char* kNoName = "";

bool isBlank(const CsvLine& line) {
  for (int i = 0; i < line.numberOfColumns; ++i) {
    if (line.columns[i][0] != '\0') return false;
  }
  return true;
}

// The last position of the keyword in the line, -1 when it has none; positions in `passed`
// are not looked at.
int findColumn(const CsvLine& line, const char* keyword, const int* passed = nullptr,
               int passedCount = 0) {
  int found = -1;
  for (int i = 0; i < line.numberOfColumns; ++i) {
    if (std::find(passed, passed + passedCount, i) != passed + passedCount) continue;
    if (std::strcmp(line.columns[i], keyword) == 0) found = i;
  }
  return found;
}

// The positions of the pattern block header's keywords.
enum Base { kEvent, kName, kTime, kVoltage, kBaseCount };

// An event kind as the reader knows it: the keyword in the event column, the keywords of its
// parameter columns, and the operation that places it from a data row.
struct EventKind {
  const char* keyword;
  const char* parameters[4];
  int parameterCount;
  void (*place)(const SetupOperations& operations, const char* pattern, const CsvLine& row,
                const int* base, const int* parameter);
};

const EventKind kEventKinds[] = {
    {"#Measure",
     {"#Points", "#Interval", "#Averaging", "#Rawdata"},
     4,
     [](const SetupOperations& operations, const char* pattern, const CsvLine& row, const int* base,
        const int* parameter) {
       operations.setMeasureEvent(
           kNoName, pattern, row.field(base[kName]), readDouble(row.field(base[kTime])),
           readInt32(row.field(parameter[0])), readDouble(row.field(parameter[1])),
           readDouble(row.field(parameter[2])), readInt32(row.field(parameter[3])));
     }},
    {"#Range",
     {"#Index"},
     1,
     [](const SetupOperations& operations, const char* pattern, const CsvLine& row, const int* base,
        const int* parameter) {
       operations.setRangeEvent(kNoName, pattern, row.field(base[kName]),
                                readDouble(row.field(base[kTime])),
                                readInt32(row.field(parameter[0])));
     }},
    {"#TriggerOut",
     {"#Duration"},
     1,
     [](const SetupOperations& operations, const char* pattern, const CsvLine& row, const int* base,
        const int* parameter) {
       operations.setTriggerOutEvent(kNoName, pattern, row.field(base[kName]),
                                     readDouble(row.field(base[kTime])),
                                     readDouble(row.field(parameter[0])));
     }},
};

// An event header in `line`: finds its parameter columns, reads the data row after it and
// places the event. A header of an unknown kind (or an end row) is passed over.
int readAsciiEvent(std::FILE* file, CsvLine& line, const SetupOperations& operations,
                   const char* pattern, const int* base) {
  const char* keyword = line.field(base[kEvent]);
  const EventKind* kind = nullptr;
  for (const EventKind& candidate : kEventKinds) {
    if (std::strcmp(keyword, candidate.keyword) == 0) kind = &candidate;
  }
  if (!kind) return kCsvLineRead;
  int parameter[4];
  int highest = -1;
  for (int i = 0; i < kind->parameterCount; ++i) {
    parameter[i] = findColumn(line, kind->parameters[i], base, kBaseCount);
    if (parameter[i] < 0) return kCsvStructuralError;
    highest = std::max(highest, parameter[i]);
  }
  for (int i = 0; i < kBaseCount; ++i) {
    if (line.reaches(base[i])) highest = std::max(highest, base[i]);
  }
  int status = readCsvLine(file, line);
  if (status != kCsvLineRead) return status;
  if (!line.reaches(highest) || !line.reaches(base[kName]) || !line.reaches(base[kTime])) {
    return kCsvStructuralError;
  }
  kind->place(operations, pattern, line, base, parameter);
  return kCsvLineRead;
}

// Called with the block's header in `line`; returns kCsvLineRead with the first line after
// the block in `line`, or the status that ended the reading.
int readAsciiPatternBlock(std::FILE* file, CsvLine& line, const SetupOperations& operations) {
  int base[kBaseCount];
  const char* const keywords[kBaseCount] = {"#Event", "#Name", "#Time", "#Voltage"};
  for (int i = 0; i < kBaseCount; ++i) {
    base[i] = findColumn(line, keywords[i]);
    if (base[i] < 0) return kCsvStructuralError;
  }
  char pattern[CsvLine::kColumnSize] = "";
  bool firstRow = true;
  bool vectorPhase = true;
  for (;;) {
    int status = readCsvLine(file, line);
    if (status != kCsvLineRead) return status;
    if (isBlank(line)) continue;
    if (line.field(0)[0] != '\0') return kCsvLineRead;
    if (line.field(base[kEvent])[0] != '\0') {
      if (firstRow) return kCsvStructuralError;
      vectorPhase = false;
    }
    if (firstRow) {
      if (!line.reaches(base[kName]) || !line.reaches(base[kTime]) ||
          !line.reaches(base[kVoltage])) {
        return kCsvStructuralError;
      }
      std::strcpy(pattern, line.field(base[kName]));
      if (readDouble(line.field(base[kTime])) != 0.0) return kCsvStructuralError;
      operations.createPattern(kNoName, pattern, readDouble(line.field(base[kVoltage])));
      firstRow = false;
    } else if (vectorPhase) {
      if (!line.reaches(base[kTime]) || !line.reaches(base[kVoltage])) {
        return kCsvStructuralError;
      }
      // Absolute times: rows in rising order append one vector each.
      operations.setVector(kNoName, pattern, readDouble(line.field(base[kTime])),
                           readDouble(line.field(base[kVoltage])));
    } else {
      status = readAsciiEvent(file, line, operations, pattern, base);
      if (status != kCsvLineRead) return status;
    }
  }
}

int readAsciiChannelBlock(std::FILE* file, CsvLine& line, const SetupOperations& operations) {
  const int id = findColumn(line, "#Id");
  const int pattern = findColumn(line, "#Pattern");
  const int loop = findColumn(line, "#Loop");
  if (id < 0 || pattern < 0 || loop < 0) return kCsvStructuralError;
  bool firstRow = true;
  int channelId = 0;
  for (;;) {
    int status = readCsvLine(file, line);
    if (status != kCsvLineRead) return status;
    if (isBlank(line)) continue;
    if (line.field(0)[0] != '\0') return kCsvLineRead;
    if (!line.reaches(pattern) || !line.reaches(loop)) return kCsvStructuralError;
    // The first row's id holds for the whole block.
    if (firstRow) {
      if (!line.reaches(id)) return kCsvStructuralError;
      channelId = readInt32(line.field(id));
      firstRow = false;
    }
    operations.addSequence(kNoName, channelId, line.field(pattern), readDouble(line.field(loop)));
  }
}

}  // namespace

namespace {

// The blocks of every pattern, then of every channel, each channel's block after
// prepare(channel).
template <class Prepare>
void writeSetup(LineWriter& out, ORLEM& engine, Prepare prepare) {
  for (int i = 0; i < engine.getPatternCount(); ++i) writeAsciiPattern(out, engine.getPatternAt(i));
  for (int i = 0; i < engine.getChannelCount(); ++i) {
    TAVROChannel& channel = engine.getChannelAt(i);
    prepare(channel);
    writeAsciiChannel(out, channel);
  }
}

}  // namespace

void refuseUnreadableSetup(ORLEM& engine) {
  // Without a file, and with each channel's validation in place of its image (the build fails
  // only where the validation does, and its dump files are left to the writing): the run meets
  // the failures in the file's own order and goes as far as the writing would. A failure of
  // another kind ends it, and the writing meets that failure again after the lines before it.
  try {
    LineWriter composed;
    writeSetup(composed, engine, [](TAVROChannel& channel) { channel.validate(); });
  } catch (const UnreadableName&) {
    throw;
  } catch (const Exception&) {
  }
}

void exportAscii(const FileHolder& file, ORLEM& engine) {
  LineWriter out(file);
  writeSetup(out, engine, [](TAVROChannel& channel) {
    BinaryBuffer image;
    buildChannelImage(image, channel);
  });
  out.flush();
}

void writeAsciiPattern(LineWriter& out, const Pattern& pattern) {
  const std::string name = pattern.getName();
  out.text("#Pattern,#Event,#Name,#Time,#Voltage").endLine();
  out.text(",,").text(name).text(",").fixed(pattern.getForceTime(0), 9).text(",");
  out.fixed(pattern.getForceValue(0), 6);
  endRowWithName(out, name, [&] { return "Pattern \"" + name + "\""; });
  for (int i = 1; i < pattern.getForceTimeSize(); ++i) {
    out.text(",,,").fixed(pattern.getForceTime(i), 9).text(",");
    out.fixed(pattern.getForceValue(i), 6).endLine();
  }
  for (int e = 0; e < pattern.getEventSize(); ++e) writeEvent(out, pattern, *pattern.getEvent(e));
}

void writeAsciiChannel(LineWriter& out, TAVROChannel& channel) {
  out.text("#Channel,#Id,#Pattern,#Loop").endLine();
  for (int32_t k = 0; k < channel.getSequenceCount(); ++k) {
    const Sequence& sequence = channel.getSequence(k);
    // The pattern itself, not its compiled form, so that the lines can be composed before
    // the channel is compiled; both carry the same name.
    const std::string name = channel.getSourcePattern(sequence.getPatternIndex()).getName();
    if (k == 0) {
      out.text(",").integer(channel.getId()).text(",");
    } else {
      out.text(",,");
    }
    out.text(name).text(",").integer(sequence.getLoopCount());
    endRowWithName(out, name, [&] {
      return "Channel " + std::to_string(channel.getId()) + ": Pattern \"" + name + "\"";
    });
  }
}

int readCsvLine(std::FILE* file, CsvLine& line) {
  line.numberOfColumns = 0;
  char text[CsvLine::kColumnSize];
  int length = 0;
  while (length < CsvLine::kColumnSize - 1) {
    int c = std::getc(file);
    if (c == EOF) break;
    if (c == '\r') {
      int next = std::getc(file);
      if (next == '\n') {
        c = '\n';
      } else if (next != EOF) {
        std::ungetc(next, file);
      }
    }
    text[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  // The end of what could be read is no end of the file.
  if (std::ferror(file)) return kCsvReadError;
  if (length == 0) return kCsvEndOfFile;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] != ',' && text[i] != '\n') continue;
    if (line.numberOfColumns == CsvLine::kMaxColumns) return kCsvStructuralError;
    // A field of a piece of at most 127 characters always fits its 128 bytes.
    const int size = i - start;
    char* column = line.columns[line.numberOfColumns++];
    std::memcpy(column, text + start, static_cast<std::size_t>(size));
    column[size] = '\0';
    start = i + 1;
  }
  return kCsvLineRead;
}

void importAscii(const FileHolder& source, const SetupOperations& operations) {
  std::FILE* file = source.get();
  operations.clear(kNoName);
  CsvLine line;
  int status = readCsvLine(file, line);
  while (status == kCsvLineRead) {
    if (std::strcmp(line.field(0), "#Pattern") == 0) {
      status = readAsciiPatternBlock(file, line, operations);
    } else if (std::strcmp(line.field(0), "#Channel") == 0) {
      status = readAsciiChannelBlock(file, line, operations);
    } else {
      status = readCsvLine(file, line);
    }
  }
  if (status == kCsvEndOfFile) return;
  operations.clear(kNoName);
  if (status == kCsvReadError) source.failedToRead();
  throw GeneralException("Internal error occurs.");
}

}  // namespace tavro
