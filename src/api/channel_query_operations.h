#pragma once

#include "core/call_text.h"

// Implementation functions of the channel force-value queries. Each takes the exported name
// under which the caller entered, then the channel id and the operation's own arguments, and
// returns 0 or a negative error code. They read the channel's compiled force points (times in
// seconds from the start of the first sequence, voltages in volts; one extra point 50 ns after
// each sequence that another follows) and need no session.

int TAVRO_getForceValueSizeImpl(const char* functionName, int channelId, double* size);
// Fills at most *size times and voltages from point offset (rounded half away from zero, at
// least 0) on; *size becomes the number written, and a level-2 warning per array tells when
// fewer points remained than asked for.
int TAVRO_getForceValuesImpl(const char* functionName, int channelId, double offset, int* size,
                             double* forceTimes, double* forceValues);
int TAVRO_getForceValueImpl(const char* functionName, int channelId, double index,
                            double* forceTime, double* forceValue);
// The forced voltage at a time in seconds, cut toward zero to whole nanoseconds.
int TAVRO_getInterpolatedForceValueImpl(const char* functionName, int channelId, double time,
                                        double* forceValue);

// The measurement times and events of a channel: what a run of its sequences will measure,
// known without running. Events are numbered sequence by sequence, loop by loop, and within a
// loop by start time; names are copied whole into the caller's buffers, which must hold the
// longest name and its zero byte.
int TAVRO_getMeasureTimeSizeImpl(const char* functionName, int channelId, int* size);
int TAVRO_getMeasureTimesImpl(const char* functionName, int channelId, int offset, int* size,
                              double* measureTimes);
int TAVRO_getMeasureTimeImpl(const char* functionName, int channelId, int index,
                             double* measureTime);
int TAVRO_getMeasureEventSizeImpl(const char* functionName, int channelId, int* size);
int TAVRO_getMeasureEventsImpl(const char* functionName, int channelId, int offset, int* size,
                               char** patternNames, char** eventNames, int* cycles, double* loops,
                               int* counts, int* offsets, int* sizes);
// The argument list of getMeasureEvents in call texts, "(<channelId>, <offset>, <size>,
// <patternNames>, <eventNames>, <cycles>, <loops>, <counts>, <offsets>, <sizes>);"; the list
// variants show their own name lists in it.
void setMeasureEventsArguments(tavro::CallText& call, int channelId, int offset, const int* size,
                               const void* patternNames, const void* eventNames, const int* cycles,
                               const double* loops, const int* counts, const int* offsets,
                               const int* sizes);
int TAVRO_getMeasureEventImpl(const char* functionName, int channelId, int index, char* patternName,
                              char* eventName, int* cycle, double* loop, int* count, int* offset,
                              int* size);
// rawData carries its base: 12000 or 12001.
int TAVRO_getMeasureEventAttributeImpl(const char* functionName, int channelId, int index,
                                       double* time, int* measurementPoints,
                                       double* measurementInterval, double* averagingTime,
                                       int* rawData);
