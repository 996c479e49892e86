// The text files.
//
// - exportAscii2 of a channel of 500,000 force points (a pattern of 1000 points looped 500
//   times) against the same lines written with fprintf of the file's format strings. Both
//   files must be the same bytes (the benchmark fails otherwise); the export must be at least
//   2.5 times as fast.
// - exportAscii and importAscii of a setup of 10,000 and 100,000 vectors with 2,000 and 20,000
//   events: the time per vector and event must stay flat.
// - buildSetup: the same setup built through the building operations alone, for comparison
//   with the import, which calls them row by row.
#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tavro.h"

namespace {

constexpr int kPatternVectors = 999;
constexpr int kLoops = 500;

std::string benchFile(const char* name) { return std::string("/tmp/tavro_bench_") + name; }

std::string contentOf(const std::string& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

// Channel 101 with one sequence of "w", 1000 points of varied times and voltages (negative
// ones among them), looped kLoops times; the force points in seconds and volts as the pattern
// gives them.
struct LoopedWaveform {
  LoopedWaveform() : times(kPatternVectors + 1), values(kPatternVectors + 1) {
    TAVRO_clear();
    TAVRO_createPattern("w", -0.5);
    std::vector<double> deltaTimes(kPatternVectors);
    std::vector<double> voltages(kPatternVectors);
    for (int i = 0; i < kPatternVectors; ++i) {
      deltaTimes[i] = 1e-8 * (1 + i % 7);
      voltages[i] = ((i * 7919) % 19999999 - 9999999) / 1e6;
    }
    TAVRO_addVectors("w", deltaTimes.data(), voltages.data(), kPatternVectors);
    TAVRO_addSequence(101, "w", kLoops);
    int size = kPatternVectors + 1;
    TAVRO_getPatternForceValues("w", 0, &size, times.data(), values.data());
    TAVRO_getPatternForceValue("w", kPatternVectors, &length, &last);
  }
  ~LoopedWaveform() { TAVRO_clear(); }

  // The file through fprintf of the format strings.
  void printTo(std::FILE* file) const {
    std::fprintf(file, "#Channel,,,,,#Time,#Voltage\n");
    std::fprintf(file, "%d\n", 101);
    std::fprintf(file, "#Sequence,#Loop,#Loops,#Pattern\n");
    const int64_t loops = kLoops;
    const int64_t lengthNs = static_cast<int64_t>(length * 1e9 + 0.5);
    int64_t t = 0;
    for (int64_t l = 0; l < loops; ++l) {
      const double start = static_cast<double>(t) / 1e9;
      if (l == 0) {
        std::fprintf(file, "%d,%" PRId64 ",%" PRId64 ",%s,,%.9lf,%.6lf\n", 0, int64_t{0}, loops,
                     "w", start + times[0], values[0]);
      } else {
        std::fprintf(file, ",%" PRId64 ",%" PRId64 ",%s,,%.9lf,%.6lf\n", l, loops, "w",
                     start + times[0], values[0]);
      }
      for (int j = 1; j <= kPatternVectors; ++j) {
        std::fprintf(file, ",,,,,%.9lf,%.6lf\n", start + times[j], values[j]);
      }
      t += lengthNs;
    }
  }

  std::vector<double> times;
  std::vector<double> values;
  double length = 0.0;
  double last = 0.0;
};

void exportAscii2Channel(benchmark::State& state) {
  LoopedWaveform waveform;
  const std::string path = benchFile("export2.csv");
  for (auto _ : state) {
    if (TAVRO_exportAscii2(path.c_str()) != 0) state.SkipWithError("the export failed");
  }
  state.SetItemsProcessed(state.iterations() * (kPatternVectors + 1) * kLoops);
  const std::string reference = benchFile("fprintf.csv");
  std::FILE* file = std::fopen(reference.c_str(), "w");
  waveform.printTo(file);
  std::fclose(file);
  if (contentOf(path) != contentOf(reference)) state.SkipWithError("not the bytes of fprintf");
  std::remove(reference.c_str());
  std::remove(path.c_str());
}

void fprintfChannel(benchmark::State& state) {
  LoopedWaveform waveform;
  const std::string path = benchFile("fprintf.csv");
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    waveform.printTo(file);
    std::fclose(file);
  }
  state.SetItemsProcessed(state.iterations() * (kPatternVectors + 1) * kLoops);
  std::remove(path.c_str());
}

// A pattern "s" of `vectors` vectors and `events` events, a third of each kind, none of one
// kind overlapping another, placed in time order; and channel 101 playing a short pattern "c"
// (a channel holds at most 2048 segments).
void buildSetup(int vectors, int events) {
  TAVRO_clear();
  TAVRO_createPattern("s", 0.0);
  std::vector<double> deltaTimes(vectors, 1e-7);
  std::vector<double> voltages(vectors);
  for (int i = 0; i < vectors; ++i) voltages[i] = ((i * 7919) % 2000001 - 1000000) / 1e6;
  TAVRO_addVectors("s", deltaTimes.data(), voltages.data(), vectors);
  const double spacing = 1e-7 * vectors / events;
  for (int e = 0; e < events; ++e) {
    const double time = spacing * e;
    switch (e % 3) {
      case 0:
        TAVRO_setMeasureEvent("s", "m", time, 2, 1e-8, 1e-8, 12000 + e % 2);
        break;
      case 1:
        TAVRO_setRangeEvent("s", "r", time, 6001 + e % 5);
        break;
      default:
        TAVRO_setTriggerOutEvent("s", "t", time, 2e-8);
    }
  }
  TAVRO_createPattern("c", 0.0);
  TAVRO_addVector("c", 1e-6, 1.0);
  TAVRO_addSequence(101, "c", 3.0);
}

void setupSize(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * (state.range(0) + state.range(1)));
  state.SetComplexityN(state.range(0) + state.range(1));
}

void exportAsciiSetup(benchmark::State& state) {
  buildSetup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::string path = benchFile("setup.csv");
  for (auto _ : state) {
    if (TAVRO_exportAscii(path.c_str()) != 0) state.SkipWithError("the export failed");
  }
  setupSize(state);
  std::remove(path.c_str());
  TAVRO_clear();
}

void importAsciiSetup(benchmark::State& state) {
  buildSetup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const std::string path = benchFile("setup.csv");
  TAVRO_exportAscii(path.c_str());
  const std::string exported = contentOf(path);
  for (auto _ : state) benchmark::DoNotOptimize(TAVRO_importAscii(path.c_str()));
  setupSize(state);
  const bool same = TAVRO_exportAscii(path.c_str()) == 0 && contentOf(path) == exported;
  std::remove(path.c_str());
  TAVRO_clear();
  if (!same) state.SkipWithError("the imported setup does not export the same bytes");
}

void buildSetupDirectly(benchmark::State& state) {
  for (auto _ : state) {
    buildSetup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  }
  setupSize(state);
  TAVRO_clear();
}

}  // namespace

BENCHMARK(exportAscii2Channel)->Unit(benchmark::kMillisecond);
BENCHMARK(fprintfChannel)->Unit(benchmark::kMillisecond);
BENCHMARK(exportAsciiSetup)
    ->Args({10000, 2000})
    ->Args({100000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(importAsciiSetup)
    ->Args({10000, 2000})
    ->Args({100000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(buildSetupDirectly)
    ->Args({10000, 2000})
    ->Args({100000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
