#include <chrono>

#include "platform/performance_counter.h"

namespace tavro::platform {

using Clock = std::chrono::steady_clock;

int64_t counterFrequency() { return static_cast<int64_t>(Clock::period::den / Clock::period::num); }

int64_t counterValue() { return static_cast<int64_t>(Clock::now().time_since_epoch().count()); }

}  // namespace tavro::platform
