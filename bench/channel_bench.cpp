// Channel queries and the waveform image.
//
// - Force points and interpolation on channels whose sequences loop 1, 2^20 and 2^40 times:
//   exported against the same query on a channel object. Loops are never expanded, so the time
//   must not grow with the loop count, and the exported frame must add little.
// - A channel setting read back from the simulated mainframe: exported against the channel's
//   own getter on a session of the internal library's engine (set TAVRO_VISA_LIBRARY to the
//   simulator).
// - The image of a channel at the hardware limits (512 sequences, 2048 counted segments)
//   against a plain loop that writes the same bytes into a buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "channel/binary_buffer.h"
#include "channel/channel_image.h"
#include "channel/tavro_channel.h"
#include "engine/orlem.h"
#include "tavro.h"

namespace {

constexpr int kSequences = 3;
constexpr int kVectors = 8;
constexpr int kPoints = 16;

// A pattern of kVectors vectors of 100 ns, alternating between 0 and 1 V.
void addVectors(tavro::Pattern& pattern) {
  for (int i = 0; i < kVectors; ++i) pattern.addVector(100, (i % 2) * 1000000);
}

// The same channel through the exports (channel 101 of the shared library's engine) and as an
// object of the internal library, kSequences sequences of one pattern looping `loops` times each.
struct LoopedChannel {
  explicit LoopedChannel(int64_t loops) : pattern("p", 0), channel(101, nullptr) {
    addVectors(pattern);
    for (int k = 0; k < kSequences; ++k) channel.addSequence(pattern, loops);
    TAVRO_clear();
    TAVRO_createPattern("p", 0.0);
    for (int i = 0; i < kVectors; ++i) TAVRO_addVector("p", 1e-7, (i % 2) * 1.0);
    for (int k = 0; k < kSequences; ++k) TAVRO_addSequence(101, "p", static_cast<double>(loops));
    // Deep inside the last sequence, with kPoints points left.
    const int64_t points = channel.getForceValueSize();
    offset = std::min(points * 5 / 6, points - kPoints);
    time = channel.getTotalTime() * 5 / 6 + 30;
  }
  ~LoopedChannel() { TAVRO_clear(); }

  tavro::Pattern pattern;
  tavro::TAVROChannel channel;
  int64_t offset = 0;
  int64_t time = 0;
};

void forcePointsExported(benchmark::State& state) {
  LoopedChannel setup(state.range(0));
  double times[kPoints];
  double values[kPoints];
  const double offset = static_cast<double>(setup.offset);
  for (auto _ : state) {
    int size = kPoints;
    TAVRO_getForceValues(101, offset, &size, times, values);
    benchmark::DoNotOptimize(values);
  }
}

void forcePointsDirect(benchmark::State& state) {
  LoopedChannel setup(state.range(0));
  double times[kPoints];
  double values[kPoints];
  for (auto _ : state) {
    int32_t size = kPoints;
    setup.channel.getForceTimes(setup.offset, &size, times);
    setup.channel.getForceValues(setup.offset, &size, values);
    benchmark::DoNotOptimize(values);
  }
}

void interpolationExported(benchmark::State& state) {
  LoopedChannel setup(state.range(0));
  const double seconds = static_cast<double>(setup.time) / 1e9;
  double value = 0;
  for (auto _ : state) {
    TAVRO_getInterpolatedForceValue(101, seconds, &value);
    benchmark::DoNotOptimize(value);
  }
}

void interpolationDirect(benchmark::State& state) {
  LoopedChannel setup(state.range(0));
  double value = 0;
  for (auto _ : state) {
    value = setup.channel.getInterpolatedForceValue(setup.time);
    benchmark::DoNotOptimize(value);
  }
}

constexpr const char* kAddress = "GPIB0::17::INSTR";

bool haveSimulator(benchmark::State& state) {
  if (std::getenv("TAVRO_VISA_LIBRARY")) return true;
  state.SkipWithError("TAVRO_VISA_LIBRARY does not name the simulated mainframe");
  return false;
}

void settingReadBackExported(benchmark::State& state) {
  if (!haveSimulator(state) || TAVRO_openSession(kAddress) != 0) {
    state.SkipWithError("no session");
    return;
  }
  int range = 0;
  for (auto _ : state) {
    TAVRO_getForceVoltageRange(101, &range);
    benchmark::DoNotOptimize(range);
  }
  TAVRO_closeSession();
  TAVRO_clear();
}

void settingReadBackDirect(benchmark::State& state) {
  if (!haveSimulator(state)) return;
  tavro::ORLEM& engine = tavro::getEngine();
  std::string pending;
  engine.openSession(kAddress, pending);
  tavro::TAVROChannel& channel = engine.getChannel(101);
  int32_t range = 0;
  for (auto _ : state) {
    channel.getForceVoltageRange(&range);
    benchmark::DoNotOptimize(range + 3000);
  }
  engine.closeSession(pending);
  engine.clear();
}

// 512 sequences over 4 patterns of 511 segments each: 4 * (511 + 1) = 2048 counted segments.
constexpr int kImageSequences = 512;
constexpr int kImagePatterns = 4;
constexpr int kImageSegments = 511;

struct FullChannel {
  FullChannel() : channel(101, nullptr) {
    for (int j = 0; j < kImagePatterns; ++j) {
      patterns.push_back(std::make_unique<tavro::Pattern>("p" + std::to_string(j), 0));
      for (int i = 0; i < kImageSegments; ++i) {
        patterns.back()->addVector(10 * (i + 1), ((i + j) % 20 - 10) * 100000);
      }
    }
    for (int k = 0; k < kImageSequences; ++k) {
      channel.addSequence(*patterns[k % kImagePatterns], k + 1);
    }
  }
  std::vector<std::unique_ptr<tavro::Pattern>> patterns;
  tavro::TAVROChannel channel;
};

void imageBuild(benchmark::State& state) {
  FullChannel setup;
  for (auto _ : state) {
    tavro::BinaryBuffer buffer;
    tavro::buildChannelImage(buffer, setup.channel);
    benchmark::DoNotOptimize(buffer.getData());
  }
}

// The same bytes from plain arrays of the fields, written big-endian into a buffer sized once.
void imagePlainLoop(benchmark::State& state) {
  struct Segment {
    int32_t voltage;
    int64_t duration;
    uint8_t range;
    uint8_t flags;
    uint32_t count;
    uint32_t interval;
  };
  std::vector<std::vector<Segment>> patterns(kImagePatterns);
  for (int j = 0; j < kImagePatterns; ++j) {
    for (int i = 0; i < kImageSegments; ++i) {
      patterns[j].push_back({((i + j) % 20 - 10) * 100000, 10 * (i + 1), 0, 0, 0, 0});
    }
  }
  const std::size_t size =
      40 + 8 * kImageSequences + 20 + kImagePatterns * (6 + 20 * kImageSegments);
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    uint8_t* p = bytes.get();
    auto put = [&p](uint64_t value, int n) {
      for (int i = n - 1; i >= 0; --i) *p++ = static_cast<uint8_t>(value >> (8 * i));
    };
    put(0x0101, 2);
    put(0, 2);
    put(0, 8), put(0, 8);
    put(0, 2);
    put(kImageSequences, 2);
    put(0, 8), put(0, 8);
    for (int k = 0; k < kImageSequences; ++k) {
      put(static_cast<uint64_t>(k % kImagePatterns), 2);
      put(static_cast<uint64_t>(k + 1), 6);
    }
    put(0, 2);
    put(kImagePatterns, 2);
    put(0, 8), put(0, 8);
    for (const auto& segments : patterns) {
      put(segments.size(), 2);
      put(0, 4);
      for (const Segment& s : segments) {
        put(static_cast<uint32_t>(s.voltage), 4);
        put(static_cast<uint64_t>(s.duration), 6);
        put(s.range, 1);
        put(s.flags, 1);
        put(s.count, 4);
        put(s.interval, 4);
      }
    }
    benchmark::DoNotOptimize(bytes.get());
  }
}

}  // namespace

BENCHMARK(forcePointsExported)->Arg(1)->Arg(int64_t{1} << 20)->Arg(int64_t{1} << 40);
BENCHMARK(forcePointsDirect)->Arg(1)->Arg(int64_t{1} << 20)->Arg(int64_t{1} << 40);
BENCHMARK(interpolationExported)->Arg(1)->Arg(int64_t{1} << 20)->Arg(int64_t{1} << 40);
BENCHMARK(interpolationDirect)->Arg(1)->Arg(int64_t{1} << 20)->Arg(int64_t{1} << 40);
BENCHMARK(settingReadBackExported);
BENCHMARK(settingReadBackDirect);
BENCHMARK(imageBuild);
BENCHMARK(imagePlainLoop);

BENCHMARK_MAIN();
