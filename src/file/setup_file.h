#pragma once

#include <cstdio>

namespace tavro {

class FileHolder;
class LineWriter;
class ORLEM;
class Pattern;
class TAVROChannel;

// The setup text file: every pattern with its points and events, then every channel with its
// sequences, as comma-separated lines without quoting. Times are written in seconds with 9
// decimals and voltages in volts with 6, so the internal ns and µV come out exactly. Channel
// settings are not part of it.
//
//   #Pattern,#Event,#Name,#Time,#Voltage                          block header
//   ,,<name>,0.000000000,<initial voltage>                         first point
//   ,,,<end time>,<end voltage>                                    one per vector
//   then per event, in the pattern's order, a header, a start row and an end row:
//   ,#Measure,,,,,,,,#Points,#Interval,#Averaging,#Rawdata
//   ,,<name>,<start>,,<voltage>,,,,<points>,<interval>,<averaging>,<raw data + 12000>
//   ,,,<end>,,<voltage>,,,,,,
//   ,#Range,,,,,,,,#Index
//   ,,<name>,<start>,,,<voltage>,,,<range index + 6000>
//   ,,,<end>,,,<voltage>,,,,,
//   ,#TriggerOut,,,,,,,,#Duration
//   ,,<name>,<start>,,,,<voltage>,,<duration>
//   ,,,<end>,,,,<voltage>,,,,
//   #Channel,#Id,#Pattern,#Loop                                    block header
//   ,<id>,<pattern>,<loop count>                                   first sequence
//   ,,<pattern>,<loop count>                                       each further sequence
//
// An event's voltages are the pattern's interpolated voltage at its start and at its end.

// The building operations that the import calls, in the form of the interface's
// implementation functions. The import passes an empty function name, so that what they record
// for a refused row has a call text that begins with "("; it does not look at their results.
struct SetupOperations {
  int (*clear)(const char* functionName);
  int (*createPattern)(const char* functionName, const char* patternName, double initialVoltage);
  int (*setVector)(const char* functionName, const char* patternName, double time, double voltage);
  int (*setMeasureEvent)(const char* functionName, const char* patternName, const char* eventName,
                         double time, int measurementPoints, double measurementInterval,
                         double averagingTime, int rawData);
  int (*setRangeEvent)(const char* functionName, const char* patternName, const char* eventName,
                       double time, int rangeIndex);
  int (*setTriggerOutEvent)(const char* functionName, const char* patternName,
                            const char* eventName, double time, double duration);
  int (*addSequence)(const char* functionName, int channelId, const char* patternName,
                     double loopCount);
};

// Writes the patterns in name order, then the channels in id order. Each channel's image is
// built first (which validates and compiles it, and writes the debug dump files when they are
// enabled), so a channel that cannot be downloaded ends the export with its exception after
// the blocks before it were written; so does an event outside its pattern (checkEvent).
//
// A write that the file refuses raises "The file \"<name>\" cannot be written."; the caller
// closes the file with FileHolder::close. The caller first refuses, with refuseUnreadableSetup,
// a setup whose rows would not read back as written.
void exportAscii(const FileHolder& file, ORLEM& engine);
// Composes the rows exportAscii would write, without a file, and refuses a row holding a
// pattern or event name with GeneralException "<what> cannot be written: <reason>" when the
// name contains ",", a carriage return, a line feed or a Ctrl-Z (0x1A, the end of a file read
// in Windows text mode), or when the row is longer than the 126 characters that readCsvLine
// takes as one line. <what> is Pattern "<p>" (its first row), Event "<e>" on pattern "<p>"
// (its start row) or Channel <id>: Pattern "<p>" (a sequence row). Called before the file is
// opened, so that a refused setup leaves a file of that name as it was. It goes through the
// setup in the file's order and validates each channel where exportAscii builds its image, so
// only a row that the writing would reach is refused: a failure that comes first (an event
// outside its pattern, a channel that cannot be downloaded) ends the composing without an
// error, and exportAscii then meets it after the lines before it.
void refuseUnreadableSetup(ORLEM& engine);
void writeAsciiPattern(LineWriter& out, const Pattern& pattern);
void writeAsciiChannel(LineWriter& out, TAVROChannel& channel);

// One line of the file as the reader splits it: at most 32 fields, each a zero-terminated
// text of at most 127 characters.
struct CsvLine {
  static constexpr int kMaxColumns = 32;
  static constexpr int kColumnSize = 128;
  char columns[kMaxColumns][kColumnSize];
  int numberOfColumns = 0;

  bool reaches(int position) const { return position < numberOfColumns; }
  // The field at the position; empty when the line does not reach it.
  const char* field(int position) const { return reaches(position) ? columns[position] : ""; }
};

// What readCsvLine and the block readers return.
constexpr int kCsvLineRead = 0;
constexpr int kCsvStructuralError = -2;
constexpr int kCsvEndOfFile = -3;
constexpr int kCsvReadError = -4;

// Reads the next line, at most 127 characters with its line end (a longer line is read in
// pieces of 127, each taken as a line of its own), and splits it: each "," or line end ends a
// field, so text after the last separator is no field (a last line without a line end loses
// its last field). "\r\n", the line end of a file written in Windows text mode, counts as a
// line end; any other "\r" is an ordinary character. kCsvEndOfFile when nothing is left,
// kCsvStructuralError for a 33rd field, kCsvReadError when the stream fails to read.
int readCsvLine(std::FILE* file, CsvLine& line);

// Replaces the engine's setup with the file's: clears the engine, then reads the "#Pattern"
// and "#Channel" blocks in any order (other lines outside a block are passed over) and
// rebuilds them through the operations, row by row as a caller would; a refused row is
// recorded by its operation and the reading goes on. The end of the file ends the import
// successfully, wherever it comes. A structural error (a header without one of its keywords,
// an event header without its parameter keyword, a row that does not reach a field it needs,
// a first pattern row with an event keyword or a time other than 0, a line of more than 32
// fields) clears the engine again and raises GeneralException "Internal error occurs.". A read
// error is no end of the file: it clears the engine again too and raises GeneralException "The
// file \"<name>\" cannot be read." (FileHolder::failedToRead).
void importAscii(const FileHolder& file, const SetupOperations& operations);

}  // namespace tavro
