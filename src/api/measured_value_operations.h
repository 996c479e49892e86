#pragma once

// Implementation functions of the measured-value, event-completion and DC operations. Each
// takes the exported name under which the caller entered, then the channel id and the
// operation's own arguments, and returns 0 or a negative error code.
//
// The result reads fetch what the instrument holds first. They answer -15 "Result out of
// date." when the channel has not run since its waveform last changed, -14 for a value not
// received yet, -6 after a failed transfer. Time stamps are written before the values are
// read, so a call that fails for want of data still delivers them. The DC operations need the
// channel in the DC mode; voltages are volts, passed on unconverted.

int TAVRO_getMeasureValueSizeImpl(const char* functionName, int channelId, int* measuredSize,
                                  int* totalSize);
int TAVRO_getMeasureValuesImpl(const char* functionName, int channelId, int offset, int* size,
                               double* measureTimes, double* measureValues);
int TAVRO_getMeasureValueImpl(const char* functionName, int channelId, int index,
                              double* measureTime, double* measureValue);
int TAVRO_getCompletedMeasureEventSizeImpl(const char* functionName, int channelId,
                                           int* measuredSize, int* totalSize);
// completed is 11001 when every value of the occurrence has arrived, else 11000.
int TAVRO_isMeasureEventCompletedImpl(const char* functionName, int channelId,
                                      const char* patternName, const char* eventName, int cycle,
                                      double loop, int count, int* completed, int* index,
                                      int* offset, int* size);
int TAVRO_dcforceVoltageImpl(const char* functionName, int channelId, double voltage);
int TAVRO_dcmeasureValueImpl(const char* functionName, int channelId, double* value);
int TAVRO_dcmeasureAveragedValueImpl(const char* functionName, int channelId, int count,
                                     int interval, double* value);
