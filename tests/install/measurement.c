/* A short measurement on the simulated mainframe, built against an installed copy of the
 * library as a user's program would be: a ramp measured at ten points per loop, twice, each
 * measured value compared with the voltage the library says the channel forces at its time
 * stamp. Prints one line and exits 0 when every value matches.
 *
 *   install_measurement          TAVRO_VISA_LIBRARY names the simulator
 *
 * Built with TAVRO_WITH_SIMULATOR (the CMake consumer links tavro::tavrosim), it also asks the
 * simulator it links whether the library opened its session there: a program that links the
 * simulator and has the library load a second copy of it would see its own copy untouched. */
#include <stdio.h>
#include <stdlib.h>

#include "tavro.h"
#ifdef TAVRO_WITH_SIMULATOR
#include "tavsim.h"
#endif

#define CHANNEL 101
#define VALUES 20

static double magnitude(double x) { return x < 0.0 ? -x : x; }

static void check(const char* what, int code) {
  if (code != TAVRO_OK) {
    /* The library has printed its error entry to the standard error stream already. */
    fprintf(stderr, "%s returned %d\n", what, code);
    exit(1);
  }
}

int main(void) {
  double times[VALUES], values[VALUES], forced;
  int measured = 0, total = 0, size = VALUES, i;

  check("TAVRO_openSession", TAVRO_openSession("GPIB0::17::INSTR"));
#ifdef TAVRO_WITH_SIMULATOR
  if (tavsim_openSessionCount() == 0) {
    fprintf(stderr, "the session is not open in the simulator this program links\n");
    return 1;
  }
#endif
  check("TAVRO_setOperationMode", TAVRO_setOperationMode(CHANNEL, TAVRO_OPERATION_MODE_FASTIV));
  check("TAVRO_setMeasureEnabled", TAVRO_setMeasureEnabled(CHANNEL, TAVRO_MEASURE_ENABLED));
  /* 0 V, a ramp to 2 V over 1 us, 1 us at 2 V; ten samples over the ramp and the top. */
  check("TAVRO_createPattern", TAVRO_createPattern("ramp", 0.0));
  check("TAVRO_addVector", TAVRO_addVector("ramp", 1e-6, 2.0));
  check("TAVRO_addVector", TAVRO_addVector("ramp", 1e-6, 2.0));
  check("TAVRO_setMeasureEvent",
        TAVRO_setMeasureEvent("ramp", "m", 1e-7, 10, 1.5e-7, 0.0, TAVRO_RAW_DATA_DISABLED));
  check("TAVRO_addSequence", TAVRO_addSequence(CHANNEL, "ramp", 2.0));
  check("TAVRO_execute", TAVRO_execute());
  check("TAVRO_waitUntilCompleted", TAVRO_waitUntilCompleted());

  check("TAVRO_getMeasureValueSize", TAVRO_getMeasureValueSize(CHANNEL, &measured, &total));
  if (total != VALUES) {
    fprintf(stderr, "expected %d values, the run reports %d\n", VALUES, total);
    return 1;
  }
  check("TAVRO_getMeasureValues", TAVRO_getMeasureValues(CHANNEL, 0, &size, times, values));
  for (i = 0; i < size; ++i) {
    /* Times are cut to whole nanoseconds: half a nanosecond more asks at the stamp itself. */
    check("TAVRO_getInterpolatedForceValue",
          TAVRO_getInterpolatedForceValue(CHANNEL, times[i] + 0.5e-9, &forced));
    /* The values travel as 32-bit floats. */
    if (magnitude(values[i] - forced) >
        1e-6 * (magnitude(forced) > 1.0 ? magnitude(forced) : 1.0)) {
      fprintf(stderr, "value %d at %.9f s: measured %.9f V, forced %.9f V\n", i, times[i],
              values[i], forced);
      return 1;
    }
  }
  check("TAVRO_closeSession", TAVRO_closeSession());
  printf("%d values match the forced voltage at their time stamps\n", size);
  return 0;
}
