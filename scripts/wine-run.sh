#!/usr/bin/env bash
# Runs one Windows program under Wine, headless and bounded in time: the emulator that the
# MinGW toolchain file gives ctest. The program's exit code comes back as Wine reports it
# (a failing gtest 1, abort() 3, an access violation 5); 124 means the time limit struck.
#
# Environment:
#   WINEPREFIX           the prefix to run in (scripts/test-all.sh makes a fresh one)
#   TAVRO_WINE_TIMEOUT   seconds before the program is stopped (default 600)
#   WINEDEBUG, WINEDLLOVERRIDES  kept when set; the defaults silence Wine and keep the
#                        crash debugger from waiting for a window that nobody sees
set -u
if [ "$#" -lt 1 ]; then
  echo "usage: wine-run.sh <program.exe> [arguments...]" >&2
  exit 2
fi
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winedbg.exe=d}"
exec timeout --kill-after=10 "${TAVRO_WINE_TIMEOUT:-600}" wine "$@"
