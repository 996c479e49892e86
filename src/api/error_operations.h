#pragma once

// Implementation functions of the error, warning and log operations. Each takes the exported
// name under which the caller entered, then the operation's own arguments, and returns 0 or a
// negative error code.

int TAVRO_getErrorSizeImpl(const char* functionName, int* size);
int TAVRO_getErrorImpl(const char* functionName, char* error, int* size);
int TAVRO_getErrorSummarySizeImpl(const char* functionName, int* size);
int TAVRO_getErrorSummaryImpl(const char* functionName, char* errorSummary, int* size);
int TAVRO_treatWarningsAsErrorsImpl(const char* functionName, int warningLevel);
int TAVRO_setWarningLevelImpl(const char* functionName, int warningLevel);
int TAVRO_getWarningLevelImpl(const char* functionName, int* warningLevel);
int TAVRO_getWarningSummarySizeImpl(const char* functionName, int* size);
int TAVRO_getWarningSummaryImpl(const char* functionName, char* warningSummary, int* size);
int TAVRO_openLogFileImpl(const char* functionName, const char* fileName);
int TAVRO_closeLogFileImpl(const char* functionName);
