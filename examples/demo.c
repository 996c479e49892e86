/* A first measurement with the TAVRO library.
 *
 * Opens a session on the mainframe (the simulated one when TAVRO_VISA_LIBRARY names
 * libtavrosim), puts channel 101 in the FastIV mode, plays a voltage pulse three times with a
 * measurement event on each pulse, waits for the run to end, and prints every measured value
 * with its time stamp beside the voltage the channel forces at that time. It also draws the
 * forced waveform with the measured values on it into demo.svg, on a time axis in microseconds
 * and a voltage axis in volts, with a legend.
 *
 *   tavro_demo [resource-name] [svg-file]      (defaults: GPIB0::17::INSTR demo.svg)
 *   tavro_demo --help                          (or -h) prints the usage line
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tavro.h"

#define CHANNEL 101
#define LOOPS 3
#define MAX_POINTS 256
#define MAX_VALUES 1024

/* The library has written its error entry to the standard error stream already. */
static void fail(const char* what, int code) {
  fprintf(stderr, "%s failed with %d\n", what, code);
  TAVRO_closeSession();
  exit(1);
}

#define CHECK(call)                            \
  do {                                         \
    int code_ = (call);                        \
    if (code_ != TAVRO_OK) fail(#call, code_); \
  } while (0)

/* A 0 V to 1 V pulse: 1 us low, 500 ns rise, 1.5 us high, 500 ns fall, 1 us low. The
 * measurement event takes 16 samples, one every 200 ns, over the rise, the top and the fall. */
static void buildPulse(void) {
  static const double deltaTimes[] = {1e-6, 5e-7, 1.5e-6, 5e-7, 1e-6};
  static const double voltages[] = {0.0, 1.0, 1.0, 0.0, 0.0};
  CHECK(TAVRO_createPattern("pulse", 0.0));
  CHECK(TAVRO_addVectors("pulse", deltaTimes, voltages, 5));
  CHECK(TAVRO_setMeasureEvent("pulse", "pulse", 0.6e-6, 16, 200e-9, 0.0, TAVRO_RAW_DATA_DISABLED));
}

static double forcedAt(double seconds) {
  double volts = 0.0;
  CHECK(TAVRO_getInterpolatedForceValue(CHANNEL, seconds, &volts));
  return volts;
}

/* A tick step of 1, 2 or 5 times a power of ten that cuts span into at most about eight pieces. */
static double tickStep(double span) {
  double step = 1.0;
  while (step > span / 8.0) step /= 10.0;
  while (step * 10.0 <= span / 8.0) step *= 10.0;
  if (step * 2.0 >= span / 8.0) return step * 2.0;
  if (step * 5.0 >= span / 8.0) return step * 5.0;
  return step * 10.0;
}

/* How many steps the largest multiple of step at or below value is from 0. */
static long stepsBelow(double value, double step) {
  long k = (long)(value / step);
  return k * step > value ? k - 1 : k;
}

/* The forced waveform as a polyline and the measured values as dots, on a time axis in
 * microseconds and a voltage axis in volts, with a legend. */
static void writeSvg(const char* name, const double* times, const double* values, int count) {
  static double pointTimes[MAX_POINTS];
  static double pointVolts[MAX_POINTS];
  const double width = 900, height = 380;
  const double left = 70, right = 880, top = 60, bottom = 320; /* the plot area */
  double total, points = 0.0, low = 0.0, high = 0.0, timeStep, voltStep, tick;
  long firstVolt, lastVolt, k;
  int n = MAX_POINTS, i;
  FILE* svg;
  CHECK(TAVRO_getForceValueSize(CHANNEL, &points));
  if (points < n) n = (int)points;
  CHECK(TAVRO_getForceValues(CHANNEL, 0.0, &n, pointTimes, pointVolts));
  total = pointTimes[n - 1];
  for (i = 0; i < n; ++i) {
    if (pointVolts[i] < low) low = pointVolts[i];
    if (pointVolts[i] > high) high = pointVolts[i];
  }
  for (i = 0; i < count; ++i) {
    if (values[i] < low) low = values[i];
    if (values[i] > high) high = values[i];
  }
  if (high - low < 1e-3) high = low + 1.0;
  /* Ticks at whole multiples of the step, one step of room below and above the curves. */
  voltStep = tickStep(high - low);
  firstVolt = stepsBelow(low, voltStep) - 1;
  lastVolt = stepsBelow(high, voltStep) + 1;
  low = firstVolt * voltStep;
  high = lastVolt * voltStep;
  timeStep = tickStep(total * 1e6) / 1e6;
  svg = fopen(name, "w");
  if (!svg) {
    fprintf(stderr, "cannot write %s\n", name);
    return;
  }
#define X(t) (left + (t) / total * (right - left))
#define Y(v) (bottom - ((v)-low) / (high - low) * (bottom - top))
  fprintf(svg,
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
          "font-family=\"sans-serif\" font-size=\"12\">\n"
          "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
          "<text x=\"%.1f\" y=\"24\" font-size=\"14\">Channel %d: pattern \"pulse\" played %d "
          "times</text>\n",
          width, height, left, CHANNEL, LOOPS);
  /* Grid lines, ticks and their labels: time across, voltage up. */
  for (k = 0; (tick = k * timeStep) <= total * (1.0 + 1e-9); ++k) {
    fprintf(svg,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e5e5e5\"/>\n"
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n"
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%g</text>\n",
            X(tick), top, X(tick), bottom, X(tick), bottom, X(tick), bottom + 5, X(tick),
            bottom + 18, tick * 1e6);
  }
  for (k = firstVolt; k <= lastVolt; ++k) {
    tick = k * voltStep;
    fprintf(svg,
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e5e5e5\"/>\n"
            "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n"
            "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%g</text>\n",
            left, Y(tick), right, Y(tick), left - 5, Y(tick), left, Y(tick), left - 8, Y(tick) + 4,
            tick);
  }
  fprintf(svg,
          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n"
          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"black\"/>\n"
          "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">time [&#181;s]</text>\n"
          "<text x=\"20\" y=\"%.1f\" text-anchor=\"middle\" transform=\"rotate(-90 20 %.1f)\">"
          "voltage [V]</text>\n",
          left, bottom, right, bottom, left, top, left, bottom, (left + right) / 2, bottom + 40,
          (top + bottom) / 2, (top + bottom) / 2);
  fputs("<polyline fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2\" points=\"", svg);
  for (i = 0; i < n; ++i) fprintf(svg, "%.1f,%.1f ", X(pointTimes[i]), Y(pointVolts[i]));
  fputs("\"/>\n", svg);
  for (i = 0; i < count; ++i) {
    fprintf(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#d62728\"/>\n", X(times[i]),
            Y(values[i]));
  }
  /* The legend, above the plot on the right. */
  fprintf(svg,
          "<line x1=\"%.1f\" y1=\"40\" x2=\"%.1f\" y2=\"40\" stroke=\"#1f77b4\" "
          "stroke-width=\"2\"/>\n"
          "<text x=\"%.1f\" y=\"44\">forced waveform</text>\n"
          "<circle cx=\"%.1f\" cy=\"40\" r=\"3\" fill=\"#d62728\"/>\n"
          "<text x=\"%.1f\" y=\"44\">measured values</text>\n",
          right - 300, right - 275, right - 268, right - 130, right - 120);
  fputs("</svg>\n", svg);
  fclose(svg);
#undef X
#undef Y
}

int main(int argc, char** argv) {
  const char* address = argc > 1 ? argv[1] : "GPIB0::17::INSTR";
  const char* svgName = argc > 2 ? argv[2] : "demo.svg";
  static double times[MAX_VALUES];
  static double values[MAX_VALUES];
  int measured = 0, total = 0, size, i;

  if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    printf(
        "usage: %s [resource-name] [svg-file]    (defaults: GPIB0::17::INSTR demo.svg)\n"
        "Set TAVRO_VISA_LIBRARY to libtavrosim.so (tavrosim.dll) to run on the simulated "
        "mainframe.\n",
        argv[0]);
    return 0;
  }
  CHECK(TAVRO_openSession(address));
  CHECK(TAVRO_setOperationMode(CHANNEL, TAVRO_OPERATION_MODE_FASTIV));
  CHECK(TAVRO_setMeasureEnabled(CHANNEL, TAVRO_MEASURE_ENABLED));
  buildPulse();
  CHECK(TAVRO_addSequence(CHANNEL, "pulse", LOOPS));

  CHECK(TAVRO_execute());
  CHECK(TAVRO_waitUntilCompleted());
  CHECK(TAVRO_getMeasureValueSize(CHANNEL, &measured, &total));
  size = total < MAX_VALUES ? total : MAX_VALUES;
  CHECK(TAVRO_getMeasureValues(CHANNEL, 0, &size, times, values));

  printf("Channel %d, pattern \"pulse\" played %d times: %d measured values\n\n", CHANNEL, LOOPS,
         size);
  printf("%5s  %12s  %12s  %12s\n", "index", "time [us]", "measured [V]", "forced [V]");
  for (i = 0; i < size; ++i) {
    printf("%5d  %12.4f  %12.6f  %12.6f\n", i, times[i] * 1e6, values[i], forcedAt(times[i]));
  }
  writeSvg(svgName, times, values, size);
  printf("\nThe waveform and the measured values are drawn in %s.\n", svgName);
  CHECK(TAVRO_closeSession());
  return 0;
}
