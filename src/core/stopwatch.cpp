#include "core/stopwatch.h"

#include "platform/performance_counter.h"

namespace tavro {

Stopwatch::Stopwatch() : frequency(platform::counterFrequency()) {}

void Stopwatch::start() {
  if (running) return;
  startCount = platform::counterValue();
  running = 1;
}

void Stopwatch::stop() {
  if (!running) return;
  accumulated += secondsSinceStart();
  running = 0;
}

void Stopwatch::reset() {
  accumulated = 0.0;
  running = 0;
}

double Stopwatch::getElapsedTime() {
  if (!running) return accumulated;
  return accumulated + secondsSinceStart();
}

double Stopwatch::secondsSinceStart() {
  lastCount = platform::counterValue();
  return static_cast<double>(lastCount - startCount) / static_cast<double>(frequency);
}

}  // namespace tavro
