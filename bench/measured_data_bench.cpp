// Measured data of a run of 1M values (1000 loops of a pattern with 1000 values).
//
// - The fetch: a channel of the core moves the values in from an I/O object that replays
//   prepared "QJMB?" replies, against a plain decode of the same reply bytes into fresh memory.
//   The counter peak_per_value is the most heap the fetch held at once beyond what it started
//   with, over the values' 8 bytes each (every allocation of the program is counted).
// - getMeasureValues of all 1M values with their stamps through the exports, on the simulated
//   mainframe (set TAVRO_VISA_LIBRARY), with the pattern's values in 1 event or in 100 events,
//   against a plain loop that copies the values and computes the same stamps the way a caller
//   would by hand: one loop's times within the loop once, then each loop's start added.
// - One getMeasureValue through the exports.
// - The refusal of an active channel of 10^6 sequences at its download, before they are laid
//   out.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "channel/tavro_channel.h"
#include "core/exception.h"
#include "io/command.h"
#include "io/iio.h"
#include "pattern/event.h"
#include "pattern/pattern.h"
#include "tavro.h"

// ---- heap accounting ----------------------------------------------------------------------

namespace {

// Each block carries its size in front, so that the live total is known at every delete.
constexpr std::size_t kHeader = alignof(std::max_align_t);
std::atomic<std::size_t> heapLive{0};
std::atomic<std::size_t> heapPeak{0};

void* allocate(std::size_t size) {
  void* raw = std::malloc(size + kHeader);
  if (!raw) throw std::bad_alloc();
  *static_cast<std::size_t*>(raw) = size;
  const std::size_t live = heapLive += size;
  std::size_t peak = heapPeak.load();
  while (live > peak && !heapPeak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(raw) + kHeader;
}

void release(void* block) {
  if (!block) return;
  void* raw = static_cast<char*>(block) - kHeader;
  heapLive -= *static_cast<std::size_t*>(raw);
  std::free(raw);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace {

constexpr int kLoops = 1000;
constexpr int kValuesPerLoop = 1000;
constexpr int kValues = kLoops * kValuesPerLoop;
constexpr int64_t kIntervalNs = 100;
constexpr int64_t kLoopNs = kValuesPerLoop * kIntervalNs;
constexpr int kBlockValues = 2000;

// ---- the fetch ----------------------------------------------------------------------------

// The "QJMB?" replies of a run: blocks of 2000 big-endian floats behind a 4-byte header.
std::vector<std::vector<unsigned char>> prepareReplies() {
  std::vector<std::vector<unsigned char>> replies;
  for (int first = 0; first < kValues; first += kBlockValues) {
    std::vector<unsigned char> reply(4 + 4 * kBlockValues, 0);
    for (int i = 0; i < kBlockValues; ++i) {
      const float value = static_cast<float>(first + i) * 0.001f;
      uint32_t word;
      std::memcpy(&word, &value, sizeof word);
      for (int b = 0; b < 4; ++b) reply[4 + 4 * i + b] = static_cast<unsigned char>(word >> (24 - 8 * b));
    }
    replies.push_back(std::move(reply));
  }
  return replies;
}

// An instrument that is always ready, answers the channel's setting queries (FastIV, measure
// enabled, the "QJSP" switch off) and hands out the prepared replies in turn.
class ReplayIO : public tavro::IIO {
 public:
  explicit ReplayIO(const std::vector<std::vector<unsigned char>>& replies) : replies(replies) {}

  void rewind() { next = 0; }

  const char* getAddress() override { return "REPLAY::INSTR"; }
  void setTimeout(double) override {}
  double getTimeout() override { return 1.0; }
  void printf(const char* format, ...) override { lastCommand = format; }
  void scanf(const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    if (std::strncmp(format, "%4095[", 6) == 0) {
      std::strcpy(va_arg(arguments, char*), "Tolvexa Technologies,H9020M,0,1.0");
    } else if (std::strncmp(format, "%1023[", 6) == 0) {
      // A real number's reply, or an empty error queue's.
      const bool error = std::strncmp(lastCommand, "ERRX?", 5) == 0;
      std::strcpy(va_arg(arguments, char*), error ? "+0,\"No error\"\n" : "0\n");
    } else {
      const int answer = std::strncmp(lastCommand, "QJSP?", 5) == 0 ? 0 : 1;
      for (const char* p = format; (p = std::strchr(p, '%')) != nullptr; ++p) {
        if (p[1] == 'd') *va_arg(arguments, int*) = answer;
      }
    }
    va_end(arguments);
  }
  void scanfWithoutErrorCheck(const char*, ...) override {}
  void write(const void*, uint32_t count, uint32_t* written) override { *written = count; }
  void read(void* buffer, uint32_t count, uint32_t* received) override {
    const std::vector<unsigned char>& reply = replies[next++ % replies.size()];
    *received = static_cast<uint32_t>(std::min<std::size_t>(count, reply.size()));
    std::memcpy(buffer, reply.data(), *received);
  }
  void readStatusByte(uint16_t* statusByte) override { *statusByte = 0x10; }
  void lock() override {}
  void unlock() override {}

 private:
  const std::vector<std::vector<unsigned char>>& replies;
  std::size_t next = 0;
  const char* lastCommand = "";
};

// 1000 values per loop: one event of 1000 points, or `events` events of 1000 / events points,
// 100 ns apart either way, so the stamps are the same.
void addValues(tavro::Pattern& pattern, int events) {
  const int points = kValuesPerLoop / events;
  for (int e = 0; e < events; ++e) {
    pattern.setEvent(std::make_unique<tavro::MeasurementEvent>(
                         "m" + std::to_string(e), e * points * kIntervalNs, points, kIntervalNs,
                         0, 0),
                     nullptr);
  }
}

// A channel of the core in FastIV over the replaying instrument, with a run of 1M values.
struct ReplayRig {
  ReplayRig() : replies(prepareReplies()), pattern("p", 0) {
    auto io = std::make_unique<ReplayIO>(replies);
    replay = io.get();
    command = std::make_unique<tavro::Command>(std::move(io), false);
    channel = std::make_unique<tavro::TAVROChannel>(101, command.get());
    pattern.addVector(kLoopNs, 1000000);
    addValues(pattern, 1);
    channel->addSequence(pattern, kLoops);
  }
  ~ReplayRig() {
    channel.reset();
    command.reset();
  }
  // A new run: nothing received, the replies from the first on.
  void start() {
    channel->execute();
    replay->rewind();
  }
  void fetchAll() {
    int32_t measured = 0;
    int32_t total = 0;
    do {
      channel->getMeasureValueSize(&measured, &total);
    } while (measured < total);
  }

  std::vector<std::vector<unsigned char>> replies;
  ReplayIO* replay = nullptr;
  std::unique_ptr<tavro::Command> command;
  tavro::Pattern pattern;
  std::unique_ptr<tavro::TAVROChannel> channel;
};

void fetchReplayed(benchmark::State& state) {
  ReplayRig rig;
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.start();
    const std::size_t before = heapLive.load();
    heapPeak = before;
    state.ResumeTiming();
    rig.fetchAll();
    peak = std::max(peak, heapPeak.load() - before);
  }
  state.counters["peak_per_value"] =
      static_cast<double>(peak) / (8.0 * static_cast<double>(kValues));
  state.SetItemsProcessed(state.iterations() * kValues);
}

// The same reply bytes decoded into fresh memory, as plainly as they can be.
void decodePlain(benchmark::State& state) {
  const std::vector<std::vector<unsigned char>> replies = prepareReplies();
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = heapLive.load();
    heapPeak = before;
    std::unique_ptr<double[]> values(new double[kValues]);
    double* out = values.get();
    for (const std::vector<unsigned char>& reply : replies) {
      for (std::size_t at = 4; at + 4 <= reply.size(); at += 4) {
        const uint32_t word = static_cast<uint32_t>(reply[at]) << 24 |
                              static_cast<uint32_t>(reply[at + 1]) << 16 |
                              static_cast<uint32_t>(reply[at + 2]) << 8 | reply[at + 3];
        float value;
        std::memcpy(&value, &word, sizeof value);
        *out++ = value;
      }
    }
    benchmark::DoNotOptimize(values.get());
    peak = std::max(peak, heapPeak.load() - before);
  }
  state.counters["peak_per_value"] =
      static_cast<double>(peak) / (8.0 * static_cast<double>(kValues));
  state.SetItemsProcessed(state.iterations() * kValues);
}

// ---- the result queries through the exports -------------------------------------------------

constexpr const char* kAddress = "GPIB0::17::INSTR";

// Channel 101 of the shared library's engine after a run of 1M values, every one fetched.
struct ExportedRun {
  explicit ExportedRun(int events) {
    if (!std::getenv("TAVRO_VISA_LIBRARY") || TAVRO_openSession(kAddress) != 0) return;
    TAVRO_createPattern("p", 0.0);
    TAVRO_addVector("p", static_cast<double>(kLoopNs) / 1e9, 1.0);
    const int points = kValuesPerLoop / events;
    for (int e = 0; e < events; ++e) {
      TAVRO_setMeasureEvent("p", ("m" + std::to_string(e)).c_str(),
                            static_cast<double>(e * points * kIntervalNs) / 1e9, points,
                            static_cast<double>(kIntervalNs) / 1e9, 0.0,
                            TAVRO_RAW_DATA_DISABLED);
    }
    TAVRO_setOperationMode(101, TAVRO_OPERATION_MODE_FASTIV);
    TAVRO_setMeasureEnabled(101, TAVRO_MEASURE_ENABLED);
    TAVRO_addSequence(101, "p", kLoops);
    if (TAVRO_execute() != 0 || TAVRO_waitUntilCompleted() != 0) return;
    int measured = 0;
    int total = 0;
    ready = TAVRO_getMeasureValueSize(101, &measured, &total) == 0 && measured == kValues &&
            total == kValues;
  }
  ~ExportedRun() {
    TAVRO_closeSession();
    TAVRO_clear();
  }
  bool ready = false;
};

// The values of a run of 1000 loops as a caller would stamp them by hand: one loop's times
// within the loop computed once, in seconds, then every loop's start added to them, and the
// values copied from where they are kept. The stamps are the library's bit for bit (the
// exported benchmark checks that), so the two do the same work.
void stampPlainly(int events, const std::vector<double>& kept, std::vector<double>& within,
                  double* times, double* values) {
  const int points = kValuesPerLoop / events;
  for (int e = 0; e < events; ++e) {
    const int64_t start = e * points * kIntervalNs;
    for (int k = 0; k < points; ++k) {
      within[static_cast<std::size_t>(e * points + k)] =
          static_cast<double>(start + k * kIntervalNs) / 1e9;
    }
  }
  std::size_t i = 0;
  for (int l = 0; l < kLoops; ++l) {
    const double loopStart = static_cast<double>(l * kLoopNs) / 1e9;
    for (int k = 0; k < kValuesPerLoop; ++k, ++i) {
      times[i] = loopStart + within[static_cast<std::size_t>(k)];
      values[i] = kept[i];
    }
  }
}

void measureValuesExported(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  ExportedRun run(events);
  if (!run.ready) {
    state.SkipWithError("no run on the simulated mainframe (set TAVRO_VISA_LIBRARY)");
    return;
  }
  std::vector<double> times(kValues);
  std::vector<double> values(kValues);
  {
    // The baseline stamps the same doubles.
    int size = kValues;
    TAVRO_getMeasureValues(101, 0, &size, times.data(), values.data());
    std::vector<double> within(kValuesPerLoop);
    std::vector<double> plainTimes(kValues);
    std::vector<double> plainValues(kValues);
    stampPlainly(events, values, within, plainTimes.data(), plainValues.data());
    if (std::memcmp(times.data(), plainTimes.data(), sizeof(double) * kValues) != 0) {
      state.SkipWithError("the library's stamps differ from the plain loop's");
      return;
    }
  }
  for (auto _ : state) {
    int size = kValues;
    TAVRO_getMeasureValues(101, 0, &size, times.data(), values.data());
    benchmark::DoNotOptimize(times.data());
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void measureValuesPlainLoop(benchmark::State& state) {
  const int events = static_cast<int>(state.range(0));
  std::vector<double> kept(kValues, 0.5);
  std::vector<double> within(kValuesPerLoop);
  std::vector<double> times(kValues);
  std::vector<double> values(kValues);
  for (auto _ : state) {
    stampPlainly(events, kept, within, times.data(), values.data());
    benchmark::DoNotOptimize(times.data());
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void measureValueExported(benchmark::State& state) {
  ExportedRun run(1);
  if (!run.ready) {
    state.SkipWithError("no run on the simulated mainframe (set TAVRO_VISA_LIBRARY)");
    return;
  }
  double time = 0;
  double value = 0;
  for (auto _ : state) {
    TAVRO_getMeasureValue(101, kValues / 3, &time, &value);
    benchmark::DoNotOptimize(value);
  }
}

// ---- the refusal over the limits ----------------------------------------------------------

void refuseMillionSequences(benchmark::State& state) {
  const std::vector<std::vector<unsigned char>> replies;
  tavro::Command command(std::make_unique<ReplayIO>(replies), false);
  tavro::TAVROChannel channel(101, &command);
  tavro::Pattern pattern("p", 0);
  pattern.addVector(100, 0);
  for (int k = 0; k < 1000000; ++k) channel.addSequence(pattern, 1);
  for (auto _ : state) {
    pattern.setVector(0, 0);  // a change, so the download compiles again
    try {
      channel.download();
    } catch (const tavro::GeneralException&) {
    }
  }
}

}  // namespace

BENCHMARK(fetchReplayed)->Unit(benchmark::kMillisecond);
BENCHMARK(decodePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(measureValuesExported)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(measureValuesPlainLoop)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(measureValueExported);
BENCHMARK(refuseMillionSequences)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
