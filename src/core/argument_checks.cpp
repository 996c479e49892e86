#include "core/argument_checks.h"

#include <cmath>

#include "core/exception.h"
#include "core/message_queues.h"

namespace tavro {
namespace {

constexpr double kTwoPow63 = 9223372036854775808.0;
// 2^63 ns in seconds, the largest time the interface accepts.
constexpr double kMaxSeconds = 9223372036.854776;
// 2^43: below it, a whole number times 1000 is exact; from it on, a double's fraction is a
// multiple of 2^-9, within 0.0005 of a whole number only when it is 0.
constexpr double kCoarseFrom = 8796093022208.0;
// The delay grid works in picoseconds: |seconds| * 1e12 must stay below 2^63.
constexpr double kMaxDelaySeconds = kTwoPow63 / 1e12;

// |value| rounded to the nearest whole number, a half away from zero, in one exact step. The
// usual (int64)(|value| + 0.5) rounds twice, once in the sum: it takes 0.49999999999999994 to 1,
// and from 2^52 on an odd whole number to the even one above it. std::round is no help on every
// platform: the MinGW runtime's takes 0.49999999999999994 to 1 as well. The whole part and the
// fraction that remains are both exact. |value| must be below 2^63, which the callers check
// first.
int64_t roundMagnitude(double value) {
  const double magnitude = std::fabs(value);
  const auto whole = static_cast<int64_t>(magnitude);
  return whole + (magnitude - static_cast<double>(whole) >= 0.5 ? 1 : 0);
}

void warnRounded(const CallText& call, const char* name, double given, double rounded) {
  getMessageQueues().addWarning(call, 3, [&] {
    StringStream text;
    text << name << " = " << given << " was rounded to " << rounded << ".";
    return text.take();
  });
}

// The 10 ns grid shared by convertInterval and convertTime.
int64_t convertOnTenNanoseconds(const CallText& call, const char* name, double seconds,
                                double minSeconds, int64_t minNanoseconds) {
  // Also refuses a value that is not a number, infinities and large negative values, which
  // the grid arithmetic below cannot hold.
  if (!(std::fabs(seconds) * 1e9 <= kTwoPow63)) {
    throw IllegalParameterException(name, seconds, minSeconds, kMaxSeconds);
  }
  int64_t tens = roundMagnitude(seconds * 1e8);
  if (tens > INT64_MAX / 10) {
    throw IllegalParameterException(name, seconds, minSeconds, kMaxSeconds);
  }
  int64_t n = tens * 10 * signOf(seconds);
  auto picoseconds = static_cast<int64_t>(seconds * 1e12 - static_cast<double>(n) * 1000.0);
  if (picoseconds % 10000 != 0) warnRounded(call, name, seconds, static_cast<double>(n) / 1e9);
  if (n >= minNanoseconds) return n;
  double value = static_cast<double>(n) / 1e9;
  throw IllegalParameterException(name, value, minSeconds, kMaxSeconds);
}

}  // namespace

void checkRange(const char* name, int value, int min, int max) {
  if (value < min || value > max) throw IllegalParameterException(name, value, min, max);
}

void checkPositive(const char* name, int value) {
  if (value < 1) throw IllegalParameterException(name, value, 0, false);
}

void checkNonNegative(const char* name, int value) {
  if (value < 0) throw IllegalParameterException(name, value, 0, true);
}

void checkAtLeastOne(const char* name, double value) {
  // A value that is not a number is refused too: as a bound it would never be reached.
  if (!(value >= 1.0)) throw IllegalParameterException(name, value, 1.0, true);
}

int64_t convertInterval(const CallText& call, const char* name, double seconds) {
  return convertOnTenNanoseconds(call, name, seconds, 1e-8, 10);
}

int64_t convertTime(const CallText& call, const char* name, double seconds) {
  return convertOnTenNanoseconds(call, name, seconds, 0.0, 0);
}

int32_t convertVoltage(const CallText& call, double volts) {
  if (!(std::fabs(volts) * 1e6 <= 2147483647.0)) {
    throw IllegalParameterException("voltage", volts, -2147.483647, 2147.483647);
  }
  int32_t n = static_cast<int32_t>(roundMagnitude(volts * 1e6)) * signOf(volts);
  auto nanovolts = static_cast<int32_t>(volts * 1e9 - static_cast<double>(n) * 1000.0);
  if (nanovolts % 1000 != 0) warnRounded(call, "voltage", volts, static_cast<double>(n) / 1e6);
  return n;
}

double convertDelay(const CallText& call, const char* name, double seconds) {
  // The grid arithmetic needs |seconds| * 1e12 within the int64 range; beyond it (or for a
  // value that is not a number) the delay is refused at once.
  if (!(std::fabs(seconds) < kMaxDelaySeconds)) {
    throw IllegalParameterException("delay", seconds, -5e-8, 5e-8);
  }
  // The delay is rounded to whole picoseconds first, then onto the grid in integers. Each
  // midpoint of the grid (312.5 ps + k x 625 ps) lies halfway between two whole picoseconds, so
  // the two steps give what rounding the picoseconds onto the grid at once gives.
  int64_t r = roundMagnitude(seconds * 1e12);
  int64_t n = (r + 312) / 625 * 625 * signOf(seconds);
  double rounded = static_cast<double>(n) / 1e12;
  if (r % 625 != 0) warnRounded(call, name, seconds, rounded);
  if (n >= -50000 && n <= 50000) return rounded;
  throw IllegalParameterException("delay", rounded, -5e-8, 5e-8);
}

int64_t roundToInt64(const CallText& call, const char* name, double value, int64_t minimum) {
  // A value that is not a number, or whose rounding would not fit an int64, is refused at once.
  if (!(std::fabs(value) < kTwoPow63)) {
    throw IllegalParameterException(name, value, static_cast<double>(minimum), kTwoPow63);
  }
  int64_t n = roundMagnitude(value) * signOf(value);
  // Whole to three decimals. From 2^43 on the product with 1000 is rounded and would show a
  // whole number with a fraction (1e14 + 1 as ...992), so the fraction is looked at itself.
  bool whole = std::fabs(value) >= kCoarseFrom ? value == std::trunc(value)
                                               : roundMagnitude(value * 1000) % 1000 == 0;
  if (!whole) {
    getMessageQueues().addWarning(call, 3, [&] {
      StringStream text;
      text << name << " = " << value << " was rounded to " << n << ".";
      return text.take();
    });
  }
  if (n >= minimum) return n;
  throw IllegalParameterException(name, n, minimum, true);
}

int roundHalfAway(double value) {
  // Signed before the narrowing, so that a result of INT_MIN fits as well.
  int64_t n = roundMagnitude(value);
  return static_cast<int>(value < 0 ? -n : n);
}

int signOf(double value) { return value < 0.0 ? -1 : 1; }

}  // namespace tavro
