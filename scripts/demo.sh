#!/usr/bin/env bash
# Installs what the demo needs on a Debian machine (as root, or through sudo; nothing when all
# is there), builds the library, the simulated mainframe and the demo in build/demo, and runs
# the demo on the simulator. Its table goes to the terminal, its picture to build/demo/demo.svg.
#
#   bash scripts/demo.sh [resource-name]
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TAVRO_BUILD_ROOT:-$root/build}/demo

need=()
if command -v dpkg-query >/dev/null 2>&1; then
  for p in cmake ninja-build g++; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || need+=("$p")
  done
fi
if [ "${#need[@]}" -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update || true
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${need[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DTAVRO_BUILD_TESTS=OFF -DTAVRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tavro_demo tavrosim
cd "$build"
TAVRO_VISA_LIBRARY="$build/lib/libtavrosim.so" "$build/bin/tavro_demo" "${1:-GPIB0::17::INSTR}" \
  "$build/demo.svg"
