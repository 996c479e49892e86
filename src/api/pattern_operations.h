#pragma once

// Implementation functions of the pattern building and pattern query operations. Each takes
// the exported name under which the caller entered (empty when the setup import calls it),
// then the operation's own arguments in seconds and volts, and returns 0 or a negative error
// code.

// Building. The array forms apply element by element: the first element that fails ends the
// call with its error, and the elements before it stay applied.
int TAVRO_clearImpl(const char* functionName);
int TAVRO_createPatternImpl(const char* functionName, const char* patternName,
                            double initialVoltage);
int TAVRO_addVectorImpl(const char* functionName, const char* patternName, double deltaTime,
                        double voltage);
int TAVRO_addVectorsImpl(const char* functionName, const char* patternName,
                         const double* deltaTimes, const double* voltages, int size);
int TAVRO_setVectorImpl(const char* functionName, const char* patternName, double time,
                        double voltage);
int TAVRO_setVectorsImpl(const char* functionName, const char* patternName, const double* times,
                         const double* voltages, int size);
int TAVRO_setMeasureEventImpl(const char* functionName, const char* patternName,
                              const char* eventName, double time, int measurementPoints,
                              double measurementInterval, double averagingTime, int rawData);
int TAVRO_setRangeEventImpl(const char* functionName, const char* patternName,
                            const char* eventName, double time, int rangeIndex);
int TAVRO_setTriggerOutEventImpl(const char* functionName, const char* patternName,
                                 const char* eventName, double time, double duration);

// Queries. The array forms fill at most *size entries from offset on and return the number
// written in *size; a null output array is refused without being written.
int TAVRO_getPatternForceValueSizeImpl(const char* functionName, const char* patternName,
                                       int* size);
int TAVRO_getPatternForceValuesImpl(const char* functionName, const char* patternName, int offset,
                                    int* size, double* forceTimes, double* forceValues);
int TAVRO_getPatternForceValueImpl(const char* functionName, const char* patternName, int index,
                                   double* forceTime, double* forceValue);
int TAVRO_getPatternInterpolatedForceValueImpl(const char* functionName, const char* patternName,
                                               double time, double* forceValue);
int TAVRO_getPatternMeasureTimeSizeImpl(const char* functionName, const char* patternName,
                                        int* size);
int TAVRO_getPatternMeasureTimesImpl(const char* functionName, const char* patternName, int offset,
                                     int* size, double* measureTimes);
int TAVRO_getPatternMeasureTimeImpl(const char* functionName, const char* patternName, int index,
                                    double* measureTime);
