// The status decision of a channel: every run state against every instrument status word.
#include "channel/measured_run.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro {
namespace {

// A decision in short: the status or the refusal ("never" for values that will never arrive,
// "leftover" for data left after every value), then the elapsed and total clocks (0 zero,
// s stopwatch, e end time), then "+clear" and "+reset" for the steps the channel carries out.
std::string shorten(const StatusDecision& d) {
  auto clock = [](StatusClock c) {
    return c == StatusClock::zero ? "0" : c == StatusClock::stopwatch ? "s" : "e";
  };
  if (d.refusal == StatusRefusal::valuesNeverArrive) return "never";
  if (d.refusal == StatusRefusal::dataLeftOver) return "leftover";
  std::string text = std::to_string(d.status) + " " + clock(d.elapsed) + clock(d.total);
  if (d.clearInstrumentBuffer) text += " +clear";
  if (d.resetData) text += " +reset";
  return text;
}

TEST(StatusDecisionTest, EveryStateAgainstEveryStatusWord) {
  // Status words: 0 ended and empty, 1 running, 2 ended with data left, 3 running with data
  // left. Bits above these are ignored.
  struct Row {
    bool current;
    bool aborted;
    bool corrupted;
    bool missing;
    const char* byWord[4];
  } rows[] = {
      // A run on the current compiled state.
      {true, false, false, false, {"0 ee", "2 se", "leftover", "2 se"}},
      {true, false, false, true, {"0 ee", "2 se", "1 ee", "2 se"}},
      {true, false, true, false, {"0 ee", "2 se", "leftover", "2 se"}},
      {true, false, true, true, {"never", "2 se", "never", "2 se"}},
      {true, true, false, false, {"3 se", "2 se", "4 se", "2 se"}},
      {true, true, false, true, {"3 se", "2 se", "4 se", "2 se"}},
      {true, true, true, false, {"3 se", "2 se", "4 se", "2 se"}},
      {true, true, true, true, {"3 se", "2 se", "4 se", "2 se"}},
      // No run, or one on an earlier compiled state: out of date while the instrument runs,
      // else idle, which clears what the instrument still holds and resets the data.
      {false, false, false, false, {"6 0e +reset", "5 se", "6 0e +clear +reset", "5 se"}},
      {false, false, false, true, {"6 0e +reset", "5 se", "6 0e +clear +reset", "5 se"}},
      {false, false, true, false, {"6 0e +reset", "5 se", "6 0e +clear +reset", "5 se"}},
      {false, false, true, true, {"6 0e +reset", "5 se", "6 0e +clear +reset", "5 se"}},
      {false, true, false, false, {"6 0e +reset", "5 se", "6 0e +clear +reset", "5 se"}},
      {false, true, false, true, {"6 0e +reset", "5 se", "6 0e +clear +reset", "5 se"}},
      {false, true, true, false, {"6 0e +reset", "5 se", "6 0e +clear +reset", "5 se"}},
      {false, true, true, true, {"6 0e +reset", "5 se", "6 0e +clear +reset", "5 se"}},
  };
  for (const Row& row : rows) {
    for (int word = 0; word < 4; ++word) {
      SCOPED_TRACE("current " + std::to_string(row.current) + " aborted " +
                   std::to_string(row.aborted) + " corrupted " + std::to_string(row.corrupted) +
                   " missing " + std::to_string(row.missing) + " word " + std::to_string(word));
      const RunState active{true, row.current, row.aborted, row.corrupted, row.missing};
      EXPECT_EQ(shorten(decideStatus(active, word)), row.byWord[word]);
      EXPECT_EQ(shorten(decideStatus(active, word | ~3)), row.byWord[word]);
      // An inactive channel is idle whatever its run and the word, and does nothing.
      const RunState inactive{false, row.current, row.aborted, row.corrupted, row.missing};
      EXPECT_EQ(shorten(decideStatus(inactive, word)), "6 00");
    }
  }
}

}  // namespace
}  // namespace tavro
