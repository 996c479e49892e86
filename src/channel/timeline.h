#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "channel/sequence.h"
#include "pattern/pattern.h"

namespace tavro {

// The hold between two neighbouring sequences of a channel, in ns: the waveform keeps the
// earlier sequence's end voltage that long, and the force points carry one extra point at its
// end (none after the last sequence).
constexpr int64_t kSequenceHold = 50;

// Where one sequence's part of a series begins over the whole channel, and how many items of
// the series one loop of its pattern holds.
struct TimelineSeries {
  int64_t first;
  int32_t perLoop;

  // The index over the whole channel of item `item` of loop `loop` (saturated).
  int64_t indexOf(int64_t loop, int64_t item) const;
};

// One sequence of a channel on its time axis.
struct TimelineRow {
  int32_t sequence;
  Pattern* pattern;
  // The sequence's loop count as added (validation, not the timeline, refuses bad ones).
  int64_t loops;
  // How many earlier sequences play the same pattern.
  int32_t cycle;
  // Start of the sequence and duration of one loop, ns.
  int64_t start;
  int64_t loopLength;
  // Force points (vectors + 1 per loop; the hold point after the sequence is not counted in
  // perLoop), measurement values and measurement events.
  TimelineSeries points;
  TimelineSeries values;
  TimelineSeries events;
};

class TimelineCursor;

// A channel's sequences laid out in time: each played loops times, each loop its pattern's
// force points, measurement values and measurement events, a hold between two sequences. It is
// built once per compile from the sequences and their patterns and not changed afterwards; the
// patterns must stay unchanged while it is used (a change makes the channel compile again).
//
// Sums over sequences and loops saturate at the int64 range instead of overflowing: loop
// counts are not validated when a channel compiles, and validation refuses such a channel
// before it reaches the instrument. Loops are never expanded: a seek is a bisection over the
// rows, and a walk goes on from there.
class Timeline {
 public:
  Timeline() = default;
  // Reads the patterns' force points and measurement-event tables (which rebuild when stale
  // and may throw their errors).
  Timeline(const std::vector<Sequence>& sequences, const std::vector<Pattern*>& patterns);

  int32_t getSequenceCount() const { return static_cast<int32_t>(rows.size()); }
  const TimelineRow& getRow(int32_t sequence) const { return rows[sequence]; }
  // Totals over the channel (saturated).
  int64_t getPointCount() const { return pointCount; }
  int64_t getValueCount() const { return valueCount; }
  int64_t getEventCount() const { return eventCount; }
  // The sequences that play the pattern of that name, ascending (a sequence's position is its
  // cycle); null when none does.
  const std::vector<int32_t>* findSequencesOf(const std::string& patternName) const;

  // The channel time of a moment `within` ns after a loop or hold that starts at `start`.
  static int64_t timeAt(int64_t start, int64_t within);

  // A cursor on force point `point` (0 .. getPointCount() - 1), on value `value`
  // (0 .. getValueCount() - 1), on event `event` (0 .. getEventCount() - 1). An index past the
  // series gives a cursor at its end; a negative one is the caller's fault.
  TimelineCursor seekPoint(int64_t point) const;
  TimelineCursor seekValue(int64_t value) const;
  TimelineCursor seekEvent(int64_t event) const;

  // Where value `value` (0 .. getValueCount()) falls, without moving past the end of its
  // sequence: loop and item within the greatest sequence with values whose first value is not
  // above it, so the count of all values lands behind the last loop of the last sequence with
  // values. Null row for a channel without values.
  struct ValuePlace {
    const TimelineRow* row;
    int64_t loop;
    int32_t item;
  };
  ValuePlace locateValue(int64_t value) const;

  // What the waveform does at channel time `time` (0 .. the last force point): the sequence,
  // and either the moment within its pattern (0 .. loop length; the end of a loop belongs to
  // that loop, the sequence's start to its first loop) or the hold after it.
  struct Moment {
    const TimelineRow* row;
    int64_t withinLoop;
    bool hold;
  };
  Moment locateTime(int64_t time) const;

 private:
  friend class TimelineCursor;

  // The row of `rows` with the greatest first item of the series not above index, among the
  // rows listed in `order`; -1 when there is none.
  int32_t findRow(const std::vector<int32_t>& order, TimelineSeries TimelineRow::*series,
                  int64_t index) const;

  std::vector<TimelineRow> rows;
  // The rows that hold force points (every one), values, events, in sequence order.
  std::vector<int32_t> withPoints;
  std::vector<int32_t> withValues;
  std::vector<int32_t> withEvents;
  std::map<std::string, std::vector<int32_t>> sequencesByPattern;
  int64_t pointCount = 0;
  int64_t valueCount = 0;
  int64_t eventCount = 0;
};

// A position on one series of a timeline, walking forward: the sequence, the loop within it,
// the item within the loop (force point, value or event) and the loop's start time. On the
// force points the hold after a sequence is an item of its own; the other series only pass
// its time. A cursor refers to its timeline, which must outlive it.
class TimelineCursor {
 public:
  bool atEnd() const { return row == nullptr; }
  const TimelineRow& getRow() const { return *row; }
  Pattern& getPattern() const { return *row->pattern; }
  int32_t getSequence() const { return row->sequence; }
  int64_t getLoop() const { return loop; }
  int32_t getItem() const { return item; }
  // Start of the current loop in ns; on the hold, the time of the hold point (50 ns after the
  // sequence's last loop).
  int64_t getLoopStart() const { return loopStart; }
  bool isHold() const { return hold; }
  // Items of the series left in the current loop from the current one on (1 on the hold).
  int32_t getItemsLeftInLoop() const { return hold ? 1 : perLoop() - item; }

  // To the next item of the series.
  void next();
  // Past the rest of the current loop (or the hold) to the next item after it.
  void nextLoop();

 private:
  friend class Timeline;

  TimelineCursor(const Timeline& timeline, TimelineSeries TimelineRow::*series, bool holdIsItem)
      : timeline(&timeline), series(series), holdIsItem(holdIsItem) {}
  int32_t perLoop() const { return (row->*series).perLoop; }
  // Places the cursor on `index` within the row (an index past the row's loops goes on to
  // the hold or the next row), or at the end for -1.
  void place(int32_t rowIndex, int64_t rel);
  // From behind the last loop of the current row: the hold when it is an item, else the first
  // item of the next row with items of the series.
  void leaveLoops();
  // The first item of the row after the current one that has items of the series.
  void enterNextRow();

  const Timeline* timeline;
  TimelineSeries TimelineRow::*series;
  bool holdIsItem;
  const TimelineRow* row = nullptr;
  int64_t loop = 0;
  int32_t item = 0;
  int64_t loopStart = 0;
  bool hold = false;
};

}  // namespace tavro
