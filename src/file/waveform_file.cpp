/*
 * Unrolls each channel of the engine into text rows of time and voltage, with the measurement
 * windows of each loop after its points. Control goes from exportAscii2 to one writeAscii2Channel
 * call per channel, and from there to one writeAscii2Sequence call per sequence. A single
 * TimelineCursor runs through a whole channel: each sequence call starts where the previous one
 * left it, so the calls have to follow the sequence order. Pattern and event times are relative to
 * the pattern and gain the loop's start only when they are printed.
 */
#include "file/waveform_file.h"

#include <string>
#include <vector>

#include "channel/binary_buffer.h"
#include "channel/channel_image.h"
#include "channel/tavro_channel.h"
#include "channel/timeline.h"
#include "core/exception.h"
#include "engine/orlem.h"
#include "file/decimal_reader.h"
#include "file/line_writer.h"
#include "pattern/event.h"
#include "pattern/pattern.h"
#include "platform/fixed_files.h"

namespace tavro {
namespace {

double seconds(int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e9; }

// The windows of one measurement event in a loop that starts at loopStart (ns).
void writeMeasurementPoints(LineWriter& out, const Pattern& pattern, const MeasurementEvent& event,
                            int64_t loopStart) {
  const int64_t interval = event.getMeasurementInterval();
  const int64_t averaging = event.getAveragingTime();
  // Kept apart from averaging, so that the settings row still prints the stored 0 while the end
  // time uses 10 ns. With an event at 1000 ns, interval 100 and averaging 0, point 2 runs from
  // 1200 to 1210 ns.
  const int64_t window = averaging == 0 ? 10 : averaging;
  out.text(",,,,#Event,,,,,#Point,#Points,#Interval,#Averaging,#Rawdata").endLine();
  for (int32_t m = 0; m < event.getMeasurementPoints(); ++m) {
    // Inside the pattern (checkEvent passed), so only the loop start can saturate.
    const int64_t start = event.getTime() + interval * m;
    const int64_t end = start + window;
    // The voltages are looked up at pattern time; loopStart is added only to the printed times,
    // since the pattern knows nothing of its loops.
    const double startVoltage = pattern.getInterpolatedForceValue(start);
    const double endVoltage = pattern.getInterpolatedForceValue(end);
    if (m == 0) {
      out.text(",,,,").text(event.getName()).text(",");
      out.fixed(seconds(Timeline::timeAt(loopStart, start)), 9).text(",,").fixed(startVoltage, 6);
      out.text(",,0,").integer(event.getMeasurementPoints()).text(",");
      out.fixed(seconds(interval), 9).text(",").fixed(seconds(averaging), 9).text(",");
      out.integer(event.getRawData() + 12000).endLine();
    } else {
      out.text(",,,,,").fixed(seconds(Timeline::timeAt(loopStart, start)), 9).text(",,");
      out.fixed(startVoltage, 6).text(",,").integer(m).endLine();
    }
    out.text(",,,,,").fixed(seconds(Timeline::timeAt(loopStart, end)), 9).text(",,");
    // The second endLine leaves an empty line after each point.
    out.fixed(endVoltage, 6).text(",,,,,,").endLine().endLine();
  }
}

}  // namespace

// The default is in place before the file is tried, so a file that does not open leaves 500000 as
// the result.
int32_t readPointLimit() {
  int32_t limit = kDefaultPointLimit;
  if (std::FILE* file = platform::openFixedFileForReading(kPointLimitFile)) {
    readInt32(file, limit);
    std::fclose(file);
  }
  return limit;
}

void exportAscii2(const FileHolder& file, ORLEM& engine) {
  LineWriter out(file);
  for (int i = 0; i < engine.getChannelCount(); ++i) {
    TAVROChannel& channel = engine.getChannelAt(i);
    BinaryBuffer image;
    // The image is not written anywhere here; it is built because a channel that fails validation
    // or compilation must throw before its block is begun.
    buildChannelImage(image, channel);
    writeAscii2Channel(out, engine, channel);
  }
  // Reached only when no channel threw.
  out.flush();
}

void writeAscii2Channel(LineWriter& out, ORLEM& engine, TAVROChannel& channel) {
  // Compared before the block's first row, so a channel over the limit adds no text of its own. A
  // size equal to the limit passes: 500000 is written, 500001 throws.
  const int32_t limit = readPointLimit();
  if (channel.getForceValueSize() > limit || channel.getMeasureTimeSize() > limit) {
    throw GeneralException("There are too many data to output.");
  }
  out.text("#Channel,,,,,#Time,#Voltage").endLine();
  out.integer(channel.getId()).endLine();
  TimelineCursor at = channel.getTimeline().seekPoint(0);
  const int32_t count = channel.getSequenceCount();
  for (int32_t k = 0; k < count; ++k) {
    out.text("#Sequence,#Loop,#Loops,#Pattern").endLine();
    const Sequence& sequence = channel.getSequence(k);
    // The sequence holds an index into the channel's own patterns; the name found there leads to
    // the engine's pattern, which supplies the points and events.
    const Pattern& pattern =
        engine.getPattern(channel.getHWPattern(sequence.getPatternIndex()).getName());
    writeAscii2Sequence(out, pattern, at);
  }
}

void writeAscii2Sequence(LineWriter& out, const Pattern& pattern, TimelineCursor& at) {
  // Only a last sequence of no loops (which validation refuses) leaves nothing to walk.
  if (at.atEnd()) return;
  const std::string name = pattern.getName();
  int points = pattern.getForceTimeSize();
  // Copied once per sequence and reused by its loops. The rows below read element 0 and element
  // points - 1, so the pattern must have at least one point.
  std::vector<double> times(static_cast<std::size_t>(points));
  std::vector<double> values(static_cast<std::size_t>(points));
  pattern.getForceTimes(0, &points, times.data());
  pattern.getForceValues(0, &points, values.data());
  // Number and loop count are taken before the walk, because nextLoop finally moves the cursor
  // onto a row of the next sequence.
  const int32_t sequenceNumber = at.getSequence();
  const int64_t loopCount = at.getRow().loops;
  for (; !at.atEnd() && at.getSequence() == sequenceNumber; at.nextLoop()) {
    const double loopStart = seconds(at.getLoopStart());
    // A hold is the gap point after the sequence: one row at the pattern's last voltage, without
    // loop columns or events.
    if (at.isHold()) {
      out.text(",,,,,").fixed(loopStart, 9).text(",").fixed(values[points - 1], 6);
      out.endLine();
      continue;
    }
    const int64_t l = at.getLoop();
    // Only loop 0 carries the sequence number. Sequence 2 with 3 loops starts its loops with
    // "2,0,3,", ",1,3," and ",2,3,".
    if (l == 0) {
      out.integer(sequenceNumber).text(",0,");
    } else {
      out.text(",").integer(l).text(",");
    }
    out.integer(loopCount).text(",").text(name).text(",,").fixed(loopStart + times[0], 9);
    out.text(",").fixed(values[0], 6).endLine();
    for (int j = 1; j < points; ++j) {
      out.text(",,,,,").fixed(loopStart + times[j], 9).text(",").fixed(values[j], 6).endLine();
    }
    for (int e = 0; e < pattern.getEventSize(); ++e) {
      const Event& event = *pattern.getEvent(e);
      // Runs ahead of the type test, so an event outside its pattern ends the export even when it
      // is of a type that writes no rows.
      pattern.checkEvent(event);
      if (event.getType() == MeasurementEvent::getStaticType()) {
        writeMeasurementPoints(out, pattern, static_cast<const MeasurementEvent&>(event),
                               at.getLoopStart());
      }
    }
  }
}

}  // namespace tavro
