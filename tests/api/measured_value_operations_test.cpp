// The measured-value, event-completion and DC operations through the exported functions, on
// the simulated mainframe: the order of the argument checks, the results refused before a run,
// the size protocol of the value read with its two warnings over values a test queued as the
// instrument's reply, event completion, and the DC force and measure commands.

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "session_fixture.h"
#include "support/pointer_text.h"

namespace session_test {
namespace {

using Lines = std::vector<std::string>;

// Calls the exported functions against a small fixed program and compares four things: the return
// code, the outputs, the queued error or warning text, and the commands that reached the
// instrument. The fixture opens the session and loads channel 101; tests that need a different set
// of values or mode set up channel 102 beside it. Reading the trace through sent() or the queue
// through a QueueWatch also moves its starting point forward, so the checks depend on the order of
// the calls. Outputs are given recognisable starting values, which lets a test tell an untouched
// output from one preset to INT_MIN or kLowest.
constexpr double kLowest = -std::numeric_limits<double>::max();
const std::string kOutOfDate = "Result out of date.";

// The sum is the offset plus the size the caller asked for, not the size delivered: 20 values from
// offset 90 of 100 give 110 and 100.
std::string notFullyFilled(const std::string& array, int sum, int total) {
  return "All available information is stored in " + array +
         " but the array is not fully filled because offset + *size = " + std::to_string(sum) +
         " is greater than the total size = " + std::to_string(total) + ".";
}

// A reply of "QJMB?": the 4-byte header, then each value as a big-endian single.
std::string measureReply(const std::vector<float>& values) {
  // The header stays all zero, so no flag bit in it can make the library ignore the reply.
  std::string bytes(4, '\0');
  for (float value : values) {
    uint32_t bits;
    // Copying the bytes reads the float's bit pattern without breaking the aliasing rules that a
    // pointer cast would.
    std::memcpy(&bits, &value, sizeof bits);
    // Shifts of 24, 16, 8 and 0 put the most significant byte first whatever the host's byte
    // order: 1.0f, 0x3F800000, becomes 3F 80 00 00.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(bits >> shift));
  }
  return bytes;
}

using Counts = std::pair<int, int>;

// {measuredSize, totalSize} of a successful getMeasureValueSize or getCompletedMeasureEventSize.
Counts counts(int (*read)(int, int*, int*), int channel) {
  // Zero is a legitimate count, so -1 is what shows an output the call never wrote.
  Counts result{-1, -1};
  EXPECT_EQ(read(channel, &result.first, &result.second), 0);
  return result;
}

// A session; "ev" (1 us) with "m" at 0 s of 3 values 100 ns apart, played twice and then once
// on channel 101 in the FastIV mode: 9 values, 3 events.
class MeasuredValueTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(openSession(), 0);
    ASSERT_EQ(TAVRO_createPattern("ev", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("ev", 1e-6, 1.0), 0);
    // The values fall at 0, 100 and 200 ns of each loop.
    ASSERT_EQ(TAVRO_setMeasureEvent("ev", "m", 0.0, 3, 1e-7, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
    ASSERT_EQ(TAVRO_setOperationMode(101, TAVRO_OPERATION_MODE_FASTIV), 0);
    // Two sequences of the same pattern give it two cycles: cycle 0 has loops 0 and 1, cycle 1 has
    // loop 0 only. Their values start at offsets 0, 3 and 6.
    ASSERT_EQ(TAVRO_addSequence(101, "ev", 2.0), 0);
    ASSERT_EQ(TAVRO_addSequence(101, "ev", 1.0), 0);
  }

  // Takes the commands first and clears the trace afterwards, so the next call returns only what
  // was sent in between. Calling it twice for one check would find nothing the second time.
  static Lines sent() {
    Lines lines = sentCommands(trace());
    tavsim_clearTrace();
    return lines;
  }

  // isMeasureEventCompleted of occurrence (cycle, loop, count) of "m" in "ev" on `channel`.
  struct Completion {
    int code;
    int completed = 0, index = 0, offset = 0, size = 0;
  };
  static Completion completion(int channel, int cycle, double loop, int count = 0,
                               const char* event = "m") {
    Completion c;
    c.code = TAVRO_isMeasureEventCompleted(channel, "ev", event, cycle, loop, count, &c.completed,
                                           &c.index, &c.offset, &c.size);
    return c;
  }
};

// The expected queue text is built up in the order of the calls and compared once at the end, so a
// missing, extra or reordered entry fails the test as surely as a wrong message.
TEST_F(MeasuredValueTest, ArgumentsAreCheckedBeforeTheChannelIsAsked) {
  double times[9], values[9];
  int size = 0;
  int completed = 0, index = 0, offset = 0, count = 0;
  double value = 0;
  // Captures the outputs by reference so that every call passes the same addresses, the ones
  // already written into the expected text.
  auto ask = [&](int channel, const char* event, int cycle, double loop, int occurrence) {
    return TAVRO_isMeasureEventCompleted(channel, "ev", event, cycle, loop, occurrence, &completed,
                                         &index, &offset, &count);
  };
  const std::string outputs = ", " + pointerText(&completed) + ", " + pointerText(&index) + ", " +
                              pointerText(&offset) + ", " + pointerText(&count) + ");";
  const std::string valuesCall = ", " + pointerText(times) + ", " + pointerText(values) + ");";
  QueueWatch watch;
  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_getMeasureValues(101, 0, &size, times, values), TAVRO_ERROR_ILLEGAL_PARAMETER);
  // Still the caller's 0: this refusal comes before *size is preset. A call refused later, for
  // results out of date, leaves INT_MIN instead.
  EXPECT_EQ(size, 0);
  EXPECT_EQ(TAVRO_getMeasureValues(101, 0, nullptr, times, values), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(TAVRO_getMeasureValues(999, 0, &size, times, values), TAVRO_ERROR_CHANNEL_NOT_FOUND);
  // The call text shows *size as it was on entry, in parentheses. With a null pointer there is no
  // such value to show, and the entry names the function alone.
  std::string expected =
      errorEntry(-1, "TAVRO_getMeasureValues(101, 0, " + pointerText(&size) + "(0)" + valuesCall,
                 "*size = 0 must be greater than 0.") +
      errorEntry(-7, "TAVRO_getMeasureValues", "size = " + kNull + " is an illegal pointer.") +
      errorEntry(-9, "TAVRO_getMeasureValues(999, 0, " + pointerText(&size) + "(0)" + valuesCall,
                 "Channel 999 does not exist or is not a TAVRO channel.");

  // Channel 999 is not the session's: each refusal but the last comes before it is looked for.
  EXPECT_EQ(ask(999, nullptr, 0, 0.0, 0), TAVRO_ERROR_ILLEGAL_STRING);
  EXPECT_EQ(completed, 0);  // refused before the presets
  expected += errorEntry(-2, "TAVRO_isMeasureEventCompleted",
                         "eventName = " + kNull + " is an illegal pointer.");
  // The loop is rounded before its range is checked, so -0.6 is reported as -1, while the call
  // text keeps the number as given. The last row has valid arguments and so gets as far as the
  // channel lookup.
  struct Refusal {
    int cycle;
    double loop;
    int count;
    const char* given;  // cycle, loop, count in the call text
    int code;
    const char* message;
  } refusals[] = {
      {-1, 0.0, 0, "-1, 0.0000000000, 0", -1, "cycle = -1 must be greater than or equal to 0."},
      {0, -0.6, 0, "0, -0.6000000000, 0", -1, "loop = -1 must be greater than or equal to 0."},
      {0, 0.0, -1, "0, 0.0000000000, -1", -1, "count = -1 must be greater than or equal to 0."},
      {0, 0.0, 0, "0, 0.0000000000, 0", -9,
       "Channel 999 does not exist or is not a TAVRO channel."},
  };
  for (const Refusal& r : refusals) {
    EXPECT_EQ(ask(999, "m", r.cycle, r.loop, r.count), r.code) << r.given;
    // Once the pointers have passed, the outputs are preset, so even a refused range leaves
    // INT_MIN here.
    EXPECT_EQ(completed, INT_MIN) << r.given;
    expected += errorEntry(
        r.code, "TAVRO_isMeasureEventCompleted(999, ev, m, " + std::string(r.given) + outputs,
        r.message);
  }

  // The rows sit just outside both ends of 1 to 65535. With both arguments at 0 the count is
  // reported, so it is checked first; 65535 in the last row passes as a count and leaves the
  // interval to be refused.
  struct Averaged {
    int count;
    int interval;
    const char* message;
  } averaged[] = {
      {0, 0, "count = 0 is invalid. The value must be 1 <= count <= 65535."},
      {65536, 1, "count = 65536 is invalid. The value must be 1 <= count <= 65535."},
      {1, 0, "interval = 0 is invalid. The value must be 1 <= interval <= 65535."},
      {65535, 65536, "interval = 65536 is invalid. The value must be 1 <= interval <= 65535."},
  };
  for (const Averaged& a : averaged) {
    EXPECT_EQ(TAVRO_dcmeasureAveragedValue(999, a.count, a.interval, &value),
              TAVRO_ERROR_ILLEGAL_PARAMETER);
    // The value is preset before the ranges are checked.
    EXPECT_EQ(value, kLowest);
    expected += errorEntry(-1,
                           "TAVRO_dcmeasureAveragedValue(999, " + std::to_string(a.count) + ", " +
                               std::to_string(a.interval) + ", " + pointerText(&value) + ");",
                           a.message);
  }
  EXPECT_EQ(sent(), Lines{});
  EXPECT_EQ(watch.newErrors(), expected);
}

// Time stamps follow from the program alone, so they can be handed out without a run; measured
// values cannot.
TEST_F(MeasuredValueTest, BeforeAnyRunResultsAreOutOfDateButTimeStampsAreWritten) {
  double times[9] = {}, values[9] = {};
  int size = 9;
  EXPECT_EQ(TAVRO_getMeasureValues(101, 0, &size, times, values), TAVRO_ERROR_DATA_OUT_OF_DATE);
  EXPECT_EQ(size, INT_MIN);
  // Index 8 is the last value of the second sequence: 2 x 1000 ns of loops, 50 ns of hold and 200
  // ns into the pattern make 2250 ns.
  EXPECT_NEAR(times[8], 2250e-9, 1e-15);  // two loops, the hold, then 200 ns
  // The array keeps the caller's zeros, unlike the single-value read below, which presets its
  // output to kLowest.
  EXPECT_EQ(values[0], 0.0);

  double time = 0, value = 0;
  EXPECT_EQ(Vk_getmeval(101, 4, &time, &value), TAVRO_ERROR_DATA_OUT_OF_DATE);
  // Index 4 is the second value of loop 1: 1000 + 100 ns.
  EXPECT_NEAR(time, 1100e-9, 1e-15);
  EXPECT_EQ(value, kLowest);
  int measured = 0, total = 0;
  EXPECT_EQ(TAVRO_getMeasureValueSize(101, &measured, &total), TAVRO_ERROR_DATA_OUT_OF_DATE);
  EXPECT_EQ(total, INT_MIN);
  EXPECT_EQ(Vk_getcdmeevtsz(101, &measured, &total), TAVRO_ERROR_DATA_OUT_OF_DATE);
  EXPECT_EQ(measured, INT_MIN);
  Completion c = completion(101, 0, 0.0);
  EXPECT_EQ(c.code, TAVRO_ERROR_DATA_OUT_OF_DATE);
  EXPECT_EQ(c.completed, 0);  // the channel wrote it before the refusal

  // Created only now, so the entries of the refusals above stay out of the comparison.
  QueueWatch watch;
  EXPECT_EQ(TAVRO_getMeasureValueSize(101, &measured, &total), TAVRO_ERROR_DATA_OUT_OF_DATE);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-15,
                       "TAVRO_getMeasureValueSize(101, " + pointerText(&measured) + ", " +
                           pointerText(&total) + ");",
                       kOutOfDate));
}

// Disabling measurement takes the expected values to 0 but leaves the 3 occurrences in the
// program, so they can still be looked up, with their places, and are never completed.
TEST_F(MeasuredValueTest, WithMeasurementDisabledNoValueIsAwaited) {
  ASSERT_EQ(TAVRO_setMeasureEnabled(101, TAVRO_MEASURE_DISABLED), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  QueueWatch watch;
  tavsim_clearTrace();
  EXPECT_EQ(counts(TAVRO_getMeasureValueSize, 101), Counts(0, 0));
  EXPECT_EQ(counts(TAVRO_getCompletedMeasureEventSize, 101), Counts(0, 3));

  // Loop 1.4 names loop 1 (its warning is dropped at the default level); 1.6 names loop 2.
  Completion c = completion(101, 0, 1.4);
  EXPECT_EQ(c.code, 0);
  // One below the completed code 11001, which pins the number 11000 itself.
  EXPECT_EQ(c.completed, TAVRO_MEASURE_EVENT_COMPLETED - 1);
  EXPECT_EQ(c.index, 1);
  EXPECT_EQ(c.offset, 3);
  EXPECT_EQ(c.size, 3);
  // Cycle 1, loop 0 is the third occurrence, after the two loops of cycle 0: index 2, values from
  // 6 on.
  EXPECT_EQ(Vk_ismeevtcd(101, "ev", "m", 1, 0.0, 0, &c.completed, &c.index, &c.offset, &c.size), 0);
  EXPECT_EQ(c.index, 2);
  EXPECT_EQ(c.offset, 6);
  EXPECT_EQ(watch.newWarnings(), "");
  // Rounded to 2, the loop lies past the loops 0 and 1 of cycle 0.
  EXPECT_EQ(completion(101, 0, 1.6).code, TAVRO_ERROR_EVENT_NOT_FOUND);
  EXPECT_EQ(completion(101, 0, 0.0, 0, "x").code, TAVRO_ERROR_EVENT_NOT_FOUND);
  // At level 3 the rounding warning is queued, so the same call as before now leaves an entry.
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3), 0);
  EXPECT_EQ(completion(101, 0, 1.4).code, 0);
  EXPECT_EQ(watch.newWarnings(), warningEntry(3, "TAVRO_isMeasureEventCompleted",
                                              "loop = 1.4000000000 was rounded to 1."));

  // Value 0 is due at the start of the run, so it is missing in the library, not the
  // instrument; its time stamp is delivered all the same.
  double time = -1, value = -1;
  EXPECT_EQ(TAVRO_getMeasureValue(101, 0, &time, &value), TAVRO_ERROR_DATA_NOT_READY);
  EXPECT_EQ(time, 0.0);
  EXPECT_EQ(value, kLowest);
  // The watch also returns the entries of the two lookups that found no event, so the text is
  // searched rather than compared whole.
  const std::string errors = watch.newErrors();
  EXPECT_NE(errors.find("-14: Error in TAVRO_getMeasureValue(101, 0, " + pointerText(&time) + ", " +
                        pointerText(&value) +
                        ");\n\tThe required result is not ready on SW (Currently, 0 results are "
                        "ready on SW).\n"),
            std::string::npos)
      << errors;
  // Covers everything since the trace was cleared after the run started: no query asked the
  // instrument for values.
  EXPECT_EQ(countSent(trace(), "QJMB? 101,2000\n"), 0);
}

TEST_F(MeasuredValueTest, AnOccurrenceWithoutValuesIsCountedOnceWhenAllValuesAreIn) {
  // Channel 102 plays "z3" twice: "z" of no points at its start, then "m" of 3 values. Each
  // "z" shares its place in the values with the "m" after it.
  ASSERT_EQ(TAVRO_createPattern("z3", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("z3", 1e-6, 1.0), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("z3", "z", 0.0, 0, 1e-8, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("z3", "m", 1e-7, 3, 1e-8, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(TAVRO_setOperationMode(102, TAVRO_OPERATION_MODE_PG), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "z3", 2.0), 0);
  // Channel 101 keeps its sequences from SetUp; with measurement off it awaits no values in this
  // run.
  ASSERT_EQ(TAVRO_setMeasureEnabled(101, TAVRO_MEASURE_DISABLED), 0);
  ASSERT_EQ(tavsim_setTimeScale(0), 0);
  ASSERT_EQ(TAVRO_execute(), 0);

  EXPECT_EQ(counts(TAVRO_getMeasureValueSize, 102), Counts(6, 6));
  // Two of "z" and two of "m". The empty ones add nothing to the 6 values but count as
  // occurrences.
  EXPECT_EQ(counts(TAVRO_getCompletedMeasureEventSize, 102), Counts(4, 4));
  // The second "z" has index 2 but offset 3, the place where the "m" of loop 1 begins, so an
  // offset alone does not identify an occurrence.
  const struct {
    const char* event;
    double loop;
    int index, offset, size;
  } occurrences[] = {{"z", 0, 0, 0, 0}, {"m", 0, 1, 0, 3}, {"z", 1, 2, 3, 0}, {"m", 1, 3, 3, 3}};
  for (const auto& o : occurrences) {
    int completed = 0, index = 0, offset = 0, size = 0;
    EXPECT_EQ(TAVRO_isMeasureEventCompleted(102, "z3", o.event, 0, o.loop, 0, &completed, &index,
                                            &offset, &size),
              0);
    EXPECT_EQ(completed, TAVRO_MEASURE_EVENT_COMPLETED) << o.index;
    EXPECT_EQ(index, o.index);
    EXPECT_EQ(offset, o.offset) << o.index;
    EXPECT_EQ(size, o.size) << o.index;
  }
}

TEST_F(MeasuredValueTest, ValuesFromAnOffsetWithTheirTimeStamps) {
  // Channel 102: one event of 100 values 10 ns apart, all in one reply of the instrument.
  ASSERT_EQ(TAVRO_createPattern("hundred", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("hundred", 1e-6, 0.0), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent("hundred", "m", 0.0, 100, 1e-8, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
  ASSERT_EQ(TAVRO_setOperationMode(102, TAVRO_OPERATION_MODE_PG), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "hundred", 1.0), 0);
  ASSERT_EQ(TAVRO_setMeasureEnabled(101, TAVRO_MEASURE_DISABLED), 0);
  ASSERT_EQ(TAVRO_execute(), 0);
  std::vector<float> reply;
  // Multiples of 0.25 are exact in a float, so the values can be compared for equality after their
  // trip through the reply: number 99 is 24.75.
  for (int i = 0; i < 100; ++i) reply.push_back(i * 0.25f);
  const std::string bytes = measureReply(reply);
  ASSERT_EQ(tavsim_queueMeasureReply(102, bytes.data(), bytes.size()), 0);

  double times[20], values[20];
  int size = 20;
  QueueWatch watch;
  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_getMeasureValues(102, 90, &size, times, values), 0);
  // Only 10 values remain from offset 90, so *size comes back lowered from 20 to 10 and the rest
  // of the arrays is not filled.
  ASSERT_EQ(size, 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_NEAR(times[i], (90 + i) * 10e-9, 1e-15) << i;
    EXPECT_EQ(values[i], (90 + i) * 0.25) << i;
  }
  // Asking for the last ten values fetches the whole reply, and this one exchange serves the later
  // reads too.
  EXPECT_EQ(sent(), Lines{"QJMB? 102,2000\n"});
  // The text carries the 20 passed in, so it is written out here; size itself already holds 10.
  const std::string call = "TAVRO_getMeasureValues(102, 90, " + pointerText(&size) + "(20), " +
                           pointerText(times) + ", " + pointerText(values) + ");";
  EXPECT_EQ(watch.newWarnings(),
            warningEntry(2, call, notFullyFilled("measureTimes", 110, 100)) +
                warningEntry(2, call, notFullyFilled("measureValues", 110, 100)));

  EXPECT_EQ(counts(Vk_getmevalsz, 102), Counts(100, 100));
  EXPECT_EQ(counts(TAVRO_getCompletedMeasureEventSize, 102), Counts(1, 1));
  int completed, index, offset;
  EXPECT_EQ(TAVRO_isMeasureEventCompleted(102, "hundred", "m", 0, 0.0, 0, &completed, &index,
                                          &offset, &size),
            0);
  EXPECT_EQ(completed, TAVRO_MEASURE_EVENT_COMPLETED);
  EXPECT_EQ(size, 100);
  double time, value;
  EXPECT_EQ(TAVRO_getMeasureValue(102, 99, &time, &value), 0);
  EXPECT_NEAR(time, 990e-9, 1e-15);
  EXPECT_EQ(value, 24.75);
  // The trace was last emptied after the first read, so this covers the size, event and
  // single-value queries since then.
  EXPECT_EQ(sent(), Lines{});  // everything was in

  // A changed pattern makes the results out of date.
  ASSERT_EQ(TAVRO_addVector("hundred", 1e-6, 0.0), 0);
  // Value 99 was read successfully a moment ago; having it in the library does not help once the
  // pattern has changed.
  EXPECT_EQ(TAVRO_getMeasureValue(102, 99, &time, &value), TAVRO_ERROR_DATA_OUT_OF_DATE);
}

TEST_F(MeasuredValueTest, DcForceAndMeasure) {
  ASSERT_EQ(TAVRO_setOperationMode(102, TAVRO_OPERATION_MODE_DC), 0);
  QueueWatch watch;
  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_dcforceVoltage(102, 1.25), 0);
  EXPECT_EQ(Vk_dcforcevol(102, 1.25), 0);
  // The second force repeats the voltage already set, so only the update goes out again, without
  // another QJDV.
  EXPECT_EQ(sent(), (Lines{"QJDV 102,1.25\n", "QJUPD 102\n", "QJUPD 102\n"}));
  double value = 0;
  EXPECT_EQ(TAVRO_dcmeasureValue(102, &value), 0);
  EXPECT_EQ(value, 1.25);  // the output the mainframe drives
  // Changes the simulated output behind the library's back, so a reading of -0.5 must come from
  // the instrument and not from the 1.25 last forced.
  ASSERT_EQ(tavsim_setChannelSetting(102, TAVSIM_SETTING_DC_VOLTAGE, -0.5), 0);
  EXPECT_EQ(Vk_dcmeasureave(102, 1, 65535, &value), 0);
  EXPECT_EQ(value, -0.5);
  EXPECT_EQ(TAVRO_dcmeasureAveragedValue(102, 65535, 1, &value), 0);
  // A plain measurement goes out as count 1, interval 1. The two averaged calls use the limits in
  // opposite places, which shows that 65535 is accepted for both and that the count precedes the
  // interval.
  EXPECT_EQ(sent(), (Lines{"QJUPD 102\n", "QJMS? 102,1,1\n", "QJUPD 102\n", "QJMS? 102,1,65535\n",
                           "QJUPD 102\n", "QJMS? 102,65535,1\n"}));

  const std::string notDc = "Operation mode must be in the DC mode.";
  // Channel 101 is still in the FastIV mode from SetUp; the refusal comes before any command is
  // sent.
  EXPECT_EQ(TAVRO_dcforceVoltage(101, 1.0), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(TAVRO_dcmeasureValue(101, &value), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(value, kLowest);
  EXPECT_EQ(sent(), Lines{});
  // The watch dates from before the successful calls, so this also shows that they queued no
  // error.
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-3, "TAVRO_dcforceVoltage(101, 1.0000000000);", notDc) +
                errorEntry(-3, "TAVRO_dcmeasureValue(101, " + pointerText(&value) + ");", notDc));
}

}  // namespace
}  // namespace session_test
