// libFuzzer target of the channel queries at the ends of their numbers: any bytes, read as a
// small program (two patterns with measurement events of 0 up to 2^31 - 1 points, up to four
// sequences of extreme loop counts, up to 2^40 and beyond) that runs on the simulated mainframe,
// then as queries of events, event completion, measurement times and values and force points
// with extreme loops and indexes (around 2^31, 2^32, 2^40, 2^53, negative, not a number).
// Whatever the program, a query returns one of the interface's error codes or succeeds with
// numbers that agree: an occurrence found complete is counted among the completed ones, one
// counted complete is never found incomplete later, the completed count never exceeds the
// occurrences, and the occurrence that the completion query names is the one the event query
// describes. The operations are called as their exported functions call them, through their
// implementation functions with the exported name.
//
//   tavro_query_fuzzer -max_total_time=60 -close_fd_mask=2 <work corpus> <seed corpus>
//
// (close_fd_mask=2: the refused calls' errors go to the standard error stream.)
#include <stdlib.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "api/channel_query_operations.h"
#include "api/channel_setting_operations.h"
#include "api/measured_value_operations.h"
#include "api/pattern_operations.h"
#include "api/run_control_operations.h"
#include "api/sequence_operations.h"
#include "api/session_operations.h"
#include "tavro.h"
#include "tavsim.h"

// The operation as its exported function TAVRO_<operation> calls it.
#define CALL(operation, ...) TAVRO_##operation##Impl("TAVRO_" #operation, __VA_ARGS__)

namespace {

constexpr int kChannel = 101;
constexpr const char* kPatterns[] = {"P", "Q"};
constexpr const char* kEvents[] = {"e", "f"};

// The input read front to back; past its end every read gives 0.
class Reader {
 public:
  Reader(const uint8_t* data, std::size_t size) : data(data), size(size) {}

  uint8_t byte() { return at < size ? data[at++] : 0; }

  template <class T>
  T raw() {
    T value{};
    unsigned char bytes[sizeof(T)] = {};
    for (unsigned char& b : bytes) b = byte();
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

  // By the next byte (modulo one more than their number), one of the choices, or for that one
  // more a value made of the raw bytes that follow.
  template <class T, std::size_t N>
  T pick(const T (&choices)[N]) {
    const std::size_t k = byte() % (N + 1);
    return k < N ? choices[k] : raw<T>();
  }

 private:
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
};

constexpr double k2To31 = 2147483648.0;
constexpr double k2To32 = 4294967296.0;
constexpr double k2To40 = 1099511627776.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const double kLoopCounts[] = {1,          2,      3,      k2To31 - 1,          k2To31,
                              k2To32 - 1, k2To32, k2To40, k2To40 + 1,          9007199254740992.0,
                              1e300,      0,      -1,     0.49999999999999994, kNaN};
const double kLoops[] = {0,          1,      2,          k2To31 - 1, k2To31,
                         k2To32 - 1, k2To32, k2To40 - 1, k2To40,     9007199254740993.0,
                         9.3e18,     1e300,  -0.5,       -1,         kNaN,
                         kInf,       -kInf};
const int kInts[] = {0, 1, 2, 3, INT_MAX, INT_MAX - 1, INT_MIN, -1, 1 << 30, (1 << 30) - 1};
const int kPoints[] = {0, 0, 1, 2, 3, 100, 65536, INT_MAX, -1};
const double kDurations[] = {1e-8, 1e-7, 1e-6, 1e-3};
const double kEventTimes[] = {0, 1e-8, 1e-7, 5e-7, 1e-6};
const double kIntervals[] = {1e-8, 1e-7};
const double kAveraging[] = {0, 2e-8, 1e-7};

// Codes the interface documents; anything else (the unknown exception's -8 among them) is a
// fault.
void expectKnownCode(int code) {
  switch (code) {
    case 0:
    case -1:
    case -2:
    case -3:
    case -5:
    case -6:
    case -7:
    case -9:
    case -10:
    case -11:
    case -14:
    case -15:
      return;
    default:
      std::fprintf(stdout, "unexpected code %d\n", code);
      std::fflush(stdout);
      std::abort();
  }
}

void fail(const char* what, long long a, long long b) {
  std::fprintf(stdout, "%s: %lld, %lld\n", what, a, b);
  std::fflush(stdout);
  std::abort();
}

void buildProgram(Reader& in) {
  for (const char* pattern : kPatterns) {
    if (CALL(createPattern, pattern, 0.0) != 0) std::abort();
    const int vectors = 1 + in.byte() % 2;
    for (int v = 0; v < vectors; ++v) CALL(addVector, pattern, in.pick(kDurations), 1.0 + v);
    const int events = in.byte() % 4;
    for (int e = 0; e < events; ++e) {
      // Read in this order (the order of a call's arguments is not).
      const double time = in.pick(kEventTimes);
      const int points = in.pick(kPoints);
      const double interval = in.pick(kIntervals);
      const double averaging = in.pick(kAveraging);
      const int rawData = TAVRO_RAW_DATA_DISABLED + in.byte() % 2;
      CALL(setMeasureEvent, pattern, kEvents[e % 2], time, points, interval, averaging, rawData);
    }
  }
  const int sequences = 1 + in.byte() % 4;
  for (int s = 0; s < sequences; ++s) {
    const char* pattern = kPatterns[in.byte() % 2];
    CALL(addSequence, kChannel, pattern, in.pick(kLoopCounts));
  }
  CALL(setOperationMode, kChannel, TAVRO_OPERATION_MODE_FASTIV);
  if (in.byte() % 4 == 0) CALL(setMeasureEnabled, kChannel, TAVRO_MEASURE_DISABLED);
  expectKnownCode(TAVRO_executeImpl("TAVRO_execute"));
}

// What the completion queries have said so far; the values received only grow.
struct Completion {
  long long completeAtLeast = 0;  // every occurrence below it was found complete
  long long counted = 0;          // the last completed count
};

void askCompletion(Reader& in, Completion& seen) {
  const char* patternName = kPatterns[in.byte() % 2];
  const char* eventName = kEvents[in.byte() % 2];
  const int cycle = in.pick(kInts);
  const double loop = in.pick(kLoops);
  const int count = in.pick(kInts);
  int completed = 0, index = 0, offset = 0, size = 0;
  const int code = CALL(isMeasureEventCompleted, kChannel, patternName, eventName, cycle, loop,
                        count, &completed, &index, &offset, &size);
  expectKnownCode(code);
  if (code != 0) return;
  if (index < 0 || offset < 0 || size < 0) fail("negative index, offset or size", index, offset);
  if (completed == TAVRO_MEASURE_EVENT_COMPLETED) {
    if (index + 1LL > seen.completeAtLeast) seen.completeAtLeast = index + 1LL;
  } else if (completed != TAVRO_MEASURE_EVENT_NOT_COMPLETED) {
    fail("completed", completed, index);
  } else if (index < seen.counted) {
    fail("counted complete, now incomplete", index, seen.counted);
  }
  // The event query describes the same occurrence, unless the event list is beyond the ints.
  char eventPattern[8], eventEvent[8];
  int eventCycle = 0, eventCount = 0, eventOffset = 0, eventSize = 0;
  double eventLoop = 0;
  const int described = CALL(getMeasureEvent, kChannel, index, eventPattern, eventEvent,
                             &eventCycle, &eventLoop, &eventCount, &eventOffset, &eventSize);
  expectKnownCode(described);
  if (described != 0) return;
  // (A loop with a fraction is left to the rounding's own tests.)
  const bool otherLoop = std::floor(loop) == loop && eventLoop != loop;
  if (std::strcmp(eventPattern, patternName) != 0 || std::strcmp(eventEvent, eventName) != 0 ||
      eventCycle != cycle || otherLoop || eventCount != count) {
    fail("event query names another occurrence", index, eventCycle);
  }
  if (eventOffset != offset || eventSize != size) {
    fail("event query disagrees", eventOffset, offset);
  }
}

void askCompletedCount(Completion& seen) {
  int measured = 0, total = 0;
  const int code = CALL(getCompletedMeasureEventSize, kChannel, &measured, &total);
  expectKnownCode(code);
  if (code != 0) return;
  if (measured < 0 || measured > total) fail("completed of all", measured, total);
  if (measured < seen.completeAtLeast) {
    fail("fewer completed than found", measured, seen.completeAtLeast);
  }
  seen.counted = measured;
}

void askOne(Reader& in, Completion& seen) {
  double times[4], values[4];
  int ints[4];
  double doubles[4];
  char names[2][4][8];
  char* patternNames[4] = {names[0][0], names[0][1], names[0][2], names[0][3]};
  char* eventNames[4] = {names[1][0], names[1][1], names[1][2], names[1][3]};
  int size = 1 + in.byte() % 4;
  int measured = 0, total = 0, points = 0, raw = 0;
  double time = 0, value = 0, interval = 0, averaging = 0, loop = 0;
  int cycle = 0, count = 0, offset = 0, eventSize = 0;
  int code = 0;
  switch (in.byte() % 13) {
    case 0:
    case 1:
      return askCompletion(in, seen);
    case 2:
      return askCompletedCount(seen);
    case 3:
      code = CALL(getMeasureEventSize, kChannel, &total);
      break;
    case 4:
      code = CALL(getMeasureEvent, kChannel, in.pick(kInts), patternNames[0], eventNames[0], &cycle,
                  &loop, &count, &offset, &eventSize);
      if (code == 0 && (offset < 0 || eventSize < 0 || cycle < 0 || !(loop >= 0))) {
        fail("event", offset, eventSize);
      }
      break;
    case 5:
      code = CALL(getMeasureEvents, kChannel, in.pick(kInts), &size, patternNames, eventNames, ints,
                  doubles, ints, ints, ints);
      break;
    case 6:
      code = CALL(getMeasureEventAttribute, kChannel, in.pick(kInts), &time, &points, &interval,
                  &averaging, &raw);
      break;
    case 7:
      code = CALL(getMeasureTimes, kChannel, in.pick(kInts), &size, times);
      break;
    case 8:
      code = CALL(getMeasureValues, kChannel, in.pick(kInts), &size, times, values);
      break;
    case 9:
      code = CALL(getMeasureValue, kChannel, in.pick(kInts), &time, &value);
      break;
    case 10:
      code = CALL(getMeasureValueSize, kChannel, &measured, &total);
      if (code == 0 && (measured < 0 || measured > total)) fail("values", measured, total);
      break;
    case 11:
      code = CALL(getForceValues, kChannel, in.pick(kLoops), &size, times, values);
      break;
    case 12:
      code = in.byte() % 2 == 0
                 ? CALL(getForceValue, kChannel, in.pick(kLoops), &time, &value)
                 : CALL(getInterpolatedForceValue, kChannel, in.pick(kLoops) * 1e-9, &value);
      break;
  }
  expectKnownCode(code);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The library loads the simulator, linked into this program, as its VISA library.
  if (setenv("TAVRO_VISA_LIBRARY", TAVRO_FUZZ_VISA_LIBRARY, 1) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A fresh mainframe and session each time, so that an input behaves the same alone; at time
  // scale 0 every run is over as it starts.
  tavsim_reset();
  tavsim_setTimeScale(0);
  if (CALL(openSession, "GPIB0::17::INSTR") != 0) std::abort();
  Reader in(data, size);
  buildProgram(in);
  Completion seen;
  const int queries = 1 + in.byte() % 16;
  for (int q = 0; q < queries; ++q) askOne(in, seen);
  if (TAVRO_closeSessionImpl("TAVRO_closeSession") != 0) std::abort();
  TAVRO_clearImpl("TAVRO_clear");
  return 0;
}
