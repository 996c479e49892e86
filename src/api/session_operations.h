#pragma once

// Implementation functions of the session, self-test and channel-id operations. Each takes the
// exported name under which the caller entered, then the operation's own arguments, and
// returns 0 or a negative error code.

int TAVRO_openSessionImpl(const char* functionName, const char* address);
int TAVRO_closeSessionImpl(const char* functionName);
int TAVRO_setTimeoutImpl(const char* functionName, double timeout);
int TAVRO_initializeImpl(const char* functionName);
int TAVRO_doSelfCalibrationImpl(const char* functionName, int* result, char* detail, int* size);
int TAVRO_doSelfTestImpl(const char* functionName, int* result, char* detail, int* size);
int TAVRO_getChannelIdSizeImpl(const char* functionName, int* size);
int TAVRO_getChannelIdsImpl(const char* functionName, int* channelIds, int* size);
