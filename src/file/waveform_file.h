#pragma once

#include <cstdint>
#include <cstdio>

namespace tavro {

class FileHolder;
class LineWriter;
class ORLEM;
class Pattern;
class TAVROChannel;
class TimelineCursor;

// The expanded waveform text file: for each channel in id order, every point it forces and
// every measurement point it takes, on one time axis from the start of its first sequence,
// each sequence unrolled loop by loop. Times in seconds with 9 decimals, voltages in volts
// with 6; range and trigger-out events leave no trace. The library has no reader for it.
//
//   #Channel,,,,,#Time,#Voltage
//   <channel id>
//   then per sequence k:
//   #Sequence,#Loop,#Loops,#Pattern
//   <k>,0,<loops>,<pattern>,,<time>,<voltage>                      first point of the sequence
//   ,<l>,<loops>,<pattern>,,<time>,<voltage>                       first point of loop l > 0
//   ,,,,,<time>,<voltage>                                          every further point
//   per loop, after its points, per measurement event in the pattern's order:
//   ,,,,#Event,,,,,#Point,#Points,#Interval,#Averaging,#Rawdata
//   ,,,,<name>,<window start>,,<voltage>,,0,<points>,<interval>,<averaging>,<raw data + 12000>
//   ,,,,,<window start>,,<voltage>,,<m>                            point m > 0
//   ,,,,,<window end>,,<voltage>,,,,,,                             after each point, then ""
//   after every sequence but the last, 50 ns after its end, at its last voltage:
//   ,,,,,<time>,<voltage>
//
// A point's window lasts the event's averaging time, or 10 ns when that is 0 (which the
// "#Averaging" column writes as stored).

// The file at the library's fixed location whose first number replaces the point limit.
constexpr const char* kPointLimitFile = "TAVRO_exportAscii2";
constexpr int32_t kDefaultPointLimit = 500000;

// The limit on a channel's force points and on its measurement values: the number the
// override file begins with, 500000 when the file is missing, refused or holds none.
int32_t readPointLimit();

// Builds each channel's image first (validation and compilation, and the debug dump files
// when enabled), then writes its block. A channel that fails there or exceeds the limit
// ("There are too many data to output.", read again for every channel) ends the export with
// its exception; the blocks of the channels before it stay in the file. A write that the file
// refuses raises "The file \"<name>\" cannot be written."; the caller closes the file with
// FileHolder::close.
void exportAscii2(const FileHolder& file, ORLEM& engine);
void writeAscii2Channel(LineWriter& out, ORLEM& engine, TAVROChannel& channel);
// The loops of the sequence the cursor (on the channel's force points) stands on, with the
// pattern's points and measurement events, and its gap point unless it is the last; moves the
// cursor to the next sequence's first point. The pattern is the sequence's.
void writeAscii2Sequence(LineWriter& out, const Pattern& pattern, TimelineCursor& at);

}  // namespace tavro
