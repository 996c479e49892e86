/*
 * Lays a channel's sequences end to end and finds where a force point, value, event or time falls,
 * without expanding loops. One pass in the constructor stores in each row the running totals
 * reached before it, and these later serve as search keys. A seek bisects the rows holding the
 * wanted series and gives the cursor a row and an offset, which it divides into loop and item.
 * Walking on, the cursor carries loopStart forward by additions, while leaveLoops and enterNextRow
 * hand over between sequences.
 */
#include "channel/timeline.h"

#include "pattern/saturating.h"

namespace tavro {
namespace {

// The position in `order` of the row with the greatest key not above value (order lists rows
// ascending by key), or -1 when there is none.
template <class Key>
int32_t bisect(const std::vector<int32_t>& order, int64_t value, Key key) {
  if (order.empty() || value < 0) return -1;
  int32_t lo = 0;
  int32_t hi = static_cast<int32_t>(order.size()) - 1;
  int32_t mid = 0;
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    const int64_t probed = key(order[mid]);
    if (probed == value) return mid;
    if (value > probed) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // The last probe lies on the answer or just after it. With keys 0, 10, 20 and value 15 the
  // probes are 10, then 20; 15 is below 20, so the result is position 1.
  return value > key(order[mid]) ? mid : mid - 1;
}

}  // namespace

int64_t TimelineSeries::indexOf(int64_t loop, int64_t item) const {
  return saturatingAdd(saturatingAdd(first, saturatingMultiply(perLoop, loop)), item);
}

Timeline::Timeline(const std::vector<Sequence>& sequences, const std::vector<Pattern*>& patterns) {
  rows.reserve(sequences.size());
  withPoints.reserve(sequences.size());
  int64_t point = 0;
  int64_t time = 0;
  int64_t value = 0;
  int64_t event = 0;
  const int32_t last = static_cast<int32_t>(sequences.size()) - 1;
  for (int32_t k = 0; k <= last; ++k) {
    Pattern* pattern = patterns[sequences[k].getPatternIndex()];
    std::vector<int32_t>& uses = sequencesByPattern[pattern->getName()];
    TimelineRow row;
    row.sequence = k;
    row.pattern = pattern;
    row.loops = sequences[k].getLoopCount();
    // Read before k is appended, so it counts earlier uses only: for patterns A, B, A the third
    // row gets cycle 1.
    row.cycle = static_cast<int32_t>(uses.size());
    row.start = time;
    row.loopLength = pattern->getLength();
    row.points = {point, pattern->getForceTimeSize()};
    row.values = {value, pattern->getMeasureTimeSize()};
    row.events = {event, pattern->getMeasureEventSize()};
    uses.push_back(k);
    rows.push_back(row);
    // A pattern always has its initial point, so every sequence holds force points.
    withPoints.push_back(k);
    // Rows without values stay out of the list, so a row found through it never leads to a
    // division by a zero perLoop.
    if (row.values.perLoop != 0) withValues.push_back(k);
    if (row.events.perLoop != 0) withEvents.push_back(k);

    point = saturatingAdd(point, saturatingMultiply(row.points.perLoop, row.loops));
    time = saturatingAdd(time, saturatingMultiply(row.loopLength, row.loops));
    value = saturatingAdd(value, saturatingMultiply(row.values.perLoop, row.loops));
    event = saturatingAdd(event, saturatingMultiply(row.events.perLoop, row.loops));
    // Only points and time grow by the hold. With 3 force points per loop and 2 loops, the hold
    // point has index 6 and the next sequence starts at point 7.
    if (k != last) {
      point = saturatingAdd(point, 1);
      time = saturatingAdd(time, kSequenceHold);
    }
  }
  pointCount = point;
  valueCount = value;
  eventCount = event;
}

const std::vector<int32_t>* Timeline::findSequencesOf(const std::string& patternName) const {
  auto uses = sequencesByPattern.find(patternName);
  return uses == sequencesByPattern.end() ? nullptr : &uses->second;
}

int64_t Timeline::timeAt(int64_t start, int64_t within) { return saturatingAdd(start, within); }

int32_t Timeline::findRow(const std::vector<int32_t>& order, TimelineSeries TimelineRow::*series,
                          int64_t index) const {
  const int32_t at =
      bisect(order, index, [this, series](int32_t k) { return (rows[k].*series).first; });
  return at < 0 ? -1 : order[at];
}

TimelineCursor Timeline::seekPoint(int64_t point) const {
  TimelineCursor cursor(*this, &TimelineRow::points, true);
  const int32_t k = findRow(withPoints, &TimelineRow::points, point);
  cursor.place(k, k < 0 ? 0 : point - rows[k].points.first);
  return cursor;
}

TimelineCursor Timeline::seekValue(int64_t value) const {
  TimelineCursor cursor(*this, &TimelineRow::values, false);
  const int32_t k = findRow(withValues, &TimelineRow::values, value);
  cursor.place(k, k < 0 ? 0 : value - rows[k].values.first);
  return cursor;
}

TimelineCursor Timeline::seekEvent(int64_t event) const {
  TimelineCursor cursor(*this, &TimelineRow::events, false);
  const int32_t k = findRow(withEvents, &TimelineRow::events, event);
  cursor.place(k, k < 0 ? 0 : event - rows[k].events.first);
  return cursor;
}

Timeline::ValuePlace Timeline::locateValue(int64_t value) const {
  const int32_t k = findRow(withValues, &TimelineRow::values, value);
  if (k < 0) return {nullptr, 0, 0};
  const TimelineRow& row = rows[k];
  const int64_t rel = value - row.values.first;
  // With first 8 and 4 values per loop, value 14 gives rel 6: loop 1, item 2.
  return {&row, rel / row.values.perLoop, static_cast<int32_t>(rel % row.values.perLoop)};
}

Timeline::Moment Timeline::locateTime(int64_t time) const {
  const int32_t at = bisect(withPoints, time, [this](int32_t k) { return rows[k].start; });
  if (at < 0) return {nullptr, 0, false};
  const TimelineRow& row = rows[withPoints[at]];
  const int64_t rel = time - row.start;
  const int64_t d = row.loopLength;
  // A pattern without vectors lasts no time: the sequence is its initial point, then the hold.
  if (d == 0) return {&row, 0, rel > 0};
  const int64_t sequenceLength = saturatingMultiply(d, row.loops);
  const int64_t r = rel % d;
  // A non-zero multiple of d is a loop's end and must not read as moment 0 of the next loop. With
  // d = 100 and 3 loops, rel 250 gives 50, rel 200 gives 100, and rel 320 gives 100 on the hold.
  if ((rel == 0 || r != 0) && rel <= sequenceLength) return {&row, r, false};
  // The end of a loop, or the hold after the sequence: the pattern's end.
  return {&row, d, rel > sequenceLength};
}

void TimelineCursor::place(int32_t rowIndex, int64_t rel) {
  if (rowIndex < 0) {
    row = nullptr;
    return;
  }
  // Must be set before perLoop(), which reads the count through row.
  row = &timeline->rows[rowIndex];
  const int32_t n = perLoop();
  loop = rel / n;
  item = static_cast<int32_t>(rel % n);
  hold = false;
  loopStart = saturatingAdd(row->start, saturatingMultiply(loop, row->loopLength));
  // A hold point arrives here too: its offset is perLoop times loops, so loop equals row->loops
  // and leaveLoops turns it into the hold.
  if (loop >= row->loops) leaveLoops();
}

void TimelineCursor::next() {
  if (hold) {
    enterNextRow();
  } else if (++item >= perLoop()) {
    nextLoop();
  }
}

void TimelineCursor::nextLoop() {
  if (hold) {
    enterNextRow();
    return;
  }
  item = 0;
  ++loop;
  loopStart = saturatingAdd(loopStart, row->loopLength);
  if (loop >= row->loops) leaveLoops();
}

void TimelineCursor::leaveLoops() {
  // loopStart is now the end of the sequence's last loop.
  const bool last = row->sequence == timeline->getSequenceCount() - 1;
  // Added whether or not the cursor stops on the hold, because enterNextRow expects loopStart to
  // lie behind it already.
  loopStart = saturatingAdd(loopStart, kSequenceHold);
  if (holdIsItem && !last) {
    hold = true;
    // On the hold, item stays at the pattern's last item while loop equals the row's loop count,
    // one past the last valid loop.
    item = perLoop() - 1;
    return;
  }
  enterNextRow();
}

void TimelineCursor::enterNextRow() {
  // loopStart is the start of the next sequence here: the hold lies behind.
  hold = false;
  const std::vector<TimelineRow>& rows = timeline->rows;
  // A row's sequence number is also its index in rows, so the scan starts right behind the current
  // row.
  for (std::size_t k = static_cast<std::size_t>(row->sequence) + 1; k < rows.size(); ++k) {
    const TimelineRow& next = rows[k];
    if ((next.*series).perLoop != 0) {
      row = &next;
      loop = 0;
      item = 0;
      // A row with a loop count of zero has no items to stand on, so it is left at once, stopping
      // on its hold only where holds are items.
      if (loop >= row->loops) leaveLoops();
      return;
    }
    // A sequence without items of the series passes its time and its hold.
    loopStart = saturatingAdd(loopStart, saturatingMultiply(next.loopLength, next.loops));
    loopStart = saturatingAdd(loopStart, kSequenceHold);
  }
  row = nullptr;
}

}  // namespace tavro
