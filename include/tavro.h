/* tavro.h: the C interface of the TAVRO control library.
 *
 * The library drives TAVRO modules (arbitrary waveform generator and fast measurement unit)
 * in an H9020M mainframe: describe waveforms as named patterns, lay sequences of patterns
 * onto channels, set the channels up, run, wait, and read the measured values back.
 *
 * Every operation is exported under a long name (TAVRO_openSession) and a short name
 * (Vk_opensession) that behave alike; errors and warnings are recorded under the name the
 * caller used. addSequences and getMeasureEvents take their name lists differently under
 * the short name and have a third export with SAFEARRAYs (last group below).
 *
 * Rules for every function:
 *  - It returns TAVRO_OK (0) on success, otherwise a negative TAVRO_ERROR_* code.
 *  - The text of every error, and of every warning at or below the warning level
 *    (TAVRO_setWarningLevel, default TAVRO_WARNING_LEVEL_2), is queued in the library,
 *    printed to standard error and written to the open log file (TAVRO_openLogFile). Fetch
 *    the texts with TAVRO_getError, TAVRO_getErrorSummary and TAVRO_getWarningSummary. A
 *    warning at or below the level of TAVRO_treatWarningsAsErrors fails the call with
 *    TAVRO_ERROR_GENERAL instead, after the work done up to that warning.
 *  - Otherwise a warning never reaches the return code: a call that warns returns 0, and
 *    only the warning's text (on standard error, in TAVRO_getWarningSummary) tells. For
 *    example, TAVRO_execute with no channel in the FastIV or PG mode returns 0 with a level-2
 *    warning, and nothing runs.
 *  - The queues keep every entry until TAVRO_clear (or TAVRO_importAscii, which clears
 *    first): TAVRO_getError moves on to the next entry but removes none. A long program at
 *    a high warning level (level 3 warns of every rounded argument) grows them without end:
 *    keep the warning level low there, since TAVRO_clear also removes every pattern and
 *    channel setup.
 *  - A null pointer is refused with an error code (TAVRO_ERROR_ILLEGAL_STRING for a text,
 *    TAVRO_ERROR_GENERAL otherwise), never dereferenced. Single outputs (int, double and
 *    text outputs, and *size) are preset before the work (int -2147483648, double
 *    -1.7976931348623157e308, text empty); a failed call leaves the preset in every output
 *    it had not written yet. Output arrays and the name buffers of the measure-event lists
 *    are not preset: they are written only as far as the call gets.
 *  - Text outputs with an in/out size: *size counts characters and the buffer holds
 *    *size + 1 bytes; the text is cut to *size characters (with a warning) and zero-ended,
 *    and *size returns the number stored. A *size below 1 is refused with -1 (the buffer's
 *    first byte is set to 0 all the same). Arrays with an in/out size: *size is the capacity
 *    of each array on entry (at least 1) and the number of elements written to each on
 *    return; a warning tells when fewer were there than asked for.
 *  - After a failure *size holds -2147483648 (the preset), or the caller's value when the
 *    call failed before its preset: the array queries look up their pattern or channel and
 *    check *size first, so a missing pattern or channel, or a *size below 1, leaves it as
 *    the caller set it. A loop that calls again after a failure (TAVRO_getMeasureValues
 *    while it returns -14, say) must set *size to the capacity again before every call.
 *  - Enumerated interface values carry a base, given by the constants below: warning level
 *    1000, operation mode 2000, force voltage range 3000, measure mode 4000, measure voltage
 *    range 5000, measure current range 6000, measure enabled 7000, trigger-out mode 8000,
 *    polarity 8100, merge axis 9000, status 10000, measure-event completion 11000, raw data
 *    12000.
 *  - Times and delays are in seconds, voltages in volts. Times lie on a 10 ns grid, delays
 *    on a 625 ps grid; an argument that has to be rounded raises a level-3 warning. A time
 *    that a channel query returns (a force time, a measurement time stamp) is the start of
 *    its loop in seconds plus the time within the loop in seconds, the two added as doubles,
 *    so it is not always exact in binary and not always the nearest double to a whole number
 *    of nanoseconds (about one in five differs from n / 1e9 in the last bit). The
 *    interpolation queries, which cut their time to whole nanoseconds toward zero, may
 *    therefore read a returned time as the nanosecond before (3e-8 s as 29 ns). Add half a
 *    nanosecond (0.5e-9) to ask at the time itself; a channel's own end is cut the same way
 *    (see TAVRO_getInterpolatedForceValue).
 *  - Channel ids are slot * 100 + 1 and slot * 100 + 2.
 *  - Call from one thread at a time; the library takes no locks and starts no threads.
 *  - The library owns nothing the caller passes: it reads and writes the caller's buffers
 *    during the call only and keeps copies of what it stores.
 */
#ifndef TAVRO_H_
#define TAVRO_H_

#ifdef __cplusplus
extern "C" {
#endif

/* TAVRO_API marks every declaration below. Define it before including this header to
 * override it (empty, for example, for a binding generator that reads the declarations). */
#ifndef TAVRO_API
#if defined(_WIN32)
#if defined(TAVRO_BUILDING)
#define TAVRO_API /* the DLL exports through its .def file, at fixed ordinals */
#else
#define TAVRO_API __declspec(dllimport)
#endif
#else
#define TAVRO_API __attribute__((visibility("default")))
#endif
#endif

/* The OLE Automation array of the list variants; the same type as the Windows SDK's. C before
 * C11 allows one typedef of a name, so it is declared here only when tavro_oleaut.h (or, on
 * Windows, <oleauto.h>) has not declared it already. */
#if !defined(TAVRO_SAFEARRAY_DECLARED) && !(defined(_WIN32) && defined(__oaidl_h__))
#define TAVRO_SAFEARRAY_DECLARED
typedef struct tagSAFEARRAY SAFEARRAY;
#endif

/* ---- Error codes ---- */

#define TAVRO_OK 0
#define TAVRO_ERROR_ILLEGAL_PARAMETER (-1)       /* an argument out of its range */
#define TAVRO_ERROR_ILLEGAL_STRING (-2)          /* a null text or text buffer; an empty name
                                                  * of a text file or of the log file (an
                                                  * empty pattern or event name is valid) */
#define TAVRO_ERROR_ILLEGAL_CONTEXT (-3)         /* not possible in the current state */
#define TAVRO_ERROR_IO (-5)                      /* VISA or instrument I/O failed */
#define TAVRO_ERROR_COMMAND (-6)                 /* the instrument reported an error */
#define TAVRO_ERROR_GENERAL (-7)                 /* any other failure, a warning as error */
#define TAVRO_ERROR_UNKNOWN (-8)                 /* an unexpected internal failure */
#define TAVRO_ERROR_CHANNEL_NOT_FOUND (-9)       /* the session has no such channel */
#define TAVRO_ERROR_PATTERN_NOT_FOUND (-10)      /* no pattern of that name */
#define TAVRO_ERROR_EVENT_NOT_FOUND (-11)        /* no such measurement-event occurrence */
#define TAVRO_ERROR_PATTERN_ALREADY_EXISTS (-12) /* the pattern name is in use */
#define TAVRO_ERROR_DATA_NOT_READY (-14)         /* measured values have not arrived yet */
#define TAVRO_ERROR_DATA_OUT_OF_DATE (-15)       /* the waveform changed since the run */

/* ---- Interface values ---- */

/* Warning levels: 1 semantic notes (something overwritten or dropped, a channel that
 * cannot run), 2 incomplete outputs and instrument errors, 3 rounded arguments. */
#define TAVRO_WARNING_LEVEL_0 1000 /* level 0: no warning is queued, or none fails */
#define TAVRO_WARNING_LEVEL_1 1001
#define TAVRO_WARNING_LEVEL_2 1002
#define TAVRO_WARNING_LEVEL_3 1003

/* Operation modes; only FastIV and PG channels take part in a run. */
#define TAVRO_OPERATION_MODE_DC 2000
#define TAVRO_OPERATION_MODE_FASTIV 2001
#define TAVRO_OPERATION_MODE_PG 2002
#define TAVRO_OPERATION_MODE_SP 2003 /* mode 3, no name of its own: set by the SP switch */

/* Force voltage ranges, with the voltage limits that a channel's patterns must keep; a PG
 * channel on range 3 or 4 fails validation at download. */
#define TAVRO_FORCE_VOLTAGE_RANGE_FULL 3000 /* range 0, no name: -10..+10 V (PG -5..+5 V) */
#define TAVRO_FORCE_VOLTAGE_RANGE_3V 3001   /* -3 V to +3 V */
#define TAVRO_FORCE_VOLTAGE_RANGE_5V 3002   /* -5 V to +5 V */
#define TAVRO_FORCE_VOLTAGE_RANGE_NEGATIVE_10V 3003 /* -10 V to 0 V */
#define TAVRO_FORCE_VOLTAGE_RANGE_POSITIVE_10V 3004 /* 0 V to +10 V */

/* Measure modes 0 and 1, passed to the instrument unchanged (no names: named by number). */
#define TAVRO_MEASURE_MODE_0 4000
#define TAVRO_MEASURE_MODE_1 4001

/* Measure voltage ranges 1 and 2 (no names: named by index; 5000 is not a range). */
#define TAVRO_MEASURE_VOLTAGE_RANGE_1 5001
#define TAVRO_MEASURE_VOLTAGE_RANGE_2 5002

/* Measure current ranges 1 to 5, also the range index of a range event (no names: named by
 * index; 6000 is not a range). */
#define TAVRO_MEASURE_CURRENT_RANGE_1 6001
#define TAVRO_MEASURE_CURRENT_RANGE_2 6002
#define TAVRO_MEASURE_CURRENT_RANGE_3 6003
#define TAVRO_MEASURE_CURRENT_RANGE_4 6004
#define TAVRO_MEASURE_CURRENT_RANGE_5 6005

/* Whether a channel collects measured values in a run. */
#define TAVRO_MEASURE_DISABLED 7000
#define TAVRO_MEASURE_ENABLED 7001

/* Trigger-out modes 0 to 4, passed to the instrument unchanged (no names: named by number). */
#define TAVRO_TRIGGER_OUT_MODE_0 8000
#define TAVRO_TRIGGER_OUT_MODE_1 8001
#define TAVRO_TRIGGER_OUT_MODE_2 8002
#define TAVRO_TRIGGER_OUT_MODE_3 8003
#define TAVRO_TRIGGER_OUT_MODE_4 8004

/* Trigger-out polarities 0 and 1, passed to the instrument unchanged (no names: by number). */
#define TAVRO_TRIGGER_OUT_POLARITY_0 8100
#define TAVRO_TRIGGER_OUT_POLARITY_1 8101

/* Axis of a merged pattern. */
#define TAVRO_MERGE_AXIS_TIME 9000    /* the second pattern follows the first */
#define TAVRO_MERGE_AXIS_VOLTAGE 9001 /* the voltages are added point by point */

/* Run status of a channel; the overall status is the largest over the active channels. */
#define TAVRO_STATUS_COMPLETED 10000       /* ended, every measured value has been read */
#define TAVRO_STATUS_DONE 10001            /* ended, values still wait in the instrument */
#define TAVRO_STATUS_RUNNING 10002
#define TAVRO_STATUS_ABORT_COMPLETED 10003 /* aborted, no values left in the instrument */
#define TAVRO_STATUS_ABORT_DONE 10004      /* aborted, values still in the instrument */
#define TAVRO_STATUS_OUT_OF_DATE 10005     /* running, but the waveform changed since */
#define TAVRO_STATUS_IDLE 10006            /* not started, or not in FastIV or PG mode */

/* Completion of a measurement-event occurrence. */
#define TAVRO_MEASURE_EVENT_NOT_COMPLETED 11000
#define TAVRO_MEASURE_EVENT_COMPLETED 11001 /* all its values have arrived */

/* Raw data of a measurement event: with averaging, deliver every 5 ns sample of each window
 * instead of the window's average. */
#define TAVRO_RAW_DATA_DISABLED 12000
#define TAVRO_RAW_DATA_ENABLED 12001

/* ---- Session ---- */

/* Opens the session to the mainframe at a VISA resource address (optionally prefixed
 * "TerraBench:") and finds its channels. The address is opened first; when it does not
 * open, the fixed VISA alias "PnH9020M" is tried after it, and the session then runs on the
 * alias (TAVRO_openSession succeeds). Only when neither opens does the call fail, with -5
 * and a message that names the address and says whether it was not found, is invalid or
 * cannot be opened (from the address's own attempt; VISA's status code is not given). -3
 * when a session is open, -5 also when no VISA library can be loaded or the instrument is
 * not an H9020M, -6 for an instrument error, -9 when a channel set up earlier is not on this
 * mainframe. A failed open leaves no session open. */
TAVRO_API int TAVRO_openSession(const char* address);
TAVRO_API int Vk_opensession(const char* address);

/* Closes the session; patterns and channel setups stay. -3 without a session. */
TAVRO_API int TAVRO_closeSession(void);
TAVRO_API int Vk_closesession(void);

/* Sets how long, in seconds (at least 1.0), the library waits for the instrument to become
 * ready before each exchange. Infinity (HUGE_VAL) is accepted and makes that wait endless;
 * each read and write stays bounded by VISA's own timeout of 30 s. -1 below 1.0 or not a
 * number, -3 without a session. */
TAVRO_API int TAVRO_setTimeout(double timeout);
TAVRO_API int Vk_settimeout(double timeout);

/* Resets the instrument and reads every channel's settings back. -3 without a session. */
TAVRO_API int TAVRO_initialize(void);
TAVRO_API int Vk_initialize(void);

/* Runs the instrument's self-calibration or self-test: *result gets its result code, detail
 * the instrument's error text (empty when none). -1 when *size < 1, -3 without a session. */
TAVRO_API int TAVRO_doSelfCalibration(int* result, char* detail, int* size);
TAVRO_API int Vk_doselfcal(int* result, char* detail, int* size);
TAVRO_API int TAVRO_doSelfTest(int* result, char* detail, int* size);
TAVRO_API int Vk_doselftest(int* result, char* detail, int* size);

/* The number of channel ids of the session, and the ids in the order found (in/out size).
 * -3 without a session. */
TAVRO_API int TAVRO_getChannelIdSize(int* size);
TAVRO_API int Vk_getchidsz(int* size);
TAVRO_API int TAVRO_getChannelIds(int* channelIds, int* size);
TAVRO_API int Vk_getchids(int* channelIds, int* size);

/* ---- Errors, warnings and the log file ---- */
/* With a session, TAVRO_getErrorSize, TAVRO_getError, TAVRO_getErrorSummarySize and
 * TAVRO_getErrorSummary first collect the instrument's pending errors: each is queued as an
 * error entry of its own with the call text "Runtime" (code -6) before the call answers.
 * When the instrument announces an error while they ask (its status byte's error bit), the
 * call returns -6 instead of its answer: the drained text is queued as an error entry of
 * that call, and a second call gives it (its size, its text, or the summary that holds it). */

/* Length of the next unread error entry (0 when none), and that entry, which is consumed
 * even when cut (in/out size). Check the return code of both: after a failed
 * TAVRO_getErrorSize, *size holds no length. */
TAVRO_API int TAVRO_getErrorSize(int* size);
TAVRO_API int Vk_geterrsz(int* size);
TAVRO_API int TAVRO_getError(char* error, int* size);
TAVRO_API int Vk_geterr(char* error, int* size);

/* Total length of all error entries, and all of them in order (in/out size); nothing is
 * consumed. */
TAVRO_API int TAVRO_getErrorSummarySize(int* size);
TAVRO_API int Vk_geterrsumsz(int* size);
TAVRO_API int TAVRO_getErrorSummary(char* errorSummary, int* size);
TAVRO_API int Vk_geterrsum(char* errorSummary, int* size);

/* Warnings at or below this level (TAVRO_WARNING_LEVEL_0..3, default 0) fail the call as
 * errors. -1 outside 1000 to 1003. */
TAVRO_API int TAVRO_treatWarningsAsErrors(int warningLevel);
TAVRO_API int Vk_treatwarserr(int warningLevel);

/* Warnings at or below this level (TAVRO_WARNING_LEVEL_0..3, default 2) are queued, the
 * others dropped. -1 outside 1000 to 1003. */
TAVRO_API int TAVRO_setWarningLevel(int warningLevel);
TAVRO_API int Vk_setwarlevel(int warningLevel);
TAVRO_API int TAVRO_getWarningLevel(int* warningLevel);
TAVRO_API int Vk_getwarlevel(int* warningLevel);

/* Total length of all warning entries, and all of them in order (in/out size). */
TAVRO_API int TAVRO_getWarningSummarySize(int* size);
TAVRO_API int Vk_getwarsumsz(int* size);
TAVRO_API int TAVRO_getWarningSummary(char* warningSummary, int* size);
TAVRO_API int Vk_getwarsum(char* warningSummary, int* size);

/* Opens a log file for appending; every later error and warning entry goes there too.
 * -3 when one is open, -2 for an empty name, -7 when it cannot be opened. */
TAVRO_API int TAVRO_openLogFile(const char* fileName);
TAVRO_API int Vk_openlogfile(const char* fileName);

/* Writes the end line and closes the log file. -3 when none is open, -7 when the close
 * fails. */
TAVRO_API int TAVRO_closeLogFile(void);
TAVRO_API int Vk_closelogfile(void);

/* ---- Channel settings ---- */
/* A setter refuses a value outside its constants with -1 before the channel is touched; a
 * getter returns the instrument's value with its base. All give -9 for a channel id the open
 * session does not have, and -3 when the instrument must be asked and no session is open. */

/* Operation mode: TAVRO_OPERATION_MODE_*. */
TAVRO_API int TAVRO_setOperationMode(int channelId, int operationMode);
TAVRO_API int Vk_setopemod(int channelId, int operationMode);
TAVRO_API int TAVRO_getOperationMode(int channelId, int* operationMode);
TAVRO_API int Vk_getopemod(int channelId, int* operationMode);

/* Force voltage range: TAVRO_FORCE_VOLTAGE_RANGE_*. */
TAVRO_API int TAVRO_setForceVoltageRange(int channelId, int forceVoltageRange);
TAVRO_API int Vk_setfovolrng(int channelId, int forceVoltageRange);
TAVRO_API int TAVRO_getForceVoltageRange(int channelId, int* forceVoltageRange);
TAVRO_API int Vk_getfovolrng(int channelId, int* forceVoltageRange);

/* Measure mode: TAVRO_MEASURE_MODE_*. */
TAVRO_API int TAVRO_setMeasureMode(int channelId, int measureMode);
TAVRO_API int Vk_setmemod(int channelId, int measureMode);
TAVRO_API int TAVRO_getMeasureMode(int channelId, int* measureMode);
TAVRO_API int Vk_getmemod(int channelId, int* measureMode);

/* Measure voltage range: TAVRO_MEASURE_VOLTAGE_RANGE_*. */
TAVRO_API int TAVRO_setMeasureVoltageRange(int channelId, int measureVoltageRange);
TAVRO_API int Vk_setmevolrng(int channelId, int measureVoltageRange);
TAVRO_API int TAVRO_getMeasureVoltageRange(int channelId, int* measureVoltageRange);
TAVRO_API int Vk_getmevolrng(int channelId, int* measureVoltageRange);

/* Measure current range: TAVRO_MEASURE_CURRENT_RANGE_*. */
TAVRO_API int TAVRO_setMeasureCurrentRange(int channelId, int measureCurrentRange);
TAVRO_API int Vk_setmecurrng(int channelId, int measureCurrentRange);
TAVRO_API int TAVRO_getMeasureCurrentRange(int channelId, int* measureCurrentRange);
TAVRO_API int Vk_getmecurrng(int channelId, int* measureCurrentRange);

/* Force delay in seconds, -50 ns to +50 ns on a 625 ps grid; -1 beyond. */
TAVRO_API int TAVRO_setForceDelay(int channelId, double forceDelay);
TAVRO_API int Vk_setfodelay(int channelId, double forceDelay);
TAVRO_API int TAVRO_getForceDelay(int channelId, double* forceDelay);
TAVRO_API int Vk_getfodelay(int channelId, double* forceDelay);

/* Measure delay in seconds, -50 ns to +50 ns on a 625 ps grid; -1 beyond. */
TAVRO_API int TAVRO_setMeasureDelay(int channelId, double measureDelay);
TAVRO_API int Vk_setmedelay(int channelId, double measureDelay);
TAVRO_API int TAVRO_getMeasureDelay(int channelId, double* measureDelay);
TAVRO_API int Vk_getmedelay(int channelId, double* measureDelay);

/* Whether the channel measures in a run: TAVRO_MEASURE_ENABLED or TAVRO_MEASURE_DISABLED. */
TAVRO_API int TAVRO_setMeasureEnabled(int channelId, int measureEnabled);
TAVRO_API int Vk_setmeenabled(int channelId, int measureEnabled);
TAVRO_API int TAVRO_isMeasureEnabled(int channelId, int* measureEnabled);
TAVRO_API int Vk_ismeenabled(int channelId, int* measureEnabled);

/* Trigger output: TAVRO_TRIGGER_OUT_MODE_* with TAVRO_TRIGGER_OUT_POLARITY_*, always set
 * together. */
TAVRO_API int TAVRO_setTriggerOutMode(int channelId, int triggerOutMode, int polarity);
TAVRO_API int Vk_settrgoutmod(int channelId, int triggerOutMode, int polarity);
TAVRO_API int TAVRO_getTriggerOutMode(int channelId, int* triggerOutMode, int* polarity);
TAVRO_API int Vk_gettrgoutmod(int channelId, int* triggerOutMode, int* polarity);

/* Connects or disconnects the channel at the instrument. -3 without a session. */
TAVRO_API int TAVRO_connect(int channelId);
TAVRO_API int Vk_connect(int channelId);
TAVRO_API int TAVRO_disconnect(int channelId);
TAVRO_API int Vk_disconnect(int channelId);

/* ---- Patterns ---- */
/* A pattern is a named piecewise-linear waveform: an initial voltage and vectors, each
 * ramping to its end voltage over its duration, with events placed on it. Unknown pattern
 * names give -10; times, durations and voltages outside their range give -1. */

/* Removes every pattern and channel setup, empties the error and warning queues and resets
 * both warning levels; the session and the log file stay. */
TAVRO_API int TAVRO_clear(void);
TAVRO_API int Vk_clear(void);

/* Creates an empty pattern starting at initialVoltage (V). -12 when the name is in use. */
TAVRO_API int TAVRO_createPattern(const char* patternName, double initialVoltage);
TAVRO_API int Vk_creatept(const char* patternName, double initialVoltage);

/* Appends a vector that ramps to voltage (V) over deltaTime (s, at least 10 ns). The array
 * form appends size vectors; those before a failing element stay. */
TAVRO_API int TAVRO_addVector(const char* patternName, double deltaTime, double voltage);
TAVRO_API int Vk_addvector(const char* patternName, double deltaTime, double voltage);
TAVRO_API int TAVRO_addVectors(const char* patternName, const double* deltaTimes,
                               const double* voltages, int size);
TAVRO_API int Vk_addvectors(const char* patternName, const double* deltaTimes,
                            const double* voltages, int size);

/* Sets the voltage (V) at a time (s) from the pattern's start. The array form sets size
 * points; those before a failing element stay. */
TAVRO_API int TAVRO_setVector(const char* patternName, double time, double voltage);
TAVRO_API int Vk_setvector(const char* patternName, double time, double voltage);
TAVRO_API int TAVRO_setVectors(const char* patternName, const double* times,
                               const double* voltages, int size);
TAVRO_API int Vk_setvectors(const char* patternName, const double* times,
                            const double* voltages, int size);

/* Stores under patternName pattern1 and pattern2 merged on axis (TAVRO_MERGE_AXIS_*), with
 * their events. -3 for a source without vectors, -1 for another axis, -12 when patternName
 * names a third pattern. */
TAVRO_API int TAVRO_createMergedPattern(const char* patternName, const char* pattern1,
                                        const char* pattern2, int axis);
TAVRO_API int Vk_createmgdpt(const char* patternName, const char* pattern1,
                             const char* pattern2, int axis);

/* Stores under patternName pattern1 scaled by timeFactor (negative: mirrored in time) and
 * voltageFactor, neither 0 (-1). -3 and -12 as for the merge. */
TAVRO_API int TAVRO_createMultipliedPattern(const char* patternName, const char* pattern1,
                                            double timeFactor, double voltageFactor);
TAVRO_API int Vk_creatempdpt(const char* patternName, const char* pattern1, double timeFactor,
                             double voltageFactor);

/* Stores under patternName pattern1 shifted by voltageOffset (V) and timeOffset (s; positive
 * prepends a flat start, negative cuts the beginning off). -3 and -12 as for the merge. */
TAVRO_API int TAVRO_createOffsetPattern(const char* patternName, const char* pattern1,
                                        double timeOffset, double voltageOffset);
TAVRO_API int Vk_createostpt(const char* patternName, const char* pattern1, double timeOffset,
                             double voltageOffset);

/* Places a measurement event at time (s): measurementPoints windows measurementInterval (s)
 * apart, each averaged over averagingTime (s), rawData TAVRO_RAW_DATA_*. Events of the same
 * kind that it overlaps are removed, with a level-1 warning.
 * What the event delivers, for point k (from 0) starting at time + k * measurementInterval:
 *  - averagingTime 0: one value, the single sample at the point's start, stamped there
 *    (rawData makes no difference);
 *  - averagingTime above 0: one value, the average over the window of averagingTime from
 *    the point's start, stamped in the window's middle (start + averagingTime / 2);
 *  - averagingTime above 0 with TAVRO_RAW_DATA_ENABLED: the window's averagingTime / 5 ns
 *    samples, stamped 5 ns apart from the point's start.
 * So an event delivers measurementPoints values, or measurementPoints * averagingTime / 5 ns
 * with raw data and averaging. */
TAVRO_API int TAVRO_setMeasureEvent(const char* patternName, const char* eventName, double time,
                                    int measurementPoints, double measurementInterval,
                                    double averagingTime, int rawData);
TAVRO_API int Vk_setmeevt(const char* patternName, const char* eventName, double time,
                          int measurementPoints, double measurementInterval, double averagingTime,
                          int rawData);

/* Places a switch of the measure current range at time (s); rangeIndex is a
 * TAVRO_MEASURE_CURRENT_RANGE_* value. Overlapped range events are removed. */
TAVRO_API int TAVRO_setRangeEvent(const char* patternName, const char* eventName, double time,
                                  int rangeIndex);
TAVRO_API int Vk_setrngevt(const char* patternName, const char* eventName, double time,
                           int rangeIndex);

/* Places a trigger-out pulse at time (s) lasting duration (s, 0 allowed). Overlapped
 * trigger-out events are removed. */
TAVRO_API int TAVRO_setTriggerOutEvent(const char* patternName, const char* eventName,
                                       double time, double duration);
TAVRO_API int Vk_settrgoutevt(const char* patternName, const char* eventName, double time,
                              double duration);

/* ---- Pattern queries ---- */
/* Force point 0 is time 0 at the initial voltage, point k the end of vector k - 1. -10 for an
 * unknown pattern, -1 for an offset or index outside the points or values. */

/* Number of force points, and the points from offset on: times (s) and voltages (V)
 * (in/out size). */
TAVRO_API int TAVRO_getPatternForceValueSize(const char* patternName, int* size);
TAVRO_API int Vk_getptfovalsz(const char* patternName, int* size);
TAVRO_API int TAVRO_getPatternForceValues(const char* patternName, int offset, int* size,
                                          double* forceTimes, double* forceValues);
TAVRO_API int Vk_getptfovals(const char* patternName, int offset, int* size, double* forceTimes,
                             double* forceValues);

/* Force point index: its time (s) and voltage (V). */
TAVRO_API int TAVRO_getPatternForceValue(const char* patternName, int index, double* forceTime,
                                         double* forceValue);
TAVRO_API int Vk_getptfoval(const char* patternName, int index, double* forceTime,
                            double* forceValue);

/* The voltage (V) at time (s, cut to whole nanoseconds) between the force points. */
TAVRO_API int TAVRO_getPatternInterpolatedForceValue(const char* patternName, double time,
                                                     double* forceValue);
TAVRO_API int Vk_getptidfoval(const char* patternName, double time, double* forceValue);

/* Number of values that the pattern's measurement events deliver, and their times (s) from
 * offset on (in/out size), or of one value. */
TAVRO_API int TAVRO_getPatternMeasureTimeSize(const char* patternName, int* size);
TAVRO_API int Vk_getptmetimsz(const char* patternName, int* size);
TAVRO_API int TAVRO_getPatternMeasureTimes(const char* patternName, int offset, int* size,
                                           double* measureTimes);
TAVRO_API int Vk_getptmetims(const char* patternName, int offset, int* size,
                             double* measureTimes);
TAVRO_API int TAVRO_getPatternMeasureTime(const char* patternName, int index,
                                          double* measureTime);
TAVRO_API int Vk_getptmetim(const char* patternName, int index, double* measureTime);

/* ---- Channel queries ---- */
/* What a channel's sequences force and will measure, over all sequences and loops; nothing is
 * sent to the instrument. Times in seconds from the start of the first sequence. -9 for a
 * channel the open session does not have, -1 for an offset or index out of range, -7 for a
 * count, index or offset to be returned in an int that exceeds 2147483647 (loop counts can
 * multiply a channel's values and occurrences beyond it; the message gives the number). */

/* Number of force points (a double), and the points from offset (rounded to a whole number)
 * on: times (s) and voltages (V) (in/out size). */
TAVRO_API int TAVRO_getForceValueSize(int channelId, double* size);
TAVRO_API int Vk_getfovalsz(int channelId, double* size);
TAVRO_API int TAVRO_getForceValues(int channelId, double offset, int* size, double* forceTimes,
                                   double* forceValues);
TAVRO_API int Vk_getfovals(int channelId, double offset, int* size, double* forceTimes,
                           double* forceValues);

/* Force point index (rounded to a whole number): its time (s) and voltage (V). -3 for a
 * channel without sequences. */
TAVRO_API int TAVRO_getForceValue(int channelId, double index, double* forceTime,
                                  double* forceValue);
TAVRO_API int Vk_getfoval(int channelId, double index, double* forceTime, double* forceValue);

/* The forced voltage (V) at time (s, cut to whole nanoseconds toward zero: add 0.5e-9 to a
 * time stamp of this library to read the voltage at the stamp itself). The channel ends at
 * its last force point's time cut the same way, to whole nanoseconds toward zero, so -1 may
 * refuse the last force point itself, even with the half nanosecond added (a channel whose
 * last point is at 3e-8 s ends at 29 ns). */
TAVRO_API int TAVRO_getInterpolatedForceValue(int channelId, double time, double* forceValue);
TAVRO_API int Vk_getidfoval(int channelId, double time, double* forceValue);

/* Number of values a run will measure, their time stamps (s) from offset on (in/out size), or
 * the time stamp of one value. */
TAVRO_API int TAVRO_getMeasureTimeSize(int channelId, int* size);
TAVRO_API int Vk_getmetimsz(int channelId, int* size);
TAVRO_API int TAVRO_getMeasureTimes(int channelId, int offset, int* size, double* measureTimes);
TAVRO_API int Vk_getmetims(int channelId, int offset, int* size, double* measureTimes);
TAVRO_API int TAVRO_getMeasureTime(int channelId, int index, double* measureTime);
TAVRO_API int Vk_getmetim(int channelId, int index, double* measureTime);

/* Number of measurement-event occurrences over all sequences and loops. */
TAVRO_API int TAVRO_getMeasureEventSize(int channelId, int* size);
TAVRO_API int Vk_getmeevtsz(int channelId, int* size);

/* The occurrences from offset on (in/out size): for each, its pattern and event names
 * (copied whole into the buffers that element k points to), cycle (earlier sequences with the
 * same pattern), loop, count (earlier events of that name), and the offset and number of its
 * values in the measured data. The call has no length for the name buffers: each must hold
 * the longest pattern or event name in use and its zero byte (the names are the caller's own,
 * so it knows the longest). The list variants (last group) need no such care. */
TAVRO_API int TAVRO_getMeasureEvents(int channelId, int offset, int* size, char** patternNames,
                                     char** eventNames, int* cycles, double* loops, int* counts,
                                     int* offsets, int* sizes);

/* Occurrence index, as one element of TAVRO_getMeasureEvents; the name buffers must hold the
 * longest pattern or event name in use and its zero byte, as there. */
TAVRO_API int TAVRO_getMeasureEvent(int channelId, int index, char* patternName, char* eventName,
                                    int* cycle, double* loop, int* count, int* offset, int* size);
TAVRO_API int Vk_getmeevt(int channelId, int index, char* patternName, char* eventName,
                          int* cycle, double* loop, int* count, int* offset, int* size);

/* The settings of occurrence index's event: time from the pattern's start (s), points,
 * interval (s), averaging time (s) and TAVRO_RAW_DATA_*. */
TAVRO_API int TAVRO_getMeasureEventAttribute(int channelId, int index, double* time,
                                             int* measurementPoints, double* measurementInterval,
                                             double* averagingTime, int* rawData);
TAVRO_API int Vk_getmeevtattr(int channelId, int index, double* time, int* measurementPoints,
                              double* measurementInterval, double* averagingTime, int* rawData);

/* ---- Sequences and run control ---- */

/* Appends a sequence of a pattern repeated loopCount times (rounded, at least 1) to a channel.
 * -9 for a channel the open session does not have, -10, -1. */
TAVRO_API int TAVRO_addSequence(int channelId, const char* patternName, double loopCount);
TAVRO_API int Vk_addsequence(int channelId, const char* patternName, double loopCount);

/* Appends size sequences, one per pattern name and loop count; those before a failing element
 * stay. Short form and SAFEARRAY form: last group. */
TAVRO_API int TAVRO_addSequences(int channelId, const char* const* patternNames,
                                 const double* loopCounts, int size);

/* Brings the waveforms in the instrument up to date: every channel, or one channel. Validates
 * and downloads changed waveforms (-7 for a channel outside the hardware limits); -3 without
 * a session. */
TAVRO_API int TAVRO_update(void);
TAVRO_API int Vk_update(void);
TAVRO_API int TAVRO_updateChannel(int channelId);
TAVRO_API int Vk_updatech(int channelId);

/* Downloads what changed and starts the run of every channel in the FastIV or PG mode. With
 * no such channel it returns 0 all the same, with the level-2 warning "At least, one channel
 * must be in the FastIV mode or PG mode.". -3 without a session. A channel in another mode
 * takes no part and never makes it fail. When it fails after the downloads, no channel counts
 * as started, as before a first run: the value queries return -15, the status is idle (out of
 * date should the instrument run after all), TAVRO_waitUntilCompleted returns -3, and no value
 * an earlier run left in the instrument is taken. */
TAVRO_API int TAVRO_execute(void);
TAVRO_API int Vk_execute(void);

/* Aborts the run: every channel, or one channel. -3 without a session. */
TAVRO_API int TAVRO_abort(void);
TAVRO_API int Vk_abort(void);
TAVRO_API int TAVRO_abortChannel(int channelId);
TAVRO_API int Vk_abortch(int channelId);

/* Run status (TAVRO_STATUS_*) with the elapsed and total run time (s), over all channels or
 * of one; also collects the measured values waiting in the instrument. */
TAVRO_API int TAVRO_getStatus(int* status, double* elapsedTime, double* totalTime);
TAVRO_API int Vk_getstatus(int* status, double* elapsedTime, double* totalTime);
TAVRO_API int TAVRO_getChannelStatus(int channelId, int* status, double* elapsedTime,
                                     double* totalTime);
TAVRO_API int Vk_getchstatus(int channelId, int* status, double* elapsedTime, double* totalTime);

/* Polls the status without pause until TAVRO_STATUS_COMPLETED. It has no time limit of its
 * own: a run that does not end keeps it waiting; only each exchange with the instrument is
 * bounded (TAVRO_setTimeout). -3 when the run is aborted, out of date or idle (no channel in
 * the FastIV or PG mode). */
TAVRO_API int TAVRO_waitUntilCompleted(void);
TAVRO_API int Vk_waituntilcd(void);

/* ---- Measured values and DC ---- */
/* -15 when the channel's waveform changed since its run, -14 when a value has not arrived
 * yet, -6 after a failed transfer of measured data, -1 for an offset, index or count out of
 * range, -9 for a channel the open session does not have, -7 for a count, index or offset
 * beyond 2147483647 as in the channel queries. Any failure of an exchange of measured data
 * (the instrument's error, an I/O failure, a timeout) ends the fetch for that run: the values
 * received before keep their places, every missing one is refused with -6, and the status and
 * the wait of the ended run answer -6 instead of completing. */

/* Values received so far and values the run delivers in all. */
TAVRO_API int TAVRO_getMeasureValueSize(int channelId, int* measuredSize, int* totalSize);
TAVRO_API int Vk_getmevalsz(int channelId, int* measuredSize, int* totalSize);

/* Measured values from offset on with their time stamps (s) (in/out size); the time stamps
 * are written even when the values are refused. */
TAVRO_API int TAVRO_getMeasureValues(int channelId, int offset, int* size, double* measureTimes,
                                     double* measureValues);
TAVRO_API int Vk_getmevals(int channelId, int offset, int* size, double* measureTimes,
                           double* measureValues);

/* Measured value index with its time stamp (s); the time stamp is written even when the value
 * is refused. */
TAVRO_API int TAVRO_getMeasureValue(int channelId, int index, double* measureTime,
                                    double* measureValue);
TAVRO_API int Vk_getmeval(int channelId, int index, double* measureTime, double* measureValue);

/* Measurement-event occurrences whose values have all arrived, and all occurrences. */
TAVRO_API int TAVRO_getCompletedMeasureEventSize(int channelId, int* measuredSize,
                                                 int* totalSize);
TAVRO_API int Vk_getcdmeevtsz(int channelId, int* measuredSize, int* totalSize);

/* Whether the occurrence named by pattern, event, cycle, loop (rounded) and count has all its
 * values (TAVRO_MEASURE_EVENT_*), with its index, first value and number of values. -11. */
TAVRO_API int TAVRO_isMeasureEventCompleted(int channelId, const char* patternName,
                                            const char* eventName, int cycle, double loop,
                                            int count, int* completed, int* index, int* offset,
                                            int* size);
TAVRO_API int Vk_ismeevtcd(int channelId, const char* patternName, const char* eventName,
                           int cycle, double loop, int count, int* completed, int* index,
                           int* offset, int* size);

/* Forces a DC voltage (V). -3 unless the channel is in TAVRO_OPERATION_MODE_DC. */
TAVRO_API int TAVRO_dcforceVoltage(int channelId, double voltage);
TAVRO_API int Vk_dcforcevol(int channelId, double voltage);

/* Measures once in the DC mode, or averaged over count (1 to 65535) measurements interval
 * (1 to 65535) apart, in the instrument's units. -3 unless in TAVRO_OPERATION_MODE_DC. */
TAVRO_API int TAVRO_dcmeasureValue(int channelId, double* value);
TAVRO_API int Vk_dcmeasureval(int channelId, double* value);
TAVRO_API int TAVRO_dcmeasureAveragedValue(int channelId, int count, int interval,
                                           double* value);
TAVRO_API int Vk_dcmeasureave(int channelId, int count, int interval, double* value);

/* ---- Files ---- */
/* The text files get ".csv" appended unless the name ends in it. -2 for an empty name, -7 for
 * a name ending in a path separator, a file that cannot be opened, and a write, flush or close
 * of an exported file that fails (a full disk). */

/* Writes the setup as text: every pattern with its vectors and events, and every channel's
 * sequences. The channel settings (operation mode, ranges, delays, measure enable,
 * trigger-out) are not written: a setup imported on a fresh mainframe needs them set again.
 * -7, before the file is opened, for a pattern or event name that would not be read back: one
 * holding ",", a carriage return, a line feed or Ctrl-Z, or one whose line would exceed 126
 * characters. A failure that the file meets before such a line (an event outside its pattern,
 * a channel that cannot be downloaded) is reported instead, with the lines before it written. */
TAVRO_API int TAVRO_exportAscii(const char* fileName);
TAVRO_API int Vk_exportascii(const char* fileName);

/* Replaces the setup with the one read from a file written by TAVRO_exportAscii. Only a
 * regular file is read: a folder or a device is refused with -7 "cannot be opened", leaving
 * the setup as it was. Otherwise it starts with what TAVRO_clear does: every pattern and
 * channel setup goes, both warning levels are reset to their defaults and the error and
 * warning queues are emptied. Rows that are refused are then recorded as errors and skipped;
 * a file whose layout cannot be read, or a read error, leaves the setup empty and returns
 * -7. */
TAVRO_API int TAVRO_importAscii(const char* fileName);
TAVRO_API int Vk_importascii(const char* fileName);

/* Writes every channel's expanded waveform and measurement points as text. A channel with
 * more than 500000 force points or more than 500000 measurement values is refused with -7
 * "There are too many data to output." (the channels before it are written). The file
 * "TAVRO_exportAscii2" in the library's fixed folder, C:\ on Windows (C:\TAVRO_exportAscii2)
 * and /tmp on Linux (/tmp/TAVRO_exportAscii2), replaces that limit when it exists: it holds
 * the limit as a whole number in decimal (white space and a sign may come first; a file
 * without a number leaves 500000). It is read only when it is a file and not a link (on
 * Linux also only when it is a regular file owned by the program's user). */
TAVRO_API int TAVRO_exportAscii2(const char* fileName);
TAVRO_API int Vk_exportascii2(const char* fileName);

/* Writes each channel's binary waveform image to fileName + "_" + channel id (name used as
 * given); -7 when a file cannot be opened or written. */
TAVRO_API int TAVRO_exportBinary(const char* fileName);
TAVRO_API int Vk_exportbinary(const char* fileName);

/* ---- List variants of addSequences and getMeasureEvents ---- */
/* The operation's checks, codes and outputs are those of TAVRO_addSequences and
 * TAVRO_getMeasureEvents. */

/* Pattern names as a one-dimensional SAFEARRAY of BSTR (lower bound 0). Errors are recorded
 * under the name TAVRO_addSequences. */
TAVRO_API int TAVRO_addSequences2(int channelId, SAFEARRAY** patternNames,
                                  const double* loopCounts, int size);

/* Names returned into SAFEARRAYs of BSTR: element k is replaced by a new BSTR of the k-th
 * name returned, whole, whatever the element held before (the replaced BSTR is freed). */
TAVRO_API int TAVRO_getMeasureEvents2(int channelId, int offset, int* size,
                                      SAFEARRAY** patternNames, SAFEARRAY** eventNames,
                                      int* cycles, double* loops, int* counts, int* offsets,
                                      int* sizes);

/* Names as fixed-width records of nameLength + 2 bytes: a 16-bit little-endian length, then
 * the zero-ended text. patternNames points at the first record's text, not at its length. */
TAVRO_API int Vk_addsequences(int channelId, char* patternNames, const double* loopCounts,
                              int size, int nameLength);

/* As Vk_addsequences; each returned name goes into its record cut to nameLength - 1
 * characters and zero-ended, and its length is written before it. */
TAVRO_API int Vk_getmeevts(int channelId, int offset, int* size, char* patternNames,
                           char* eventNames, int* cycles, double* loops, int* counts, int* offsets,
                           int* sizes, int nameLength);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* TAVRO_H_ */
