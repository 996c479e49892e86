// Splitting a pattern's segments at its events, and the refusal of a channel whose patterns
// split into more segments than the module takes.
//
// - compileEvents: the compiled form of a pattern of n events (10^3, 10^4, 10^5), each cutting
//   a ramp twice. The boundaries are sorted once and merged with the segments, so the time per
//   event must stay flat (the complexity fit near N).
// - imageRefused: the image build of a channel holding that pattern, which is over the limit
//   of 2048 segments at every n: the pattern is compiled again (it changes before each build)
//   and the channel refused with its total-vectors message. Milliseconds at 10^5.
// - exportRefused: the same refusal through TAVRO_exportAscii, which writes the pattern's
//   blocks (three lines per event) before it meets the channel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "channel/binary_buffer.h"
#include "channel/channel_image.h"
#include "channel/hw_pattern.h"
#include "channel/tavro_channel.h"
#include "core/exception.h"
#include "pattern/event.h"
#include "pattern/pattern.h"
#include "tavro.h"

namespace {

// Events are 100 ns apart, ten of them on each ramp of 1000 ns.
constexpr int64_t kEventSpacing = 100;
constexpr int kEventsPerVector = 10;

int32_t rampEnd(int i) { return (i * 7919) % 2000001 - 1000000; }

// n events in time order, each 30 ns after its 100 ns step and 10 or 20 ns long, taking
// turns between the three kinds so that no two of one kind overlap.
void placeEvents(tavro::Pattern& pattern, int n) {
  for (int k = 0; k < n; ++k) {
    const int64_t time = kEventSpacing * k + 30;
    std::unique_ptr<tavro::Event> event;
    switch (k % 3) {
      case 0:
        event = std::make_unique<tavro::RangeEvent>("r", time, 1 + k % 5);
        break;
      case 1:
        event = std::make_unique<tavro::TriggerOutEvent>("t", time, 20);
        break;
      default:
        event = std::make_unique<tavro::MeasurementEvent>("m", time, 1, 10, 0, 0);
    }
    pattern.setEvent(std::move(event), nullptr);
  }
}

std::unique_ptr<tavro::Pattern> patternOfEvents(int n) {
  auto pattern = std::make_unique<tavro::Pattern>("p", 0);
  for (int i = 0; i < n / kEventsPerVector; ++i) {
    pattern->addVector(kEventSpacing * kEventsPerVector, rampEnd(i));
  }
  placeEvents(*pattern, n);
  return pattern;
}

void eventCount(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void compileEvents(benchmark::State& state) {
  const auto pattern = patternOfEvents(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    tavro::HWPattern compiled(*pattern);
    benchmark::DoNotOptimize(compiled.getVectorCount());
  }
  eventCount(state);
}

void imageRefused(benchmark::State& state) {
  const auto pattern = patternOfEvents(static_cast<int>(state.range(0)));
  tavro::TAVROChannel channel(101, nullptr);
  channel.addSequence(*pattern, 1);
  for (auto _ : state) {
    // An attempted change: the compiled form is dropped, so the build compiles again.
    pattern->setVector(0, 0);
    tavro::BinaryBuffer image;
    try {
      tavro::buildChannelImage(image, channel);
      state.SkipWithError("the channel was not refused");
      break;
    } catch (const tavro::GeneralException&) {
    }
  }
  eventCount(state);
}

void exportRefused(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TAVRO_clear();
  TAVRO_createPattern("p", 0.0);
  for (int i = 0; i < n / kEventsPerVector; ++i) {
    TAVRO_addVector("p", kEventSpacing * kEventsPerVector / 1e9, rampEnd(i) / 1e6);
  }
  for (int k = 0; k < n; ++k) {
    const double time = (kEventSpacing * k + 30) / 1e9;
    switch (k % 3) {
      case 0:
        TAVRO_setRangeEvent("p", "r", time, 6001 + k % 5);
        break;
      case 1:
        TAVRO_setTriggerOutEvent("p", "t", time, 2e-8);
        break;
      default:
        TAVRO_setMeasureEvent("p", "m", time, 1, 1e-8, 0.0, 12000);
    }
  }
  TAVRO_addSequence(101, "p", 1.0);
  const std::string path = "/tmp/tavro_bench_refused.csv";
  for (auto _ : state) {
    TAVRO_setVector("p", 0.0, 0.0);
    if (TAVRO_exportAscii(path.c_str()) != TAVRO_ERROR_GENERAL) {
      state.SkipWithError("the export was not refused");
      break;
    }
  }
  eventCount(state);
  std::remove(path.c_str());
  TAVRO_clear();
}

}  // namespace

BENCHMARK(compileEvents)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(imageRefused)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(exportRefused)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
