#pragma once

// Implementation functions of the run control operations. Each takes the exported name under
// which the caller entered, then the operation's own arguments, and returns 0 or a negative
// error code.
//
// Only channels in the FastIV or PG mode take part in a run. execute, abort, getStatus and
// waitUntilCompleted warn (level 2) when no channel is, and go on; abortChannel and
// getChannelStatus warn (level 1) when their channel is not, and still pass the call to it.
// Status values carry the base 10000: 10000 ended and read, 10001 ended with data left,
// 10002 running, 10003 and 10004 aborted without and with data left, 10005 running with
// results out of date, 10006 idle.

int TAVRO_updateImpl(const char* functionName);
int TAVRO_updateChannelImpl(const char* functionName, int channelId);
int TAVRO_executeImpl(const char* functionName);
int TAVRO_abortImpl(const char* functionName);
int TAVRO_abortChannelImpl(const char* functionName, int channelId);
int TAVRO_getStatusImpl(const char* functionName, int* status, double* elapsedTime,
                        double* totalTime);
int TAVRO_getChannelStatusImpl(const char* functionName, int channelId, int* status,
                               double* elapsedTime, double* totalTime);
int TAVRO_waitUntilCompletedImpl(const char* functionName);
