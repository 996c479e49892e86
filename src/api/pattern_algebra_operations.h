#pragma once

// Implementation functions of the operations that derive a pattern from stored ones. Each
// takes the exported name under which the caller entered, then the operation's own arguments,
// and returns 0 or a negative error code. The result is stored under patternName, in place of
// a source of that name or as a new pattern; events that overwrite one another while the
// result is built are reported as one level-1 warning after it is stored.

// axis: 9000 joins pattern2 after pattern1, 9001 adds their voltages.
int TAVRO_createMergedPatternImpl(const char* functionName, const char* patternName,
                                  const char* pattern1, const char* pattern2, int axis);
// A negative timeFactor also mirrors pattern1 in time.
int TAVRO_createMultipliedPatternImpl(const char* functionName, const char* patternName,
                                      const char* pattern1, double timeFactor,
                                      double voltageFactor);
// timeOffset in seconds (a negative one cuts the beginning off), voltageOffset in volts.
int TAVRO_createOffsetPatternImpl(const char* functionName, const char* patternName,
                                  const char* pattern1, double timeOffset, double voltageOffset);
