#pragma once

#include <cstdint>

namespace tavro::platform {

// The platform's high-resolution monotonic counter: QueryPerformanceCounter on Windows,
// std::chrono::steady_clock elsewhere. Reading it allocates nothing and takes no lock, so it
// can be read on every pass of a polling loop.

// Counter ticks per second; fixed while the process runs.
int64_t counterFrequency();
// The counter's current value in ticks.
int64_t counterValue();

}  // namespace tavro::platform
