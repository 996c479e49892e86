// The pattern operations on large patterns, exported against the same work done directly on
// a pattern of the benchmark's own. Array operations must stay linear in their size, and a
// single query must cost little more than the pattern's own answer. Placing events that
// overlap nothing costs a bisection each, so building a pattern of n events stays near linear;
// so does overwriting them, each overwrite finding and removing its overlaps without a walk
// of the whole list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/argument_checks.h"
#include "core/call_text.h"
#include "engine/orlem.h"
#include "pattern/event.h"
#include "pattern/pattern.h"
#include "pattern/pattern_algebra.h"
#include "tavro.h"

namespace {

constexpr int kCount = 1000000;

struct Arrays {
  Arrays() : deltaTimes(kCount), voltages(kCount) {
    for (int i = 0; i < kCount; ++i) {
      deltaTimes[i] = 1e-8 * (1 + i % 7);
      voltages[i] = 1e-3 * (i % 1000);
    }
  }
  std::vector<double> deltaTimes;
  std::vector<double> voltages;
};

const Arrays& arrays() {
  static const Arrays instance;
  return instance;
}

// A pattern of kCount vectors, built directly.
tavro::Pattern directPattern() {
  tavro::Pattern pattern("p", 0);
  tavro::CallText call("bench");
  for (int i = 0; i < kCount; ++i) {
    pattern.addVector(tavro::convertInterval(call, "deltaTimes[i]", arrays().deltaTimes[i]),
                      tavro::convertVoltage(call, arrays().voltages[i]));
  }
  return pattern;
}

// The same pattern in the library's engine, under the name "p".
void exportedPattern() {
  TAVRO_clear();
  TAVRO_createPattern("p", 0.0);
  TAVRO_addVectors("p", arrays().deltaTimes.data(), arrays().voltages.data(), kCount);
}

// Run at several sizes up to a million, so that the fitted complexity shows the cost per
// element staying flat.
void exportedAddVectors(benchmark::State& state) {
  const Arrays& a = arrays();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    TAVRO_clear();
    TAVRO_createPattern("p", 0.0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(TAVRO_addVectors("p", a.deltaTimes.data(), a.voltages.data(), count));
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}

void directAddVectors(benchmark::State& state) {
  const Arrays& a = arrays();
  const int count = static_cast<int>(state.range(0));
  tavro::CallText call("bench");
  for (auto _ : state) {
    state.PauseTiming();
    auto pattern = std::make_unique<tavro::Pattern>("p", 0);
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      pattern->addVector(tavro::convertInterval(call, "deltaTimes[i]", a.deltaTimes[i]),
                         tavro::convertVoltage(call, a.voltages[i]));
    }
    benchmark::DoNotOptimize(pattern->getLength());
    state.PauseTiming();
    pattern.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}

void exportedGetForceValues(benchmark::State& state) {
  exportedPattern();
  std::vector<double> times(kCount + 1), values(kCount + 1);
  for (auto _ : state) {
    int size = kCount + 1;
    benchmark::DoNotOptimize(
        TAVRO_getPatternForceValues("p", 0, &size, times.data(), values.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kCount + 1));
}

void directGetForceValues(benchmark::State& state) {
  tavro::Pattern pattern = directPattern();
  std::vector<double> times(kCount + 1), values(kCount + 1);
  for (auto _ : state) {
    int size = kCount + 1;
    pattern.getForceTimes(0, &size, times.data());
    size = kCount + 1;
    pattern.getForceValues(0, &size, values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (kCount + 1));
}

// A pattern 20 ms long with one measurement event of kCount single samples, 10 ns apart.
void exportedGetMeasureTimes(benchmark::State& state) {
  TAVRO_clear();
  TAVRO_createPattern("m", 0.0);
  TAVRO_addVector("m", 0.02, 0.0);
  TAVRO_setMeasureEvent("m", "e", 0.0, kCount, 1e-8, 0.0, TAVRO_RAW_DATA_DISABLED);
  std::vector<double> times(kCount);
  for (auto _ : state) {
    int size = kCount;
    benchmark::DoNotOptimize(TAVRO_getPatternMeasureTimes("m", 0, &size, times.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

void directGetMeasureTimes(benchmark::State& state) {
  tavro::Pattern pattern("m", 0);
  pattern.addVector(20000000, 0);
  pattern.setEvent(std::make_unique<tavro::MeasurementEvent>("e", 0, kCount, 10, 0, 0), nullptr);
  std::vector<double> times(kCount);
  for (auto _ : state) {
    int size = kCount;
    pattern.getMeasureTimes(0, &size, times.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

// One interpolation on the pattern of a million vectors; the times walk through it.
void exportedInterpolatedForceValue(benchmark::State& state) {
  exportedPattern();
  double value = 0.0;
  int64_t step = 0;
  for (auto _ : state) {
    double time = 1e-9 * static_cast<double>((step++ * 7919) % 39000000);
    benchmark::DoNotOptimize(TAVRO_getPatternInterpolatedForceValue("p", time, &value));
    benchmark::DoNotOptimize(value);
  }
}

void directInterpolatedForceValue(benchmark::State& state) {
  tavro::Pattern pattern = directPattern();
  int64_t step = 0;
  for (auto _ : state) {
    double time = 1e-9 * static_cast<double>((step++ * 7919) % 39000000);
    benchmark::DoNotOptimize(pattern.getInterpolatedForceValue(static_cast<int64_t>(time * 1e9)));
  }
}

// The same on a pattern of three vectors, where the frame weighs most.
void exportedInterpolatedForceValueSmall(benchmark::State& state) {
  TAVRO_clear();
  TAVRO_createPattern("s", 0.0);
  const double deltaTimes[] = {1e-8, 2e-8, 1e-8};
  const double voltages[] = {1.0, 2.0, 3.0};
  TAVRO_addVectors("s", deltaTimes, voltages, 3);
  double value = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TAVRO_getPatternInterpolatedForceValue("s", 2.5e-8, &value));
    benchmark::DoNotOptimize(value);
  }
}

void directInterpolatedForceValueSmall(benchmark::State& state) {
  tavro::Pattern pattern("s", 0);
  pattern.addVector(10, 1000000);
  pattern.addVector(20, 2000000);
  pattern.addVector(10, 3000000);
  double time = 2.5e-8;
  for (auto _ : state) {
    benchmark::DoNotOptimize(time);
    benchmark::DoNotOptimize(pattern.getInterpolatedForceValue(static_cast<int64_t>(time * 1e9)));
  }
}

// The pattern looked up by name in an engine of the benchmark's own, then asked: the work of
// the operation without the call frame.
void engineInterpolatedForceValueSmall(benchmark::State& state) {
  tavro::ORLEM engine;
  tavro::Pattern& pattern = engine.createPattern("s", 0);
  pattern.addVector(10, 1000000);
  pattern.addVector(20, 2000000);
  pattern.addVector(10, 3000000);
  const char* name = "s";
  double time = 2.5e-8;
  for (auto _ : state) {
    benchmark::DoNotOptimize(name);
    benchmark::DoNotOptimize(time);
    benchmark::DoNotOptimize(
        engine.getPattern(name).getInterpolatedForceValue(static_cast<int64_t>(time * 1e9)));
  }
}

// Trigger-out events of 10 ns, one every 20 ns, none touching another.
std::vector<int64_t> eventTimes(int count, bool shuffled) {
  std::vector<int64_t> times(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) times[i] = 20 * static_cast<int64_t>(i);
  if (shuffled) std::shuffle(times.begin(), times.end(), std::mt19937(7));
  return times;
}

// Placing events that overlap nothing must stay O(log n) each, in time order as in any order.
void placeEvents(benchmark::State& state) {
  const std::vector<int64_t> times = eventTimes(static_cast<int>(state.range(0)), state.range(1));
  for (auto _ : state) {
    tavro::Pattern pattern("e", 0);
    tavro::StringStream messages;
    for (int64_t time : times) {
      pattern.setEvent(std::make_unique<tavro::TriggerOutEvent>("t", time, 10), &messages);
    }
    benchmark::DoNotOptimize(pattern.getEventSize());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// Every event of a full pattern overwritten by one that overlaps it: each placement removes
// one event from the list. Each finds its overlap by a bisection and leaves an empty place in
// the list, so the time per overwrite must stay near flat from 2,000 to 32,000 events, in
// time order as in any order (which adds only the cache misses of a larger search tree).
void overwriteEvents(benchmark::State& state) {
  const std::vector<int64_t> times = eventTimes(static_cast<int>(state.range(0)), state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    tavro::Pattern pattern("e", 0);
    for (int64_t time : times) {
      pattern.setEvent(std::make_unique<tavro::TriggerOutEvent>("t", time, 10), nullptr);
    }
    state.ResumeTiming();
    tavro::StringStream messages;
    for (int64_t time : times) {
      pattern.setEvent(std::make_unique<tavro::TriggerOutEvent>("u", time + 5, 10), &messages);
    }
    benchmark::DoNotOptimize(pattern.getEventSize());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Two patterns of n / 2 measurement events each merged on the voltage axis into one of n
// events: the events interleave in time and none overlaps another.
void mergeEvents(benchmark::State& state) {
  const int half = static_cast<int>(state.range(0) / 2);
  tavro::Pattern a("a", 0);
  tavro::Pattern b("b", 0);
  for (tavro::Pattern* source : {&a, &b}) source->addVector(40 * static_cast<int64_t>(half), 1);
  for (int i = 0; i < half; ++i) {
    const int64_t time = 40 * static_cast<int64_t>(i);
    a.setEvent(std::make_unique<tavro::MeasurementEvent>("m", time, 1, 10, 10, 0), nullptr);
    b.setEvent(std::make_unique<tavro::MeasurementEvent>("m", time + 20, 1, 10, 10, 0), nullptr);
  }
  for (auto _ : state) {
    tavro::StringStream messages;
    tavro::Pattern merged = tavro::createMergedPattern("ab", a, b, 9001, &messages);
    benchmark::DoNotOptimize(merged.getEventSize());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(placeEvents)->ArgsProduct({{2000, 8000, 32000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(overwriteEvents)
    ->ArgsProduct({{2000, 8000, 32000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(mergeEvents)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond);

BENCHMARK(exportedAddVectors)
    ->Arg(kCount / 8)
    ->Arg(kCount / 4)
    ->Arg(kCount / 2)
    ->Arg(kCount)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(directAddVectors)
    ->Arg(kCount / 8)
    ->Arg(kCount / 4)
    ->Arg(kCount / 2)
    ->Arg(kCount)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(exportedGetForceValues)->Unit(benchmark::kMillisecond);
BENCHMARK(directGetForceValues)->Unit(benchmark::kMillisecond);
BENCHMARK(exportedGetMeasureTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(directGetMeasureTimes)->Unit(benchmark::kMillisecond);
BENCHMARK(exportedInterpolatedForceValue);
BENCHMARK(directInterpolatedForceValue);
BENCHMARK(exportedInterpolatedForceValueSmall);
BENCHMARK(directInterpolatedForceValueSmall);
BENCHMARK(engineInterpolatedForceValueSmall);

BENCHMARK_MAIN();
