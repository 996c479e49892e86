// The cost of the call frame on the success path: an exported call against the same engine
// work done directly. Callers read values one call at a time in loops, so the frame must add
// little to the work itself.
#include <benchmark/benchmark.h>

#include "engine/orlem.h"
#include "tavro.h"

namespace {

void exportedGetWarningLevel(benchmark::State& state) {
  int level = 0;
  for (auto _ : state) {
    TAVRO_getWarningLevel(&level);
    benchmark::DoNotOptimize(level);
  }
}

void directGetWarningLevel(benchmark::State& state) {
  tavro::ORLEM engine;
  int level = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&engine);
    level = engine.getWarningLevel() + 1000;
    benchmark::DoNotOptimize(level);
  }
}

void exportedGetErrorSummarySize(benchmark::State& state) {
  int size = 0;
  for (auto _ : state) {
    TAVRO_getErrorSummarySize(&size);
    benchmark::DoNotOptimize(size);
  }
}

void directGetErrorSummarySize(benchmark::State& state) {
  tavro::ORLEM engine;
  int size = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&engine);
    size = engine.getErrorSummarySize();
    benchmark::DoNotOptimize(size);
  }
}

// A call with a composed call text that is not needed (the warning level is valid).
void exportedSetWarningLevel(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_2));
}

void directSetWarningLevel(benchmark::State& state) {
  tavro::ORLEM engine;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&engine);
    engine.setWarningLevel(2);
  }
}

}  // namespace

BENCHMARK(exportedGetWarningLevel);
BENCHMARK(directGetWarningLevel);
BENCHMARK(exportedGetErrorSummarySize);
BENCHMARK(directGetErrorSummarySize);
BENCHMARK(exportedSetWarningLevel);
BENCHMARK(directSetWarningLevel);

BENCHMARK_MAIN();
