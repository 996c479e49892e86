#!/usr/bin/env bash
# Builds and tests everything, on a fresh Debian 12 machine as on a developer's:
#
#   bash scripts/test-all.sh [stage...]
#
# First installs whatever of the build and test packages is missing (as root, or through sudo;
# nothing is fetched when all are there), and generates the locale de_DE.UTF-8 when it is
# missing. Then, each in its own folder under build/:
#
#   native     build with -Werror, ctest (unit, api and C-header tests, the .so export check)
#   sanitize   build with AddressSanitizer and UndefinedBehaviorSanitizer, ctest
#   windows    MinGW cross-build, the DLL export check (stage "windows-exports"), then ctest
#              under Wine in a fresh, temporary prefix (stage "windows")
#   install    the native and the Windows build installed into fresh temporary prefixes, and
#              programs built and run against each prefix alone (scripts/check-install.sh;
#              summary lines "install" and "install-windows")
#   bench      every build/native/bin/*bench* program, briefly, to show that it runs
#   fuzz       clang build of the libFuzzer targets (the setup import over the seed corpus in
#              tests/fuzz/corpus, the channel queries over tests/fuzz/query_corpus), each run
#              for its share of a bounded time; a crash or sanitizer finding fails it
#
# Name stages to run only those (bench builds the native tree if "native" is not named, install
# the native and Windows trees).
# Every stage runs even after one fails; the summary gives one line per stage and ends with
# "N passed, N failed". The exit code is non-zero when a stage failed.
#
# Environment:
#   TAVRO_BUILD_ROOT     where the build folders go (default: build/ in the source tree)
#   TAVRO_JOBS           parallel build and test jobs (default: the number of processors)
#   TAVRO_TEST_TIMEOUT   seconds one test program may take (default 600)
#   TAVRO_FUZZ_SECONDS   how long the fuzz stage fuzzes, shared out among its targets (default 60)
#   TAVRO_SKIP_INSTALL   set to 1 to check for nothing and install nothing (nor generate the
#                        locale de_DE.UTF-8 that the tests of numbers in any locale use)
set -u
set -o pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${TAVRO_BUILD_ROOT:-$root/build}
jobs=${TAVRO_JOBS:-$(nproc 2>/dev/null || echo 4)}
test_timeout=${TAVRO_TEST_TIMEOUT:-600}
fuzz_seconds=${TAVRO_FUZZ_SECONDS:-60}
export TAVRO_WINE_TIMEOUT=$test_timeout

all_stages=(native sanitize windows install bench fuzz)
case "${1:-}" in
  -h | --help)
    # The comment block at the top of this file is the usage text.
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "${BASH_SOURCE[0]}"
    exit 0
    ;;
esac
if [ "$#" -gt 0 ]; then
  stages=("$@")
else
  stages=("${all_stages[@]}")
fi
for stage in "${stages[@]}"; do
  case " ${all_stages[*]} " in
    *" $stage "*) ;;
    *)
      echo "test-all: unknown stage '$stage' (stages: ${all_stages[*]}; --help tells more)" >&2
      exit 2
      ;;
  esac
done
selected() {
  case " ${stages[*]} " in *" $1 "*) return 0 ;; esac
  return 1
}

# ---- results ---------------------------------------------------------------------------------

summary=()
passed=0
failed=0
record() {  # record <stage> <passed|FAILED> <detail>
  summary+=("$(printf '%-16s %-7s %s' "$1" "$2" "$3")")
  if [ "$2" = passed ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
}
notes=()

banner() {
  printf '\n==== %s ====\n' "$*"
}

# ---- packages --------------------------------------------------------------------------------

packages=(cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix wine64 wine clang libclang-rt-14-dev locales)
commands=(cmake ninja g++ x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump
  wine wineboot wineserver timeout clang clang++)

# dpkg-query rather than the exit code of dpkg -s: a removed package whose configuration files
# remain still has a status entry.
package_installed() {
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" = installed ]
}

install_missing() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    notes+=("setup: not a Debian machine; installed nothing")
    return 0
  fi
  local missing=() p
  for p in "${packages[@]}"; do
    package_installed "$p" || missing+=("$p")
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    echo "All build and test packages are installed."
    return 0
  fi
  banner "installing ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      notes+=("setup: missing ${missing[*]}; run as root to install them")
      return 1
    fi
    sudo=(sudo)
  fi
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update; then
    echo "apt-get update failed; trying the install with the package lists at hand"
  fi
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y --no-install-recommends "${missing[@]}"; then
    notes+=("setup: apt-get install ${missing[*]} failed")
    return 1
  fi
}

# The tests of real numbers on the wire set LC_NUMERIC to a locale whose decimal point is a
# comma. Debian's package locales holds the sources, but only chosen locales are compiled, so
# de_DE.UTF-8 is compiled here where it is missing; without it those tests skip.
comma_locale_present() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'
}

generate_comma_locale() {
  comma_locale_present && return 0
  banner "generating the locale de_DE.UTF-8"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # localedef also fails for mere warnings about the sources: the result decides.
  "${sudo[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
  if ! comma_locale_present; then
    notes+=("setup: the locale de_DE.UTF-8 could not be generated, as root (its tests skip)")
    return 1
  fi
}

check_commands() {
  local c missing=()
  for c in "${commands[@]}"; do
    command -v "$c" >/dev/null 2>&1 || missing+=("$c")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    notes+=("setup: commands not found: ${missing[*]}")
  fi
}

# ---- building and testing --------------------------------------------------------------------

# build <folder> <cmake options...>: configure with Ninja and build (only $build_target when a
# caller sets it); the output is also kept in <folder>/build.log.
build_target=""
build() {
  local dir=$1
  shift
  mkdir -p "$dir" || return 1
  cmake -S "$root" -B "$dir" -G Ninja "$@" 2>&1 | tee "$dir/configure.log" || return 1
  local target=()
  # shellcheck disable=SC2206  # a list of target names
  [ -z "$build_target" ] || target=(--target $build_target)
  cmake --build "$dir" --parallel "$jobs" "${target[@]}" 2>&1 | tee "$dir/build.log" || return 1
}

# How many compiler warnings the last build printed, as a note for the summary ("" for none).
warnings_note() {
  local count
  count=$(grep -c 'warning:' "$1/build.log" 2>/dev/null)
  if [ -n "$count" ] && [ "$count" -gt 0 ]; then
    echo "; $count compiler warning lines in $1/build.log"
  fi
}

# run_ctest <folder>: every test of the build; ctest's closing line goes to ctest_line.
ctest_line=""
run_ctest() {
  local dir=$1 status
  ctest --test-dir "$dir" --output-on-failure --no-tests=error --parallel "$jobs" \
    --timeout "$test_timeout" 2>&1 | tee "$dir/ctest.log"
  status=$?
  ctest_line=$(awk '/tests passed, .* tests failed out of/ { line = $0 } END { print line }' \
    "$dir/ctest.log")
  [ -n "$ctest_line" ] || ctest_line="ctest exited with $status"
  return "$status"
}

# build_and_test <stage> <folder> <cmake options...>: records the stage; returns 0 when the
# build succeeded, whatever its tests did.
build_and_test() {
  local stage=$1 dir=$2
  shift 2
  banner "$stage: build"
  if ! build "$dir" "$@"; then
    record "$stage" FAILED "build failed (see $dir/build.log)"
    return 1
  fi
  banner "$stage: ctest"
  if run_ctest "$dir"; then
    record "$stage" passed "$ctest_line$(warnings_note "$dir")"
  else
    record "$stage" FAILED "$ctest_line$(warnings_note "$dir")"
  fi
  return 0
}

native_dir=$build_root/native
native_options=(-DTAVRO_WERROR=ON)
native_built=no

stage_native() {
  build_and_test native "$native_dir" "${native_options[@]}" && native_built=yes
}

stage_sanitize() {
  local dir=$build_root/sanitize
  # Any finding ends the test program with its report; the build already makes UBSan fatal.
  ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:abort_on_error=1} \
    build_and_test sanitize "$dir" -DTAVRO_SANITIZE=ON -DTAVRO_BUILD_BENCH=OFF
}

# in_wine_prefix <folder> <command...>: runs the command with WINEPREFIX naming a fresh prefix
# of its own, which is removed, and its wineserver stopped, however the run ends; the prefix's
# setup log goes to <folder>/wineboot.log. A subshell, so that its traps and the Wine
# environment stay inside.
in_wine_prefix() (
  dir=$1
  shift
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/tavro-wine.XXXXXX") || exit 1
  export WINEPREFIX=$prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  # shellcheck disable=SC2317  # run by the EXIT trap
  cleanup() {
    wineserver -k >/dev/null 2>&1
    timeout 30 wineserver -w >/dev/null 2>&1
    rm -rf "$prefix"
  }
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  echo "Wine prefix $prefix"
  if ! wineserver -p; then
    echo "wineserver did not start"
    exit 1
  fi
  if ! timeout 300 wineboot --init > "$dir/wineboot.log" 2>&1; then
    echo "wineboot --init failed (see $dir/wineboot.log)"
    exit 1
  fi
  # A crash prints its backtrace and ends the program instead of waiting in the crash dialog.
  if ! timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
      /t REG_DWORD /d 0 /f >> "$dir/wineboot.log" 2>&1; then
    echo "could not turn off Wine's crash dialog (see $dir/wineboot.log)"
    exit 1
  fi
  "$@"
)

# ctest of a build whose closing line is kept in <folder>/ctest_line.txt, for a caller that
# runs it in a subshell.
ctest_line_to_file() {
  local status
  run_ctest "$1"
  status=$?
  echo "$ctest_line" > "$1/ctest_line.txt"
  return "$status"
}

# Runs ctest of the Windows build under Wine in a prefix of its own.
wine_ctest() {
  in_wine_prefix "$1" ctest_line_to_file "$1"
}

windows_dir=$build_root/windows
windows_options=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
  -DTAVRO_BUILD_BENCH=OFF)

stage_windows() {
  local dir=$windows_dir
  banner "windows: build"
  if ! build "$dir" "${windows_options[@]}"; then
    record windows-exports FAILED "the Windows build failed (see $dir/build.log)"
    record windows FAILED "the Windows build failed (see $dir/build.log)"
    return 1
  fi

  banner "windows-exports: check of tavro.dll against the export table"
  local objdump verdict
  objdump=$(awk -F= '/^CMAKE_OBJDUMP:/ { print $2 }' "$dir/CMakeCache.txt")
  [ -n "$objdump" ] || objdump=x86_64-w64-mingw32-objdump
  CMAKE=cmake TAVRO_CHECK_DIR=$dir/export-check bash "$root/scripts/check-exports.sh" "$dir/bin/tavro.dll" "$objdump" \
    "$root/src/api/export_table.inc" 2>&1 | tee "$dir/export_check.log"
  local status=$?
  verdict=$(sed -n 's/^export check passed: //p' "$dir/export_check.log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    record windows-exports passed "$verdict"
  else
    record windows-exports FAILED "see $dir/export_check.log"
  fi

  banner "windows: ctest under Wine"
  rm -f "$dir/ctest_line.txt"
  local line
  if wine_ctest "$dir"; then
    line=$(cat "$dir/ctest_line.txt")
    record windows passed "$line$(warnings_note "$dir")"
  else
    line=$(cat "$dir/ctest_line.txt" 2>/dev/null)
    record windows FAILED "${line:-Wine did not start}$(warnings_note "$dir")"
  fi
}

stage_bench() {
  banner "bench: run each benchmark program briefly"
  if [ "$native_built" != yes ]; then
    if selected native; then
      record bench FAILED "the native build failed"
      return 1
    fi
    banner "bench: native build"
    if ! build "$native_dir" "${native_options[@]}"; then
      record bench FAILED "the native build failed (see $native_dir/build.log)"
      return 1
    fi
  fi
  # Benchmarks that open a session run on the simulated mainframe.
  if [ -f "$native_dir/lib/libtavrosim.so" ]; then
    export TAVRO_VISA_LIBRARY=$native_dir/lib/libtavrosim.so
  fi
  local program name log ran=0 broken=()
  mkdir -p "$native_dir/bench-logs" || return 1
  for program in "$native_dir"/bin/*bench*; do
    if [ ! -f "$program" ] || [ ! -x "$program" ]; then
      continue
    fi
    name=$(basename "$program")
    log=$native_dir/bench-logs/$name.log
    echo "-- $name"
    # Timings never fail the run; only a program that does not finish cleanly does.
    if timeout 300 "$program" --benchmark_min_time=0.01 > "$log" 2>&1; then
      tail -n 3 "$log"
    else
      cat "$log"
      broken+=("$name")
    fi
    ran=$((ran + 1))
  done
  if [ "$ran" -eq 0 ]; then
    record bench FAILED "no benchmark programs in $native_dir/bin"
  elif [ "${#broken[@]}" -gt 0 ]; then
    record bench FAILED "${#broken[@]} of $ran programs failed: ${broken[*]}"
  else
    record bench passed "$ran benchmark program(s) ran"
  fi
}

# Fuzzes each target for its share of fuzz_seconds (at least one second), one after the other.
# New inputs go to a corpus per target in the build folder (the seeds in the tree stay as they
# are); an input that crashed is left in <folder>/artifacts/<target> and belongs in the target's
# seed corpus as a regression case once the fault is mended.
fuzz_targets=("tavro_setup_fuzzer tests/fuzz/corpus" "tavro_query_fuzzer tests/fuzz/query_corpus")

# fuzz_one <folder> <seconds> <target> <seed corpus>: 0 when it ended without a finding; its
# closing "Done" line goes to fuzz_done.
fuzz_done=""
fuzz_one() {
  local dir=$1 seconds=$2 name=$3 seeds=$4
  local log=$dir/$name.log artifacts=$dir/artifacts/$name
  banner "fuzz: $name, $seconds s over $seeds"
  mkdir -p "$dir/corpus/$name" "$artifacts" || return 1
  rm -f "$artifacts"/*
  local status found
  timeout $((seconds + 300)) "$dir/bin/$name" -max_total_time="$seconds" -close_fd_mask=2 \
    -artifact_prefix="$artifacts/" "$dir/corpus/$name" "$root/$seeds" > "$log" 2>&1
  status=$?
  fuzz_done=$(awk '/^Done [0-9]+ runs/ { line = $0 } END { print line }' "$log")
  found=$(find "$artifacts" -type f | head -n 1)
  if [ "$status" -eq 0 ] && [ -z "$found" ]; then
    echo "$fuzz_done"
    return 0
  fi
  tail -n 60 "$log"
  fuzz_done="exit $status${found:+, input in $found} (see $log)"
  return 1
}

stage_fuzz() {
  local dir=$build_root/fuzz
  local build_target="" entry
  for entry in "${fuzz_targets[@]}"; do build_target+="${entry%% *} "; done
  banner "fuzz: build with clang"
  if ! build "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVRO_FUZZ=ON \
      -DTAVRO_BUILD_TESTS=OFF -DTAVRO_BUILD_BENCH=OFF; then
    record fuzz FAILED "build failed (see $dir/build.log)"
    return 1
  fi
  local share=$((fuzz_seconds / ${#fuzz_targets[@]}))
  [ "$share" -ge 1 ] || share=1
  local details=() failures=0
  for entry in "${fuzz_targets[@]}"; do
    local name=${entry%% *}
    if fuzz_one "$dir" "$share" "$name" "${entry#* }"; then
      details+=("${name}: ${fuzz_done:-fuzzer ended}")
    else
      details+=("${name} FAILED: $fuzz_done")
      failures=$((failures + 1))
    fi
  done
  local joined
  joined=$(printf '%s; ' "${details[@]}")
  if [ "$failures" -eq 0 ]; then
    record fuzz passed "${joined%; }"
  else
    record fuzz FAILED "${joined%; }"
  fi
}

# ---- the installed copy ----------------------------------------------------------------------

# The tests of the build trees cannot see what only an installed copy gets wrong (a run path, a
# package file, a header left out), so this stage installs each build into a fresh prefix and
# builds and runs programs against that prefix alone (scripts/check-install.sh). It reuses the
# native and Windows builds of their stages, and builds them when those did not run.
install_dir=$build_root/install
command -v pkg-config >/dev/null 2>&1 || packages+=(pkgconf)
command -v python3 >/dev/null 2>&1 || packages+=(python3)
commands+=(pkg-config python3)

# check_installed <record name> <native|windows> <build folder> [runner...]: the check of one
# installed build, run through the runner (nothing, or in_wine_prefix <folder>).
check_installed() {
  local name=$1 mode=$2 dir=$3 checks
  shift 3
  mkdir -p "$install_dir" || return 1
  "$@" bash "$root/scripts/check-install.sh" "$mode" "$dir" "$install_dir/$mode" 2>&1 |
    tee "$install_dir/$mode.log"
  local status=$?
  checks=$(awk '/^ok / { printf "%s%s", sep, $2; sep = ", " }' "$install_dir/$mode.log")
  if [ "$status" -eq 0 ]; then
    record "$name" passed "against a fresh prefix alone: $checks"
  else
    record "$name" FAILED "see $install_dir/$mode.log"
  fi
}

stage_install() {
  banner "install: native build"
  if ! build "$native_dir" "${native_options[@]}"; then
    record install FAILED "the native build failed (see $native_dir/build.log)"
  else
    banner "install: the installed native build"
    check_installed install native "$native_dir"
  fi
  banner "install: Windows build"
  if ! build "$windows_dir" "${windows_options[@]}"; then
    record install-windows FAILED "the Windows build failed (see $windows_dir/build.log)"
  else
    banner "install: the installed Windows build under Wine"
    check_installed install-windows windows "$windows_dir" in_wine_prefix "$install_dir"
  fi
}

# ---- main ------------------------------------------------------------------------------------

started=$(date +%s)
if [ "${TAVRO_SKIP_INSTALL:-0}" != 1 ]; then
  install_missing
  generate_comma_locale
fi
check_commands

selected native && stage_native
selected sanitize && stage_sanitize
selected windows && stage_windows
selected install && stage_install
selected bench && stage_bench
selected fuzz && stage_fuzz

banner "summary ($(( $(date +%s) - started )) s)"
for line in "${notes[@]+"${notes[@]}"}"; do
  echo "$line"
done
for line in "${summary[@]}"; do
  echo "$line"
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
