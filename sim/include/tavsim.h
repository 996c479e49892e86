/* Control interface of the simulated H9020M mainframe (libtavrosim.so / tavrosim.dll).
 *
 * The simulator is a VISA library: the TAVRO library loads it at run time and calls its eleven
 * VISA functions (declared in tavsim_visa.h). Tests link it directly and use the functions
 * below to configure the mainframe, inject faults and read back what the library did.
 *
 * Rules that hold for every function here:
 * - One thread. The simulator runs no threads of its own and evaluates its timers on each call.
 * - Functions returning int return 0 when done and -1 when refused (a null pointer, an unknown
 *   channel, an enumerator out of range); a refused call changes nothing.
 * - Texts are copied; the caller keeps ownership of everything it passes.
 * - Replies and error entries are used byte for byte as given: a reply that should end in a line
 *   feed must contain it.
 * - Everything set here lasts until tavsim_reset, except where a count of uses is given.
 * - "Command line" means one line the library sent, without its line feed. A commandPrefix
 *   matches a line that begins with it byte for byte; NULL or "" matches every line.
 *
 * Defaults after tavsim_reset:
 * - resources "GPIB0::17::INSTR" and "PnH9020M" (the alias) open the mainframe; any other name
 *   fails with VI_ERROR_RSRC_NFOUND, or VI_ERROR_INV_RSRC_NAME when it is empty or holds a
 *   single ':' that is not part of "::" (for example "TerraBench:");
 * - identity "Tolvexa Technologies,H9020M,0,1.00\n";
 * - modules "R4471T,1.00;R4471T,1.00;R4415A,1.00\n": TAVRO modules in slots 1 and 2 (channels
 *   101, 102, 201, 202) and another module in slot 3;
 * - self-test and self-calibration result 0; error queue empty; error-bit policy PER_ENTRY;
 * - every channel: operation mode 0, sp 0, measure mode 0, measure voltage range 1, measure
 *   current range 1, trigger-out 0,0, both delays 0, measure enabled 1, force voltage range 0,
 *   DC voltage and DC output 0, connected; no downloaded image, no run, value model VOLTAGE;
 * - time scale 1.0, or the value of the environment variable TAVSIM_TIME_SCALE when it holds a
 *   number of at least 0 (read when the simulator is first used and at every tavsim_reset);
 * - no faults, no busy time, empty trace, no open session.
 *
 * The mainframe's status byte: 0x10 = ready for the next exchange (set whenever the mainframe is
 * not busy and is not waiting for announced binary bytes); 0x20 = errors are queued, by the
 * error-bit policy. No other bit is used.
 *
 * Errors the mainframe raises itself are queued announced (with the error bit), as
 * "<code>,\"<text>; <command line>\"\n" with SCPI codes: -104 "Data type error",
 * -108 "Parameter not allowed", -109 "Missing parameter", -113 "Undefined header",
 * -222 "Data out of range", -241 "Hardware missing" (a channel of no TAVRO module), and
 * -300 "Device-specific error" (announced binary data that did not arrive in time, or a
 * waveform image out of its layout, below). "ERRX?" (and "ERRX? <channel>", which reads the
 * same queue) answers the oldest entry and removes it, or "+0,\"No error\"\n" when none is
 * queued.
 *
 * The bytes that "QJLV <channel>,<count>" announces are the channel's waveform image. The
 * mainframe decodes it and keeps it with its program only when it is whole and valid; otherwise
 * it queues one announced error and the channel keeps the image it had: -300 "Device-specific
 * error; waveform image: <what>" when the bytes are not in the image layout (a count that is not
 * the layout's size, a constant or zero field that is not, a sequence naming a pattern the
 * image lacks, a reserved segment flag 0x78), -222 "Data out of range; waveform image: <what>"
 * when a field breaks one of the module's limits (1..512 sequences, loop counts 1..2^40, 1..2048
 * segments counting one more per pattern, voltages from -10 V to 10 V, durations 10 ns to
 * (2^40 - 1) * 10 ns, and for measurement segments an interval of 10 ns to 2^27 * 10 ns and an
 * averaging time up to 2^21 * 10 ns and up to the interval).
 *
 * Replies the mainframe makes itself end in "\n". Numbers are written as the library reads them
 * back: integers in decimal, reals in the shortest text that reads back as the same double
 * ("1.25e-09"). "QJDV <channel>,<volts>" sets the channel's pending DC voltage; "QJUPD" and
 * "QJUPD <channel>" put the pending voltage on the output and leave programs and runs alone;
 * "QJMS?" answers the channel's DC output (the voltage of the last "QJUPD"). "QUIBSRV" is
 * accepted and changes nothing.
 *
 * Runs. "QJRP" starts a run on every channel that holds an image and is in operation mode 1 or
 * 2 with sp 0; a channel that runs already starts again from its start, and the others keep
 * what they had. The run plays the program decoded from the image at that moment with the
 * measure setting of that moment ("QJMDC <channel>,0": the run measures nothing); a later
 * "QJLV" or "QJMDC" counts from the next "QJRP". Each run has a clock: the wall-clock time since
 * its "QJRP" times the time scale (tavsim_setTimeScale), evaluated whenever a command asks. At
 * scale 0 every run is over as it starts. The run is going on until its clock reaches its end:
 * the sum over its sequences of loops times pattern length, and 50 ns between neighbouring
 * sequences, during which the output keeps the previous sequence's end voltage. "QJPP" and
 * "QJPP <channel>" stop the runs (the clock stands still); "QJRST" ends them and clears the
 * memory along with the images.
 *
 * Measured values. The run puts each measured value into the channel's memory when its clock
 * reaches the value's time stamp. The values, their order and their stamps follow the image's
 * measurement events: a segment flagged 0x01 (or a 0x02 segment after one that measures nothing)
 * and the 0x02 segments after it, with the averaging count c and interval I of its first
 * segment. With D the event's length and k counting its values from 0: c <= 1 gives one value
 * per point, P = (D - 10 ns) / I + 1 points stamped at the event's start + k I; c > 1 with flag
 * 0x04 one average per point, P = (D - 5c ns) / I + 1, stamped in the middle of each window
 * (start + k I + 2.5c ns); c > 1 without it (raw data) the c samples of each of those P points,
 * stamped start + (k / c) I + (k % c) 5 ns. Per loop the values come in the order of the events,
 * loop after loop and sequence after sequence. What a value holds is the channel's value model
 * (tavsim_setValueModel). "QJBC" and "QJBC <channel>" remove the values in memory (a running
 * channel goes on producing). "QJMB? <channel>,<count>" answers, in its binary reply, up to count
 * of the oldest values in memory and removes them: a 4-byte header with the number of values as
 * a big-endian 32-bit integer, then each value as a big-endian IEEE 754 single. Replies a test
 * queued with tavsim_queueMeasureReply come first.
 *
 * "QJST? <channel>" answers the channel's status word: bit value 1 while its run is going on,
 * bit value 2 while values remain in its memory (or a test's reply is queued for it). "QJST?"
 * answers the words of all channels ORed together.
 */
#ifndef TAVSIM_H
#define TAVSIM_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(TAVSIM_BUILDING)
#define TAVSIM_API __declspec(dllexport)
#else
#define TAVSIM_API __declspec(dllimport)
#endif
#else
#define TAVSIM_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A count of uses meaning "every use from now on". */
#define TAVSIM_ALWAYS (-1)
/* A number of status-byte reads meaning "the ready bit does not come back". */
#define TAVSIM_FOREVER (-1)

/* The VISA functions, for fault injection and in the trace. */
typedef enum TavsimFunction {
  TAVSIM_VI_OPEN_DEFAULT_RM,
  TAVSIM_VI_OPEN,
  TAVSIM_VI_CLOSE,
  TAVSIM_VI_SET_ATTRIBUTE,
  TAVSIM_VI_LOCK,
  TAVSIM_VI_UNLOCK,
  TAVSIM_VI_VPRINTF,
  TAVSIM_VI_VSCANF,
  TAVSIM_VI_WRITE,
  TAVSIM_VI_READ,
  TAVSIM_VI_READ_STB,
  TAVSIM_FUNCTION_COUNT
} TavsimFunction;

/* When the error bit 0x20 of the status byte is set. */
typedef enum TavsimErrorBitPolicy {
  TAVSIM_ERROR_BIT_PER_ENTRY,  /* some entry still queued was queued announced (default) */
  TAVSIM_ERROR_BIT_ANY_QUEUED, /* any entry is queued, announced or not */
  TAVSIM_ERROR_BIT_NEVER,      /* never */
  TAVSIM_ERROR_BIT_STUCK       /* always, even with an empty queue (a stale bit) */
} TavsimErrorBitPolicy;

/* Where a busy time starts (tavsim_setBusy). */
typedef enum TavsimBusyStart {
  TAVSIM_BUSY_NOW,           /* at once, one time; the commandPrefix is not used */
  TAVSIM_BUSY_AFTER_COMMAND, /* when a matching command line arrives, every time */
  TAVSIM_BUSY_AFTER_REPLY    /* when the reply to a matching command line has been read to its
                                end (by viVScanf or viRead), every time */
} TavsimBusyStart;

/* What the measured values of a channel hold, as the 32-bit floats that "QJMB?" carries. */
typedef enum TavsimValueModel {
  TAVSIM_VALUE_VOLTAGE, /* the voltage forced at the value's time stamp, in volts (default); see
                           tavsim_setValueModel */
  TAVSIM_VALUE_INDEX,   /* the value's index in the run's series, from 0 */
  TAVSIM_VALUE_TIME     /* the value's time stamp in seconds since the run's start */
} TavsimValueModel;

/* The per-channel state that the setting commands change. Integer settings are returned as
 * exact doubles. */
typedef enum TavsimSetting {
  TAVSIM_SETTING_OPERATION_MODE,        /* "QJOM", 0..2 */
  TAVSIM_SETTING_SP_MODE,               /* "QJSP", 0..1 */
  TAVSIM_SETTING_FORCE_VOLTAGE_RANGE,   /* "QJVR", 0..4 */
  TAVSIM_SETTING_MEASURE_MODE,          /* "QJRXI" field 1, 0..1 */
  TAVSIM_SETTING_MEASURE_VOLTAGE_RANGE, /* "QJRXI" field 2, 1..2 */
  TAVSIM_SETTING_MEASURE_CURRENT_RANGE, /* "QJRXI" field 3, 1..5 */
  TAVSIM_SETTING_FORCE_DELAY,           /* "QJWT ch,0,s", seconds */
  TAVSIM_SETTING_MEASURE_DELAY,         /* "QJWT ch,1,s", seconds */
  TAVSIM_SETTING_MEASURE_ENABLED,       /* "QJMDC", 0..1 */
  TAVSIM_SETTING_TRIGGER_OUT_MODE,      /* "QJTGP" field 1, 0..4 */
  TAVSIM_SETTING_TRIGGER_OUT_POLARITY,  /* "QJTGP" field 2, 0..1 */
  TAVSIM_SETTING_CONNECTED,             /* "QJCN" 1, "QJCL" 0 */
  TAVSIM_SETTING_DC_VOLTAGE,            /* "QJDV", volts, pending until "QJUPD" */
  TAVSIM_SETTING_DC_OUTPUT,             /* volts on the output: the DC voltage at "QJUPD" */
  TAVSIM_SETTING_COUNT
} TavsimSetting;

/* One VISA call as the simulator saw it. The pointers stay valid until tavsim_clearTrace or
 * tavsim_reset. An entry keeps at most the first 96 bytes of its text and of its reply
 * (textLength and replyLength count the bytes kept): every command and format the library
 * sends is kept whole, a longer text, a long reply and the bytes of viWrite and viRead are cut
 * to their beginning, and value still counts every byte viWrite or viRead transferred. */
typedef struct TavsimTraceEntry {
  TavsimFunction function;
  const char* functionName; /* the VISA name, e.g. "viVPrintf" */
  uint32_t session;         /* the session the call was made on (VI_NULL for viOpenDefaultRM) */
  /* What the library sent: viVPrintf the formatted text (the format itself when formatting
   * failed), viVScanf the format, viWrite the bytes, viOpen the resource name,
   * viSetAttribute the attribute's name ("VI_ATTR_TMO_VALUE", or its number in hexadecimal);
   * otherwise "". Always followed by a zero byte that textLength does not count. */
  const char* text;
  size_t textLength;
  /* What the library received: viVScanf the part of the reply it consumed, viRead the bytes;
   * otherwise "". Zero-terminated like text. */
  const char* reply;
  size_t replyLength;
  int32_t status; /* the ViStatus returned */
  /* Depth of the exclusive lock that the calling session holds after the call (0: none). */
  uint32_t lockDepth;
  /* viReadSTB: the status byte written; viWrite/viRead: bytes transferred; viOpen and
   * viOpenDefaultRM: the session opened (0 on failure); viSetAttribute: the value; viLock: the
   * lock timeout in ms; otherwise 0. */
  uint64_t value;
  /* How many identical calls in a row this entry stands for: a viReadSTB that repeats the one
   * before it (same session, status byte, status and lock depth, as in a busy-wait) is counted
   * here instead of adding an entry, so a long poll does not grow the trace. 1 otherwise. */
  uint64_t repeat;
} TavsimTraceEntry;
/* The trace holds at most 200000 entries; once it is full, further calls are not recorded
 * until tavsim_clearTrace or tavsim_reset. With the cut above, a full trace takes at most about
 * 64 MB, however long the run and its transfers. */

/* ---- Lifecycle ---------------------------------------------------------------------------- */

/* Everything back to the defaults above: configuration, mainframe state, error queue, faults,
 * trace. Sessions still open are forgotten (their handles become invalid; session numbers are
 * never reused). */
TAVSIM_API void tavsim_reset(void);

/* ---- Configuration ------------------------------------------------------------------------ */

/* The reply to "*IDN?". */
TAVSIM_API int tavsim_setIdentity(const char* reply);

/* The reply to "UNT?". It also decides which channels exist: entries end at ';' or "\n" and are
 * numbered from slot 1; an entry longer than 7 characters that begins with "R4471T," is a TAVRO
 * module whose channels are slot*100+1 and slot*100+2 (a last entry without separator counts as
 * well). Commands naming any other channel queue -241. */
TAVSIM_API int tavsim_setModules(const char* reply);

/* Adds the resource name, or changes it: openStatus 0 makes viOpen of the name open the
 * mainframe; a negative status makes viOpen of the name fail with it. Names compare without
 * regard to case. */
TAVSIM_API int tavsim_setResource(const char* name, int32_t openStatus);

/* The integer that "*TST?" / "*CAL?" answer. */
TAVSIM_API void tavsim_setSelfTestResult(int32_t result);
TAVSIM_API void tavsim_setSelfCalibrationResult(int32_t result);

/* ---- Error queue -------------------------------------------------------------------------- */

/* Queues the entry "<code>,\"<text>\"\n" (code with its sign, "+5" or "-113"); announce nonzero
 * makes it count for the error bit under the PER_ENTRY policy. The queue has no limit. */
TAVSIM_API int tavsim_queueError(int32_t code, const char* text, int announce);

/* Queues an entry whose "ERRX?" reply is exactly `reply` (any bytes: no line feed, empty,
 * "0,No error" ...). */
TAVSIM_API int tavsim_queueErrorReply(const char* reply, int announce);

/* Queues "<code>,\"<text>\"\n" as tavsim_queueError does, but only when the next command line
 * matching commandPrefix has arrived and been carried out; one time. */
TAVSIM_API int tavsim_armError(const char* commandPrefix, int32_t code, const char* text,
                               int announce);

/* Number of entries queued. */
TAVSIM_API int32_t tavsim_errorCount(void);

TAVSIM_API int tavsim_setErrorBitPolicy(TavsimErrorBitPolicy policy);

/* ---- Faults ------------------------------------------------------------------------------- */

/* Makes `function` fail with `status` (negative) after `skip` further calls of it have gone
 * through, for `times` calls (TAVSIM_ALWAYS: every later call). A failed call does nothing and
 * writes 0 to its count outputs, except viReadSTB, which still writes the current status byte
 * (so a failing read can carry the error bit). A new rule for a function replaces the old. */
TAVSIM_API int tavsim_failFunction(TavsimFunction function, int32_t status, int32_t skip,
                                   int32_t times);

/* Keeps the ready bit clear from `start` until the status byte has been read `polls` times
 * (TAVSIM_FOREVER: until tavsim_clearFaults) and `seconds` of wall-clock time have passed. Busy
 * times that overlap extend each other. seconds must not be negative. */
TAVSIM_API int tavsim_setBusy(TavsimBusyStart start, const char* commandPrefix, int32_t polls,
                              double seconds);

/* Replaces the reply to the next `times` command lines matching commandPrefix (TAVSIM_ALWAYS:
 * all) by `reply`; NULL removes the reply, so viVScanf and viRead find nothing to read. The
 * commands are still carried out. A command that has no reply of its own gets this one. */
TAVSIM_API int tavsim_replaceReply(const char* commandPrefix, const char* reply, int32_t times);

/* held nonzero: another VISA client holds the mainframe's exclusive lock. viLock then fails at
 * once with VI_ERROR_TMO, and viVPrintf, viVScanf, viWrite, viRead and viReadSTB fail with
 * VI_ERROR_RSRC_LOCKED. Refused while one of the simulator's sessions holds the lock. */
TAVSIM_API int tavsim_setForeignLock(int held);

/* Binary bytes announced by "QJLV" that have not all arrived after this many seconds are
 * dropped (the channel keeps the image it had); the mainframe queues an announced -300 error
 * and becomes ready again. Default 0.5; a negative value waits forever. */
TAVSIM_API void tavsim_setDownloadTimeout(double seconds);

/* Ends every fault, busy time, reply replacement, armed error, the foreign lock and every
 * measured-data fault below. The configuration, the error queue, the channels and the trace
 * stay. */
TAVSIM_API void tavsim_clearFaults(void);

/* ---- Measured-data faults (per channel; each refused for a channel of no TAVRO module) ----- */

/* The channel's next `times` "QJMB?" exchanges (TAVSIM_ALWAYS: all) fail: the mainframe queues
 * the announced error -300 "Device-specific error; measured data transfer failed; <command>"
 * and has no reply (viRead finds nothing); the memory keeps its values. */
TAVSIM_API int tavsim_failMeasureTransfer(int32_t channel, int32_t times);

/* The channel's next `times` measured-data replies from memory (TAVSIM_ALWAYS: all) carry `bits`
 * (0x40, 0x80 or 0xC0; anything else is refused) in the first header byte. A reply so marked
 * carries the values it would have carried, but they stay in memory: the next reply carries
 * them again. */
TAVSIM_API int tavsim_setMeasureHeaderBits(int32_t channel, int bits, int32_t times);

/* Every run of the channel produces `count` values more than its program implies (0: none),
 * all due at the run's end: their indexes continue the series, their time stamp is the run's
 * end and their voltage the one the run ends at. count must not be negative. */
TAVSIM_API int tavsim_setExtraMeasureValues(int32_t channel, int32_t count);

/* on nonzero: once the channel's run is no longer going on, bit value 2 of its status word stays
 * set although every value has been read ("QJMB?" delivers nothing more, "QJBC" does not clear
 * it). */
TAVSIM_API int tavsim_setLeftoverData(int32_t channel, int on);

/* on nonzero: the channel's run never ends by itself; bit value 1 of its status word stays set
 * after the run's end time (values still come due as before) until "QJPP" stops it. */
TAVSIM_API int tavsim_setEndlessRun(int32_t channel, int on);

/* ---- Binary replies ----------------------------------------------------------------------- */

/* Queues `count` bytes as the reply of the next "QJMB?" for the channel (FIFO per channel). While
 * replies are queued they answer "QJMB?" in place of the channel's memory, which stays as it is;
 * they are a test's, not the instrument's memory, so "QJBC" and "QJRST" leave them. */
TAVSIM_API int tavsim_queueMeasureReply(int32_t channel, const void* bytes, size_t count);

/* ---- Runs --------------------------------------------------------------------------------- */

/* The rate of every run's clock: run seconds per wall-clock second. 0 makes every run end at
 * once with all its values due. Refused for a negative scale or one that is not finite. A run
 * that is going on keeps the time its clock shows and goes on from there at the new rate. */
TAVSIM_API int tavsim_setTimeScale(double scale);

/* What the channel's measured values hold, from its next "QJMB?" reply on:
 * - VOLTAGE: the voltage the channel forces at the value's time stamp, from the image: each
 *   segment ramps linearly from the end voltage of the one before (the pattern's initial voltage
 *   for the first), and the voltage is rounded half away from zero to whole microvolts. A value
 *   stamped at the very start of a loop after the first gets the pattern's end voltage (the end
 *   of the loop before), as the library's interpolation of the channel does. Where the library
 *   cut a segment at an event boundary, its corner was rounded to whole microvolts, so a value
 *   may differ by a microvolt from the library's interpolation of the uncut vector.
 * - INDEX: the value's index in the run's series (exact up to 2^24).
 * - TIME: the stamp as the library computes it, the loop's start in seconds plus the value's
 *   offset in its pattern in seconds. */
TAVSIM_API int tavsim_setValueModel(int32_t channel, TavsimValueModel model);

/* ---- Inspection --------------------------------------------------------------------------- */

/* Open VISA sessions: resource-manager sessions and instrument sessions together. */
TAVSIM_API int32_t tavsim_openSessionCount(void);

/* Depth of the exclusive lock held by the simulator's sessions (0: unlocked). */
TAVSIM_API int32_t tavsim_lockDepth(void);

TAVSIM_API size_t tavsim_traceCount(void);
/* Copies entry `index` (0 = the first call) into *entry; -1 when index is out of range. */
TAVSIM_API int tavsim_traceEntry(size_t index, TavsimTraceEntry* entry);
TAVSIM_API void tavsim_clearTrace(void);

/* The image the channel last accepted from "QJLV", its bytes as they arrived: copies up to
 * `capacity` bytes into `buffer` (which may be NULL when capacity is 0) and returns the image's
 * full size, or -1 when the channel holds no image. "QJRST" removes the images. */
TAVSIM_API int64_t tavsim_getDownload(int32_t channel, void* buffer, size_t capacity);

/* Reads or presets one setting of a TAVRO channel. Presetting takes any value that the setting's
 * query can answer; it is how a test makes the mainframe answer a read-back the library would
 * never have set. The delays and the DC voltages take any finite value, the other settings
 * (answered as integers, a fraction cut toward zero) any value within the int32 range; NaN, an
 * infinity or a value beyond that range is refused (-1) and changes nothing. */
TAVSIM_API int tavsim_getChannelSetting(int32_t channel, TavsimSetting setting, double* value);
TAVSIM_API int tavsim_setChannelSetting(int32_t channel, TavsimSetting setting, double value);

#ifdef __cplusplus
}
#endif

#endif /* TAVSIM_H */
