// The channel's force-value, measurement-time and measure-event queries through the exported
// functions. They read the channel's sequences only, so they need no session and no run.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "support/pointer_text.h"

namespace session_test {
namespace {

std::string notFullyFilled(const std::string& array, int sum, int total) {
  return "All available information is stored in " + array +
         " but the array is not fully filled because offset + *size = " + std::to_string(sum) +
         " is greater than the total size = " + std::to_string(total) + ".";
}

std::string pointerMessage(const std::string& name) {
  return name + " = " + kNull + " is an illegal pointer.";
}

// "two": 0 V, 1 V after 1 us, 0 V after 2 us. "four": -1 V, then 1, 2, 3, 4 V, one a us.
// Channel 101 plays each once: points 0 to 2 of "two", the hold at 2.05 us, then "four".
class ForceValueTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(TAVRO_createPattern("two", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("two", 1e-6, 1.0), 0);
    ASSERT_EQ(TAVRO_addVector("two", 1e-6, 0.0), 0);
    ASSERT_EQ(TAVRO_createPattern("four", -1.0), 0);
    for (double volts : {1.0, 2.0, 3.0, 4.0}) ASSERT_EQ(TAVRO_addVector("four", 1e-6, volts), 0);
    ASSERT_EQ(TAVRO_addSequence(101, "two", 1.0), 0);
    ASSERT_EQ(TAVRO_addSequence(101, "four", 1.0), 0);
  }

  // Point k of channel 101.
  static constexpr double kTimes[] = {0,       1e-6,    2e-6,    2.05e-6, 2.05e-6,
                                      3.05e-6, 4.05e-6, 5.05e-6, 6.05e-6};
  static constexpr double kVolts[] = {0, 1, 0, 0, -1, 1, 2, 3, 4};
};

TEST_F(ForceValueTest, SizeCountsEveryLoopAndTheHoldBetweenSequences) {
  double size = -1;
  EXPECT_EQ(TAVRO_getForceValueSize(101, &size), 0);
  EXPECT_EQ(size, 9.0);
  ASSERT_EQ(TAVRO_addSequence(102, "two", 10.0), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "four", 1.0), 0);
  EXPECT_EQ(Vk_getfovalsz(102, &size), 0);
  EXPECT_EQ(size, 36.0);

  QueueWatch watch;
  EXPECT_EQ(TAVRO_getForceValueSize(101, nullptr), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(watch.newErrors(), errorEntry(-7, "TAVRO_getForceValueSize", pointerMessage("size")));
}

TEST_F(ForceValueTest, OffsetIsRoundedHalfAwayFromZero) {
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3), 0);
  struct Case {
    double offset;
    const char* given;
    int code;
    int first;  // the point read first
    const char* warning;
    const char* error;
  } cases[] = {
      {2.5, "2.5000000000", 0, 3, "offset = 2.5000000000 was rounded to 3.", nullptr},
      {-0.4, "-0.4000000000", 0, 0, "offset = -0.4000000000 was rounded to 0.", nullptr},
      {3.0004, "3.0004000000", 0, 3, nullptr, nullptr},
      {-0.5, "-0.5000000000", -1, 0, "offset = -0.5000000000 was rounded to -1.",
       "offset = -1 must be greater than or equal to 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    double times[2] = {-9, -9};
    double volts[2] = {-9, -9};
    int size = 2;
    QueueWatch watch;
    EXPECT_EQ(TAVRO_getForceValues(101, c.offset, &size, times, volts), c.code);
    const std::string call = "TAVRO_getForceValues(101, " + std::string(c.given) + ", " +
                             pointerText(&size) + "(2), " + pointerText(times) + ", " +
                             pointerText(volts) + ");";
    EXPECT_EQ(watch.newWarnings(), c.warning ? warningEntry(3, call, c.warning) : "");
    EXPECT_EQ(watch.newErrors(), c.error ? errorEntry(-1, call, c.error) : "");
    EXPECT_EQ(size, 2);  // filled, or refused before the preset
    if (c.code != 0) continue;
    for (int i = 0; i < 2; ++i) {
      EXPECT_DOUBLE_EQ(times[i], kTimes[c.first + i]);
      EXPECT_EQ(volts[i], kVolts[c.first + i]);
    }
  }

  // The rounding warning is dropped at the default level.
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_2), 0);
  double times[1], volts[1];
  int size = 1;
  QueueWatch watch;
  EXPECT_EQ(Vk_getfovals(101, 2.5, &size, times, volts), 0);
  EXPECT_EQ(volts[0], 0.0);
  EXPECT_EQ(watch.newWarnings(), "");
}

// Large indexes are taken as they are: adding 0.5 before cutting would move 2^53 - 1 to 2^53.
TEST_F(ForceValueTest, LargeIndexesAreNotMovedByTheRounding) {
  // 2^53 loops of a pattern without vectors put 2^53 points at 0 s; the hold follows at 50 ns.
  const double loops = 9007199254740992.0;
  ASSERT_EQ(TAVRO_createPattern("none", 0.5), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "none", loops), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "two", 1.0), 0);
  const struct {
    double index;
    double time;
  } cases[] = {{4503599627370497.0, 0.0}, {loops - 1, 0.0}, {loops, 5e-8}, {loops + 2, 1.05e-6}};
  for (const auto& c : cases) {
    double time = -1, volts = -1;
    EXPECT_EQ(TAVRO_getForceValue(102, c.index, &time, &volts), 0) << c.index;
    EXPECT_DOUBLE_EQ(time, c.time) << c.index;
  }
}

TEST_F(ForceValueTest, BeyondTheLastPointBothArraysWarn) {
  double times[5], volts[5];
  int size = 5;
  QueueWatch watch;
  EXPECT_EQ(TAVRO_getForceValues(101, 7.0, &size, times, volts), 0);
  EXPECT_EQ(size, 2);
  EXPECT_DOUBLE_EQ(times[1], 6.05e-6);
  EXPECT_EQ(volts[1], 4.0);
  const std::string call = "TAVRO_getForceValues(101, 7.0000000000, " + pointerText(&size) +
                           "(5), " + pointerText(times) + ", " + pointerText(volts) + ");";
  EXPECT_EQ(watch.newWarnings(), warningEntry(2, call, notFullyFilled("forceTimes", 12, 9)) +
                                     warningEntry(2, call, notFullyFilled("forceVoltages", 12, 9)));

  // As errors, the first ends the call after the times, with *size at its preset.
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_2), 0);
  size = 5;
  volts[0] = -9;
  EXPECT_EQ(TAVRO_getForceValues(101, 7.0, &size, times, volts), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_EQ(volts[0], -9);
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_0), 0);

  size = 0;
  EXPECT_EQ(TAVRO_getForceValues(101, 0.0, &size, times, volts), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(size, 0);
  size = 1;
  EXPECT_EQ(TAVRO_getForceValues(101, 9.0, &size, times, volts), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_EQ(TAVRO_getForceValues(101, 0.0, nullptr, times, volts), TAVRO_ERROR_GENERAL);
  const std::string sized = "TAVRO_getForceValues(101, 0.0000000000, " + pointerText(&size);
  const std::string arrays = pointerText(times) + ", " + pointerText(volts) + ");";
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-7, call, "1002: " + notFullyFilled("forceTimes", 12, 9)) +
                errorEntry(-1, sized + "(0), " + arrays, "*size = 0 must be greater than 0.") +
                errorEntry(-1,
                           "TAVRO_getForceValues(101, 9.0000000000, " + pointerText(&size) +
                               "(1), " + arrays,
                           "offset = 9 is invalid. The value must be 0 <= offset <= 8.") +
                errorEntry(-7, "TAVRO_getForceValues", pointerMessage("size")));
}

TEST_F(ForceValueTest, OnePointAndTheInterpolatedVoltage) {
  double time = 0, volts = 0;
  EXPECT_EQ(TAVRO_getForceValue(101, 3.0, &time, &volts), 0);
  EXPECT_DOUBLE_EQ(time, 2.05e-6);
  EXPECT_EQ(volts, 0.0);
  EXPECT_EQ(Vk_getfoval(101, 4.0, &time, &volts), 0);
  EXPECT_EQ(volts, -1.0);

  struct Case {
    double seconds;
    int code;
    double volts;
  } cases[] = {
      {2.9999999999e-9, 0, 0.002},  // cut to 2 ns on the first ramp
      {-1e-10, 0, 0.0},             // cut to 0 ns
      {3.55e-6, 0, 1.5},
      {6.05e-6, 0, 4.0},
      {-1e-8, -1, 0},
      {6.06e-6, -1, 0},
      {std::numeric_limits<double>::quiet_NaN(), -1, 0},
      {1e300, -1, 0},
  };
  for (const Case& c : cases) {
    volts = 7;
    EXPECT_EQ(TAVRO_getInterpolatedForceValue(101, c.seconds, &volts), c.code) << c.seconds;
    if (c.code == 0) {
      EXPECT_NEAR(volts, c.volts, 1e-12) << c.seconds;
    } else {
      EXPECT_EQ(volts, -std::numeric_limits<double>::max()) << c.seconds;
    }
  }

  QueueWatch watch;
  EXPECT_EQ(TAVRO_getInterpolatedForceValue(101, -1e-8, &volts), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(TAVRO_getForceValue(101, -0.5, &time, &volts), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(TAVRO_getForceValue(201, 0.0, &time, &volts), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(
      watch.newErrors(),
      errorEntry(
          -1, "TAVRO_getInterpolatedForceValue(101, -0.0000000100, " + pointerText(&volts) + ");",
          "time = -0.0000000100 is invalid. The value must be 0.0000000000 <= time <= "
          "0.0000060500.") +
          errorEntry(-1,
                     "TAVRO_getForceValue(101, -0.5000000000, " + pointerText(&time) + ", " +
                         pointerText(&volts) + ");",
                     "index = -1 must be greater than or equal to 0.") +
          errorEntry(-3,
                     "TAVRO_getForceValue(201, 0.0000000000, " + pointerText(&time) + ", " +
                         pointerText(&volts) + ");",
                     "There is no sequence on channel 201."));
}

// "ev" (1 us) with "m" at 100 ns (3 values) and "r" at 500 ns (raw data: 4 values 5 ns
// apart), played twice and then once on channel 101: 21 values, 6 events. Channel 102 plays a
// pattern without events.
class MeasureEventTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(TAVRO_createPattern("ev", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("ev", 1e-6, 1.0), 0);
    ASSERT_EQ(TAVRO_setMeasureEvent("ev", "m", 1e-7, 3, 1e-7, 0.0, TAVRO_RAW_DATA_DISABLED), 0);
    ASSERT_EQ(TAVRO_setMeasureEvent("ev", "r", 5e-7, 1, 1e-7, 2e-8, TAVRO_RAW_DATA_ENABLED), 0);
    ASSERT_EQ(TAVRO_addSequence(101, "ev", 2.0), 0);
    ASSERT_EQ(TAVRO_addSequence(101, "ev", 1.0), 0);
    ASSERT_EQ(TAVRO_createPattern("flat", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("flat", 1e-6, 0.0), 0);
    ASSERT_EQ(TAVRO_addSequence(102, "flat", 1.0), 0);
  }
};

TEST_F(MeasureEventTest, TimeStampsOfTheValues) {
  int size = -1;
  EXPECT_EQ(TAVRO_getMeasureTimeSize(101, &size), 0);
  EXPECT_EQ(size, 21);
  EXPECT_EQ(Vk_getmetimsz(102, &size), 0);
  EXPECT_EQ(size, 0);

  // The last sequence starts after two loops and the hold.
  const double last[] = {2150, 2250, 2350, 2550, 2555, 2560, 2565};
  double times[10];
  size = 10;
  QueueWatch watch;
  EXPECT_EQ(TAVRO_getMeasureTimes(101, 14, &size, times), 0);
  ASSERT_EQ(size, 7);
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(times[i], last[i] * 1e-9, 1e-15) << i;
  const std::string call =
      "TAVRO_getMeasureTimes(101, 14, " + pointerText(&size) + "(10), " + pointerText(times) + ");";
  EXPECT_EQ(watch.newWarnings(), warningEntry(2, call, notFullyFilled("measureTimes", 24, 21)));

  double time = 0;
  EXPECT_EQ(Vk_getmetim(101, 20, &time), 0);
  EXPECT_NEAR(time, 2565e-9, 1e-15);

  size = 0;
  EXPECT_EQ(TAVRO_getMeasureTimes(101, 0, &size, times), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(size, 0);
  size = 1;
  EXPECT_EQ(TAVRO_getMeasureTimes(101, 21, &size, times), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_EQ(TAVRO_getMeasureTime(101, 21, &time), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(time, -std::numeric_limits<double>::max());
  EXPECT_EQ(TAVRO_getMeasureTime(102, 0, &time), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(TAVRO_getMeasureTimeSize(101, nullptr), TAVRO_ERROR_GENERAL);
  const std::string timeText = pointerText(&time) + ");";
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-1,
                       "TAVRO_getMeasureTimes(101, 0, " + pointerText(&size) + "(0), " +
                           pointerText(times) + ");",
                       "*size = 0 must be greater than 0.") +
                errorEntry(-1,
                           "TAVRO_getMeasureTimes(101, 21, " + pointerText(&size) + "(1), " +
                               pointerText(times) + ");",
                           "offset = 21 is invalid. The value must be 0 <= offset <= 20.") +
                errorEntry(-1, "TAVRO_getMeasureTime(101, 21, " + timeText,
                           "index = 21 is invalid. The value must be 0 <= index <= 20.") +
                errorEntry(-3, "TAVRO_getMeasureTime(102, 0, " + timeText,
                           "There is no measure event on channel 102.") +
                errorEntry(-7, "TAVRO_getMeasureTimeSize", pointerMessage("size")));
}

// Seven arrays of room for five events, with a name buffer per element.
struct EventArrays {
  EventArrays() {
    for (int k = 0; k < 5; ++k) {
      patternNames[k] = patternBuffers[k];
      eventNames[k] = eventBuffers[k];
    }
  }
  int read(int channel, int offset, int* size) {
    return TAVRO_getMeasureEvents(channel, offset, size, patternNames, eventNames, cycles, loops,
                                  counts, offsets, sizes);
  }
  std::string callText(int channel, int offset, const int* size) const {
    return "TAVRO_getMeasureEvents(" + std::to_string(channel) + ", " + std::to_string(offset) +
           ", " + pointerText(size) + ", " + pointerText(patternNames) + ", " +
           pointerText(eventNames) + ", " + pointerText(cycles) + ", " + pointerText(loops) + ", " +
           pointerText(counts) + ", " + pointerText(offsets) + ", " + pointerText(sizes) + ");";
  }

  char patternBuffers[5][16] = {};
  char eventBuffers[5][16] = {};
  char* patternNames[5];
  char* eventNames[5];
  int cycles[5] = {};
  double loops[5] = {};
  int counts[5] = {};
  int offsets[5] = {};
  int sizes[5] = {};
};

TEST_F(MeasureEventTest, EventListFromAnOffset) {
  int size = -1;
  EXPECT_EQ(TAVRO_getMeasureEventSize(101, &size), 0);
  EXPECT_EQ(size, 6);

  EventArrays events;
  size = 5;
  QueueWatch watch;
  EXPECT_EQ(events.read(101, 4, &size), 0);
  ASSERT_EQ(size, 2);
  EXPECT_STREQ(events.patternNames[0], "ev");
  EXPECT_STREQ(events.eventNames[0], "m");
  EXPECT_STREQ(events.eventNames[1], "r");
  EXPECT_EQ(events.cycles[0], 1);
  EXPECT_EQ(events.loops[1], 0.0);
  EXPECT_EQ(events.counts[1], 0);
  EXPECT_EQ(events.offsets[0], 14);
  EXPECT_EQ(events.offsets[1], 17);
  EXPECT_EQ(events.sizes[0], 3);
  EXPECT_EQ(events.sizes[1], 4);
  std::string warnings;
  for (const char* array :
       {"*patternNames", "*eventNames", "cycles", "loops", "counts", "offsets", "sizes"}) {
    warnings += warningEntry(2, events.callText(101, 4, &size), notFullyFilled(array, 9, 6));
  }
  EXPECT_EQ(watch.newWarnings(), warnings);

  // As errors, the first warning ends the call after every array was filled.
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_2), 0);
  size = 5;
  events.offsets[0] = -1;
  EXPECT_EQ(events.read(101, 4, &size), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_EQ(events.offsets[0], 14);
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_0), 0);
  watch.newErrors();

  size = 0;
  EXPECT_EQ(events.read(101, 0, &size), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(size, 0);
  size = 1;
  EXPECT_EQ(events.read(101, 6, &size), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(size, INT_MIN);
  size = 1;
  EXPECT_EQ(events.read(102, 0, &size), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(events.read(101, 0, nullptr), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(TAVRO_getMeasureEventSize(101, nullptr), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(
      watch.newErrors(),
      errorEntry(-1, events.callText(101, 0, &size), "*size = 0 must be greater than 0.") +
          errorEntry(-1, events.callText(101, 6, &size),
                     "offset = 6 is invalid. The value must be 0 <= offset <= 5.") +
          errorEntry(-1, events.callText(102, 0, &size),
                     "offset = 0 is invalid. The value must be 0 <= offset <= -1.") +
          errorEntry(-7, events.callText(101, 0, nullptr), pointerMessage("size")) +
          errorEntry(-7, "TAVRO_getMeasureEventSize(101, " + kNull + ");", pointerMessage("size")));
}

TEST_F(MeasureEventTest, OneEventAndItsAttributes) {
  char pattern[16] = "x";
  char event[16] = "x";
  int cycle = 0, count = 0, offset = 0, size = 0;
  double loop = 0;
  EXPECT_EQ(TAVRO_getMeasureEvent(101, 3, pattern, event, &cycle, &loop, &count, &offset, &size),
            0);
  EXPECT_STREQ(pattern, "ev");
  EXPECT_STREQ(event, "r");
  EXPECT_EQ(cycle, 0);
  EXPECT_EQ(loop, 1.0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(size, 4);

  double time = 0, interval = 0, averaging = 0;
  int points = 0, raw = 0;
  EXPECT_EQ(TAVRO_getMeasureEventAttribute(101, 3, &time, &points, &interval, &averaging, &raw), 0);
  EXPECT_DOUBLE_EQ(time, 5e-7);
  EXPECT_EQ(points, 1);
  EXPECT_DOUBLE_EQ(interval, 1e-7);
  EXPECT_DOUBLE_EQ(averaging, 2e-8);
  EXPECT_EQ(raw, TAVRO_RAW_DATA_ENABLED);
  EXPECT_EQ(Vk_getmeevtattr(101, 4, &time, &points, &interval, &averaging, &raw), 0);
  EXPECT_EQ(points, 3);
  EXPECT_EQ(raw, TAVRO_RAW_DATA_DISABLED);

  QueueWatch watch;
  EXPECT_EQ(Vk_getmeevt(101, 6, pattern, event, &cycle, &loop, &count, &offset, &size),
            TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_STREQ(pattern, "");
  EXPECT_EQ(size, INT_MIN);
  EXPECT_EQ(TAVRO_getMeasureEvent(101, 0, pattern, nullptr, &cycle, &loop, &count, &offset, &size),
            TAVRO_ERROR_ILLEGAL_STRING);
  EXPECT_EQ(TAVRO_getMeasureEventAttribute(101, -1, &time, &points, &interval, &averaging, &raw),
            TAVRO_ERROR_GENERAL);
  EXPECT_EQ(raw, INT_MIN);
  EXPECT_EQ(
      watch.newErrors(),
      errorEntry(-1,
                 "Vk_getmeevt(101, 6, " + pointerText(pattern) + ", " + pointerText(event) + ", " +
                     pointerText(&cycle) + ", " + pointerText(&loop) + ", " + pointerText(&count) +
                     ", " + pointerText(&offset) + ", " + pointerText(&size) + ");",
                 "index = 6 is invalid. The value must be 0 <= index <= 5.") +
          errorEntry(-2, "TAVRO_getMeasureEvent", pointerMessage("eventName")) +
          errorEntry(-7,
                     "TAVRO_getMeasureEventAttribute(101, -1, " + pointerText(&time) + ", " +
                         pointerText(&points) + ", " + pointerText(&interval) + ", " +
                         pointerText(&averaging) + ", " + pointerText(&raw) + ");",
                     "Internal error occurs."));
}

}  // namespace
}  // namespace session_test
