#!/usr/bin/env bash
# Checks an installed copy of the library as a user meets it: installs a build into a fresh
# temporary prefix and builds and runs the measurement of tests/install against that prefix
# alone, on the simulated mainframe, with no LD_LIBRARY_PATH.
#
#   check-install.sh native <build folder> <work folder>
#       the README's pkg-config line, a plain -ltavro link, a CMake consumer with
#       find_package(tavro REQUIRED COMPONENTS tavrosim), the Python ctypes measurement of
#       tests/python, and the message of find_package for an unknown component
#   check-install.sh windows <build folder> <work folder>
#       the CMake consumer cross-built with MinGW against the Windows build installed stripped
#       (the DLLs as a program ships them), run under Wine (WINEPREFIX must name a prefix that
#       is ready) with tavro.dll and tavrosim.dll beside it
#
# The consumers are built in <work folder>, which is emptied first; the prefix is removed
# afterwards. Prints one line per check and "install check passed" at the end; the exit code is
# 0 when every check passed, 1 when one failed, 2 on a usage error.
set -u
set -o pipefail

usage() {
  echo "usage: check-install.sh native|windows <build folder> <work folder>" >&2
  exit 2
}
[ "$#" -eq 3 ] || usage
mode=$1
build=$2
work=$3
case "$mode" in native | windows) ;; *) usage ;; esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
consumer=$root/tests/install
run_timeout=${TAVRO_INSTALL_RUN_TIMEOUT:-120}

if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "check-install: $build is no build folder" >&2
  exit 2
fi
rm -rf "$work" && mkdir -p "$work" || exit 2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/tavro-prefix.XXXXXX") || exit 2
trap 'rm -rf "$prefix"' EXIT
# Nothing may find the library but through the prefix and the run paths it installed.
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CMAKE_PREFIX_PATH

failures=0
# step <name> <command...>: runs the command with its output in <work>/<name>.log.
step() {
  local name=$1
  shift
  if "$@" > "$work/$name.log" 2>&1; then
    echo "ok    $name"
  else
    echo "FAIL  $name (exit $?; $work/$name.log):"
    tail -n 30 "$work/$name.log" | sed 's/^/      /'
    failures=$((failures + 1))
  fi
}

install_options=()
[ "$mode" = native ] || install_options=(--strip)
echo "Installing $build into $prefix ${install_options[*]}"
if ! cmake --install "$build" --prefix "$prefix" "${install_options[@]}" \
    > "$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "install check failed: cmake --install failed"
  exit 1
fi
pc=$(find "$prefix" -name tavro.pc -print -quit)
if [ -z "$pc" ]; then
  echo "install check failed: no tavro.pc under $prefix"
  exit 1
fi
libdir=$(dirname "$(dirname "$pc")")

if [ "$mode" = native ]; then
  cc=${CC:-cc}
  export TAVRO_VISA_LIBRARY=$libdir/libtavrosim.so
  # build_and_run <name> <compile and link arguments...>
  build_and_run() {
    local name=$1
    shift
    "$cc" "$consumer/measurement.c" "$@" -o "$work/$name" &&
      timeout "$run_timeout" "$work/$name"
  }
  # The README's line.
  pkg_config_consumer() {
    local flags
    flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs tavro) || return 1
    # shellcheck disable=SC2086  # the flags are words
    build_and_run measurement-pkg-config $flags -Wl,-rpath,"$libdir"
  }
  step pkg-config pkg_config_consumer
  step plain-link build_and_run measurement-plain \
    -I"$prefix/include" -L"$libdir" -ltavro -Wl,-rpath,"$libdir"
  cmake_consumer() {
    cmake -S "$consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF &&
      cmake --build "$work/cmake" &&
      timeout "$run_timeout" "$work/cmake/install_measurement"
  }
  step cmake cmake_consumer
  if command -v python3 > /dev/null 2>&1; then
    step python timeout "$run_timeout" python3 "$root/tests/python/measurement_test.py" \
      "$libdir/libtavro.so.0"
  else
    echo "FAIL  python: python3 not found"
    failures=$((failures + 1))
  fi
  # find_package with a component the package does not have fails, and says which.
  unknown_component() {
    local dir=$work/unknown-component
    mkdir -p "$dir" &&
      printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(unknown NONE)' \
        'find_package(tavro REQUIRED COMPONENTS nosuchpart)' > "$dir/CMakeLists.txt" || return 1
    if cmake -S "$dir" -B "$dir/build" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF > "$dir/cmake.log" 2>&1; then
      cat "$dir/cmake.log"
      echo "find_package accepted the component nosuchpart"
      return 1
    fi
    cat "$dir/cmake.log"
    grep -q 'unknown component "nosuchpart"' "$dir/cmake.log"
  }
  step unknown-component unknown_component
else
  mingw_consumer() {
    cmake -S "$consumer" -B "$work/cmake" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_FIND_ROOT_PATH="$prefix" &&
      cmake --build "$work/cmake" &&
      cp "$prefix/bin/tavro.dll" "$prefix/bin/tavrosim.dll" "$work/cmake/" &&
      TAVRO_VISA_LIBRARY=tavrosim.dll TAVRO_WINE_TIMEOUT=$run_timeout \
        bash "$root/scripts/wine-run.sh" "$work/cmake/install_measurement.exe"
  }
  step mingw-wine mingw_consumer
fi

if [ "$failures" -gt 0 ]; then
  echo "install check failed: $failures check(s)"
  exit 1
fi
echo "install check passed"
