"""A short measurement through libtavro.so from Python, as users drive such libraries: ctypes,
no bindings. Runs a pulse on the simulated mainframe and checks that every measured value is
the voltage the library reports the channel forcing at that value's time stamp, and that the
error entry of a refused call can be read back (the README's "From Python" is taken from here).

    python3 measurement_test.py <path of libtavro.so>

TAVRO_VISA_LIBRARY must name the simulator. Exits non-zero on the first mismatch.
"""
import ctypes
import os
import sys
import textwrap

CHANNEL = 101
FASTIV = 2001
MEASURE_ENABLED = 7001
RAW_DATA_DISABLED = 12000


def readme_keeps_the_example():
    """The README's "From Python" shows next_error and check as this file has them."""
    here = os.path.dirname(os.path.abspath(__file__))
    with open(__file__, encoding="utf-8") as own:
        source = own.read()
    with open(os.path.join(here, "..", "..", "README.md"), encoding="utf-8") as readme:
        shown = readme.read()
    start = source.index("\n    def next_error():")
    end = source.index("\n    check(\"TAVRO_openSession\"")
    functions = textwrap.dedent(source[start:end]).strip()
    if functions not in shown:
        sys.exit("README.md's Python example no longer shows next_error and check as "
                 "tests/python/measurement_test.py has them")


def main(path):
    readme_keeps_the_example()
    lib = ctypes.CDLL(path)
    c_double_p = ctypes.POINTER(ctypes.c_double)
    lib.TAVRO_createPattern.argtypes = [ctypes.c_char_p, ctypes.c_double]
    lib.TAVRO_addVector.argtypes = [ctypes.c_char_p, ctypes.c_double, ctypes.c_double]
    lib.TAVRO_setMeasureEvent.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_double,
                                          ctypes.c_int, ctypes.c_double, ctypes.c_double,
                                          ctypes.c_int]
    lib.TAVRO_addSequence.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_double]
    lib.TAVRO_getMeasureValues.argtypes = [ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_int), c_double_p, c_double_p]
    lib.TAVRO_getInterpolatedForceValue.argtypes = [ctypes.c_int, ctypes.c_double, c_double_p]

    lib.TAVRO_getErrorSize.argtypes = [ctypes.POINTER(ctypes.c_int)]
    lib.TAVRO_getError.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]

    def next_error():
        """The oldest error entry not read yet, as text ("" when none is left)."""
        size = ctypes.c_int()
        for _ in range(3):
            # -6: the instrument announced an error while it was asked; its text is now
            # queued behind the entries already there, and asking again answers.
            code = lib.TAVRO_getErrorSize(ctypes.byref(size))
            if code == -6:
                continue
            if code != 0:
                raise RuntimeError(f"TAVRO_getErrorSize returned {code}")
            if size.value == 0:
                return ""
            text = ctypes.create_string_buffer(size.value + 1)
            code = lib.TAVRO_getError(text, ctypes.byref(size))
            if code == 0:
                return text.value.decode()
            if code != -6:
                raise RuntimeError(f"TAVRO_getError returned {code}")
        raise RuntimeError("the instrument announces a new error at every question")

    def check(name, *args):
        code = getattr(lib, name)(*args)
        if code != 0:
            raise RuntimeError(f"{name} returned {code}: {next_error()}")

    check("TAVRO_openSession", b"GPIB0::17::INSTR")
    check("TAVRO_setOperationMode", CHANNEL, FASTIV)
    check("TAVRO_setMeasureEnabled", CHANNEL, MEASURE_ENABLED)
    # 0 V, a ramp to 2 V over 1 us, 1 us at 2 V; ten samples over the ramp and the top.
    check("TAVRO_createPattern", b"ramp", 0.0)
    check("TAVRO_addVector", b"ramp", 1e-6, 2.0)
    check("TAVRO_addVector", b"ramp", 1e-6, 2.0)
    check("TAVRO_setMeasureEvent", b"ramp", b"m", 1e-7, 10, 1.5e-7, 0.0, RAW_DATA_DISABLED)
    check("TAVRO_addSequence", CHANNEL, b"ramp", 2.0)
    # A refused call: its code, and its entry in the error queue, read whole even while the
    # instrument announces an error of its own (the simulator's queue, through the simulator
    # library that TAVRO_VISA_LIBRARY names; the library under test has loaded the same one).
    code = lib.TAVRO_createPattern(b"ramp", 0.0)
    sim = ctypes.CDLL(os.environ["TAVRO_VISA_LIBRARY"])
    sim.tavsim_queueError.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_int]
    sim.tavsim_queueError(-222, b"Data out of range", 1)
    entry = next_error()
    if code != -12 or not entry.startswith("-12: Error in TAVRO_createPattern(\"ramp\""):
        sys.exit(f"a second pattern \"ramp\" gave {code} and the entry {entry!r}")
    entry = next_error()
    if not entry.startswith("-6: Error in TAVRO_getErrorSize(") or "Data out of range" not in entry:
        sys.exit(f"the instrument's error gave the entry {entry!r}")
    if next_error() != "":
        sys.exit("an error entry is left after the instrument's")
    check("TAVRO_execute")
    check("TAVRO_waitUntilCompleted")

    measured, total = ctypes.c_int(), ctypes.c_int()
    check("TAVRO_getMeasureValueSize", CHANNEL, ctypes.byref(measured), ctypes.byref(total))
    if total.value != 20:
        sys.exit(f"expected 20 values, the run reports {total.value}")
    size = ctypes.c_int(total.value)
    times = (ctypes.c_double * total.value)()
    values = (ctypes.c_double * total.value)()
    check("TAVRO_getMeasureValues", CHANNEL, 0, ctypes.byref(size), times, values)
    for i in range(size.value):
        forced = ctypes.c_double()
        check("TAVRO_getInterpolatedForceValue", CHANNEL, times[i], ctypes.byref(forced))
        # The values travel as 32-bit floats.
        if abs(values[i] - forced.value) > 1e-6 * max(1.0, abs(forced.value)):
            sys.exit(f"value {i} at {times[i]} s: measured {values[i]}, forced {forced.value}")
    check("TAVRO_closeSession")
    print(f"{size.value} values match the forced voltage at their time stamps")


if __name__ == "__main__":
    main(sys.argv[1])
