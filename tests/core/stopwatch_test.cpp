#include "core/stopwatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tavro {
namespace {

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

TEST(StopwatchTest, FreshStopwatchReadsZeroAndIsStopped) {
  Stopwatch watch;
  EXPECT_EQ(watch.getElapsedTime(), 0.0);
  EXPECT_EQ(watch.isRunning(), 0);
}

TEST(StopwatchTest, SecondStartKeepsTheFirstAndSecondStopAddsNothing) {
  Stopwatch watch;
  watch.start();
  pause();
  watch.start();
  EXPECT_EQ(watch.isRunning(), 1);
  watch.stop();
  double first = watch.getElapsedTime();
  EXPECT_GE(first, 0.019);
  watch.stop();
  EXPECT_EQ(watch.getElapsedTime(), first);
  pause();
  EXPECT_EQ(watch.getElapsedTime(), first);
}

TEST(StopwatchTest, IntervalsAccumulateUntilReset) {
  Stopwatch watch;
  watch.start();
  pause();
  watch.stop();
  double first = watch.getElapsedTime();
  pause();
  watch.start();
  double running = watch.getElapsedTime();
  EXPECT_GE(running, first);
  EXPECT_LT(running, first + 0.015);  // the stopped pause did not count
  pause();
  EXPECT_GE(watch.getElapsedTime(), first + 0.019);

  watch.reset();
  EXPECT_EQ(watch.isRunning(), 0);
  EXPECT_EQ(watch.getElapsedTime(), 0.0);
}

}  // namespace
}  // namespace tavro
