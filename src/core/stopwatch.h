#pragma once

#include <cstdint>

namespace tavro {

// Elapsed wall time in seconds, accumulated over start/stop intervals.
class IStopwatch {
 public:
  // Starts an interval; does nothing while running.
  virtual void start() = 0;
  // Ends the interval and adds it to the total; does nothing while stopped.
  virtual void stop() = 0;
  // Back to 0.0 and stopped.
  virtual void reset() = 0;
  // The total, including the running interval up to now.
  virtual double getElapsedTime() = 0;
  // 1 between start and stop, else 0.
  virtual int32_t isRunning() = 0;

 protected:
  // Not deleted through the interface.
  ~IStopwatch() = default;
};

// A stopwatch on the platform's high-resolution counter. Each reading is one counter read and
// a division: cheap enough to bound a busy polling loop.
class Stopwatch final : public IStopwatch {
 public:
  Stopwatch();

  void start() override;
  void stop() override;
  void reset() override;
  double getElapsedTime() override;
  int32_t isRunning() override { return running; }

 private:
  double secondsSinceStart();

  int64_t frequency;
  int64_t startCount = 0;
  int64_t lastCount = 0;
  double accumulated = 0.0;
  int32_t running = 0;
};

}  // namespace tavro
