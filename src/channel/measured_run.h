#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tavro {

class Channel;
class CommandException;

// What the status of an active channel depends on besides the instrument's status word.
struct RunState {
  // The channel takes part in runs (FastIV or PG); an inactive channel asks nothing.
  bool active;
  // A run was started on the channel's current compiled state.
  bool current;
  bool aborted;
  // A measured-data exchange of the run failed, so nothing more is fetched.
  bool corrupted;
  // Fewer values have arrived than the run expects.
  bool missingValues;
};

// Where an elapsed or total time of a status comes from.
enum class StatusClock { zero, stopwatch, endTime };

// A status that cannot be given: the values of an ended run that will never all arrive after
// a failed transfer (CommandException), or data left in the instrument although every expected
// value has arrived (GeneralException).
enum class StatusRefusal { none, valuesNeverArrive, dataLeftOver };

// What a status query answers and what the channel does for it. A refusal comes instead of
// everything else; the channel clears the instrument's buffer, then resets the run's data, and
// reads the total time after that (a reset compiles a changed channel, which forgets its end
// time).
struct StatusDecision {
  int32_t status;
  StatusClock elapsed;
  StatusClock total;
  bool clearInstrumentBuffer;
  bool resetData;
  StatusRefusal refusal;
};

// The status of a channel in `state` whose instrument answered `statusWord` (bit value 1: the
// channel runs; 2: measured data remain in the instrument; other bits are ignored). The word of
// an inactive channel is not asked for and does not matter.
StatusDecision decideStatus(const RunState& state, int statusWord);

// The run of a channel and its measured data: the values received so far, their fetch from the
// instrument in blocks, the gate that refuses results of a run that is not the current compiled
// state's, and the refusals of values that have not arrived.
//
// Values are kept in blocks of up to 2^20 values, each allocated when the first of its values
// arrives and sized to what the run still expects, so a run whose values all arrive holds
// exactly the expected count. Not one array of the expected size at the run start: a run may
// expect far more values than ever arrive (an aborted run, a failed transfer, billions of values
// of which the caller reads a few), and then holds at most one block beyond what arrived. The
// store never moves the values already received, and exchanges decode straight into it.
class MeasuredRun {
 public:
  // The time stamp in seconds of a value, with the refusals of the channel's stamp query.
  using StampOf = std::function<double(int32_t index)>;

  // The channel gives the session command, its id, its run flags and its stopwatch.
  MeasuredRun(Channel& channel, StampOf stampOf);
  ~MeasuredRun();

  // Forgets the values: none expected, none received, not corrupted.
  void forget();
  // After forget: the run expects that many values.
  void expect(int32_t expected);

  int32_t getExpectedSize() const { return expectedSize; }
  int32_t getMeasuredSize() const { return measuredSize; }
  bool isCorrupted() const { return corrupted; }

  // Moves values waiting in the instrument into the store: up to five exchanges of 2000,
  // ending at the first that brings none or once every expected value is in. An exchange that
  // fails sets the corruption, which ends the fetch for the run, and its exception is passed
  // on. More values than expected: GeneralException "The number of measurement data = <n>
  // exceeds measureValueSize = <expected>.", the values that fit stored.
  void fetch();
  // DataOutOfDateException "Result out of date." unless the run was started on the channel's
  // current compiled state.
  void checkGate();

  // The result queries of a run: gate, fetch, then the values or their refusals.
  void getMeasureValueSize(int32_t* measured, int32_t* total);
  void getMeasureValue(int32_t index, double* value);
  void getMeasureValues(int32_t offset, int32_t* size, double* values);

  // The refusal of a count that will never be complete after a failed transfer.
  static CommandException neverReaches(int32_t measured, int32_t total);
  // The text that begins every refusal after a failed transfer.
  static const char kCorruption[];

 private:
  // Refuses a value query whose values up to lastIndex have not all arrived: after a failed
  // transfer "<corruption> <limitText><limit>.", after an abort the aborted text, else "<head>
  // not ready on HW and being taken in <r> s (...)" while the value's time lies ahead of the
  // run's stopwatch and "<head> not ready on SW (...)" once it has passed.
  [[noreturn]] void refuseMissingValue(int32_t lastIndex, const char* limitText, int32_t limit,
                                       const char* head);
  // Appends values (the caller has checked that the run expects them).
  void store(const double* values, int32_t count);
  void copyOut(int32_t offset, int32_t count, double* out) const;
  // Where the next value goes, allocating its block when it opens one; and how many values
  // fit from there up to the end of that block.
  double* nextSlot(int32_t* free);

  static constexpr int kBlockShift = 20;
  static constexpr int32_t kBlockValues = int32_t{1} << kBlockShift;

  Channel& channel;
  StampOf stampOf;
  bool corrupted = false;
  int32_t expectedSize = 0;
  int32_t measuredSize = 0;
  std::vector<std::unique_ptr<double[]>> blocks;
  std::array<double, 2000> transferBuffer{};
};

}  // namespace tavro
