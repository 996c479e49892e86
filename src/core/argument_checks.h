#pragma once

#include <cstdint>

#include "core/call_text.h"

namespace tavro {

// Argument checks. Each refuses with IllegalParameterException naming the parameter:
// checkRange:       value outside [min, max]   "<name> = <v> is invalid. The value must be ..."
// checkPositive:    value < 1                  "<name> = <v> must be greater than 0."
// checkNonNegative: value < 0                  "<name> = <v> must be greater than or equal to 0."
// checkAtLeastOne:  value < 1.0 or not a number
void checkRange(const char* name, int value, int min, int max);
void checkPositive(const char* name, int value);
void checkNonNegative(const char* name, int value);
void checkAtLeastOne(const char* name, double value);

// Converters from interface units. Each rounds its value in grid units once, to the nearest and
// a half away from zero (the delay through whole picoseconds, which comes to the same). A value
// moved onto its grid raises the level-3 warning "<name> = <given> was rounded to <rounded>."
// under the call text, before the final range check; values that cannot be represented at all
// are refused with the range error.

// Seconds to nanoseconds on the 10 ns grid, at least 10 ns.
int64_t convertInterval(const CallText& call, const char* name, double seconds);
// Seconds to nanoseconds on the 10 ns grid, at least 0.
int64_t convertTime(const CallText& call, const char* name, double seconds);
// Volts to microvolts; messages name "voltage".
int32_t convertVoltage(const CallText& call, double volts);
// Seconds onto the 625 ps grid, within -50 ns to 50 ns; the range error names "delay".
double convertDelay(const CallText& call, const char* name, double seconds);
// Rounds half away from zero; refuses a result below the minimum.
int64_t roundToInt64(const CallText& call, const char* name, double value, int64_t minimum);
// Rounds half away from zero, without warning or check. The value must fit an int.
int roundHalfAway(double value);
// -1 for a value below 0.0, else +1 (also for -0.0 and for a value that is not a number).
int signOf(double value);

}  // namespace tavro
