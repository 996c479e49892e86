/* A first measurement with the TAVRO library.
 *
 * Opens a session on the mainframe (the simulated one when TAVRO_VISA_LIBRARY names
 * libtavrosim), puts channel 101 in the FastIV mode, plays a voltage pulse three times with a
 * measurement event on each pulse, waits for the run to end, and prints every measured value
 * with its time stamp beside the voltage the channel forces at that time. It also draws the
 * forced waveform with the measured values on it into demo.svg.
 *
 *   tavro_demo [resource-name] [svg-file]      (defaults: GPIB0::17::INSTR demo.svg)
 */
#include <stdio.h>
#include <stdlib.h>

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

#define CHECK(call)                   \
  do {                                \
    int code_ = (call);               \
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

/* The forced waveform as a polyline, the measured values as dots; time across, volts up. */
static void writeSvg(const char* name, const double* times, const double* values, int count) {
  static double pointTimes[MAX_POINTS];
  static double pointVolts[MAX_POINTS];
  const double width = 900, height = 300, margin = 40;
  double total = 0.0, points = 0.0;
  int n = MAX_POINTS, i;
  FILE* svg;
  CHECK(TAVRO_getForceValueSize(CHANNEL, &points));
  if (points < n) n = (int)points;
  CHECK(TAVRO_getForceValues(CHANNEL, 0.0, &n, pointTimes, pointVolts));
  total = pointTimes[n - 1];
  svg = fopen(name, "w");
  if (!svg) {
    fprintf(stderr, "cannot write %s\n", name);
    return;
  }
#define X(t) (margin + (t) / total * (width - 2 * margin))
#define Y(v) (height - margin - ((v) + 0.25) / 1.5 * (height - 2 * margin))
  fprintf(svg,
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\">\n"
          "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
          "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#999\"/>\n"
          "<text x=\"%.1f\" y=\"%.1f\" font-family=\"sans-serif\" font-size=\"12\">"
          "channel %d: forced voltage (line) and measured values (dots), 0 to %.2f us</text>\n",
          width, height, margin, Y(0.0), width - margin, Y(0.0), margin, margin / 2, CHANNEL,
          total * 1e6);
  fputs("<polyline fill=\"none\" stroke=\"#1f77b4\" stroke-width=\"2\" points=\"", svg);
  for (i = 0; i < n; ++i) fprintf(svg, "%.1f,%.1f ", X(pointTimes[i]), Y(pointVolts[i]));
  fputs("\"/>\n", svg);
  for (i = 0; i < count; ++i) {
    fprintf(svg, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#d62728\"/>\n", X(times[i]),
            Y(values[i]));
  }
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
