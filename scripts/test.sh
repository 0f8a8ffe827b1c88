#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build (build/) with g++, then a build with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/), which also holds the libFuzzer
# targets of fuzz/: its test run gives each a few seconds on its seeds
# (scripts/fuzz.sh runs them for longer). Both builds treat warnings as
# errors. The normal pass also checks the sources' layout
# (scripts/check-format.sh), compiles the Windows-only sources with a cross
# compiler (scripts/check-win32.sh),
# builds, installs and starts the Debian package (scripts/package-test.sh),
# reads the window as a screen reader does (scripts/atspi-check.sh),
# and, where the cross-built Windows libraries are cached, builds the
# Windows program and runs its tests under Wine (scripts/windows/test.sh;
# ORVANDEL_SKIP_WINDOWS=1 leaves that out).
#
#   scripts/test.sh [--quick] [-- CTEST-ARGUMENTS...]
#
# --quick, or ORVANDEL_SKIP_SANITIZERS=1, skips the sanitizer pass for a
# quick local run; CI (.ci/run) always runs both. Arguments after -- go to
# ctest in each pass, for example: scripts/test.sh --quick -- -R scanner
# ccache is used when it is installed (CCACHE_DISABLE=1 turns it off).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: scripts/test.sh [--quick] [-- CTEST-ARGUMENTS...]" >&2
  exit 2
}

sanitizers=1
[[ "${ORVANDEL_SKIP_SANITIZERS:-}" == 1 ]] && sanitizers=0
ctest_arguments=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --quick) sanitizers=0 ;;
    --) shift; ctest_arguments=("$@"); break ;;
    -h|--help) usage ;;
    *) echo "test.sh: unknown argument: $1" >&2; usage ;;
  esac
  shift
done

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

# The launcher is passed every time, so a build folder configured with
# ccache keeps working once ccache is gone.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The tests' precompiled header: let ccache cache its users too. Clones
  # and worktrees share hits.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
else
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
fi

build_tree() {
  local dir=$1; shift
  echo "== $dir: configure and build"
  # Warnings are errors here, so that none slips in unseen.
  local targets=()
  if [[ ${*: -3:1} == --target ]]; then
    targets=("${@: -3}")
    set -- "${@:1:$#-3}"
  fi
  cmake -S "$root" -B "$root/$dir" -G Ninja "${launcher[@]}" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs" "${targets[@]}"
}
run_tests() {
  local dir=$1
  echo "== $dir: tests"
  # Inside a private D-Bus session with an unlocked, throw-away keyring.
  # Twice as many tests as processors: most of a test's time is spent
  # waiting on a simulator, the test service or a time-out, so one test per
  # processor leaves them idle (on 2 cores: 75 s -> 44 s for the normal pass,
  # 123 s -> 84 s for the sanitizer pass).
  (cd "$root/$dir" && "$root/scripts/with-keyring.sh" ctest --output-on-failure -j "$((jobs * 2))" --timeout 300 \
    "${ctest_arguments[@]}")
}

# The passes run side by side: a test run mostly waits (on the simulator,
# the test service, real time-outs) and a compile of the other pass fills
# the processors meanwhile. Each part writes its own log, printed whole when
# it ends; the first failure is reported once every part has ended.
logs=$root/build-logs
rm -rf "$logs"
mkdir -p "$logs"
declare -A part_pid part_start
# Each part in a process group of its own, so that a stop (Ctrl+C, a failure
# of this script) ends it with everything it started.
set -m
stop_parts() {
  local name
  for name in "${!part_pid[@]}"; do
    kill -TERM -- "-${part_pid[$name]}" 2>/dev/null || true
  done
}
trap stop_parts EXIT
trap 'exit 130' INT TERM
start_part() {
  local name=$1; shift
  part_start[$name]=$SECONDS
  echo "== $name: started"
  (
    trap 'echo $((SECONDS - part_start[$name])) >"$logs/$name.seconds"' EXIT
    "$@"
  ) >"$logs/$name.log" 2>&1 &
  part_pid[$name]=$!
}
failed_parts=()
finish_part() {
  local name=$1 status=0
  wait "${part_pid[$name]}" || status=$?
  unset "part_pid[$name]"
  echo "== $name: log"
  cat "$logs/$name.log"
  if [[ $status -eq 0 ]]; then
    echo "== $name: passed in $(cat "$logs/$name.seconds") s"
  else
    echo "== $name: FAILED (status $status) after $(cat "$logs/$name.seconds" 2>/dev/null || echo ?) s"
    failed_parts+=("$name")
  fi
}

echo "== layout of the sources (clang-format)"
scripts/check-format.sh

start_part windows-sources scripts/check-win32.sh

clang=$(command -v clang++-14 || command -v clang++ || true)
if [[ $sanitizers == 1 ]]; then
  [[ -n $clang ]] || { echo "test.sh: clang++ not found (scripts/install-deps.sh installs clang-14)" >&2; exit 1; }
  # The headless part alone (CLI, simulator, libraries, their tests) must
  # still configure without Qt Widgets; building it too would cost a third
  # build.
  start_part gui-off cmake -S "$root" -B "$root/build-nogui" -G Ninja "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_GUI=OFF
  # A tree configured earlier with another compiler starts afresh: CMake
  # would otherwise drop the options below while it resets its cache.
  if [[ -f build-asan/CMakeCache.txt ]] && ! grep -qxF "CMAKE_CXX_COMPILER:FILEPATH=$clang" build-asan/CMakeCache.txt \
    && ! grep -qxF "CMAKE_CXX_COMPILER:STRING=$clang" build-asan/CMakeCache.txt; then
    rm -rf build-asan
  fi
  sanitizer_pass() {
    # Any sanitizer report aborts the test that triggered it, so ctest fails.
    export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # Rows that wait real time-outs or a slow line ran in the normal pass;
    # here they run with short waits (tests/common/real_time.h).
    export ORVANDEL_TESTS_REAL_TIME=0
    # Line tables are all a sanitizer report needs, at a fraction of the
    # cost of full debug information. clang, so that the fuzz targets build
    # in the same tree (the project's code carries their coverage hooks)
    # instead of a third build of everything.
    # At a lower priority than the Windows build and the normal build's
    # programs (see below).
    renice -n 5 -p "$BASHPID" >/dev/null
    build_tree build-asan -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
      -DORVANDEL_SANITIZE=ON -DORVANDEL_FUZZ=ON
    run_tests build-asan
  }
  start_part sanitizers sanitizer_pass
fi

normal_pass() {
  # The two programs the Windows pass talks to come first, the rest at a
  # lower priority (below).
  # Optimised as released, with line tables only: a backtrace needs no more,
  # and full debug information only lengthens the compile.
  build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    --target orvandel-cli orvandel-scanner-sim
  touch "$logs/normal-built"
  renice -n 5 -p "$BASHPID" >/dev/null
  cmake --build "$root/build" -j "$jobs"
  run_tests build
  # The installed program; a run that picks its tests leaves it out.
  if [[ ${#ctest_arguments[@]} -eq 0 ]]; then
    echo "== build: Debian package"
    scripts/package-test.sh build
    echo "== build: the window as a screen reader reads it (AT-SPI)"
    scripts/atspi-check.sh build >build/atspi-check.log 2>&1 || { cat build/atspi-check.log; return 1; }
  else
    echo "== Debian package and AT-SPI check skipped (tests picked by ctest arguments)"
  fi
}

# The Windows program under Wine, against the simulator of this build, once
# the cross-built Windows libraries are cached on this machine (their first
# build takes most of an hour, so it is never started from here). It needs
# the simulator and the CLI of the normal build, so it starts once they are
# built.
windows=0
if [[ ${ORVANDEL_SKIP_WINDOWS:-} == 1 ]]; then
  echo "== Windows pass skipped (ORVANDEL_SKIP_WINDOWS=1)"
elif [[ ${#ctest_arguments[@]} -gt 0 ]]; then
  echo "== Windows pass skipped (tests picked by ctest arguments)"
elif windows_cache=$(bash scripts/windows/build-deps.sh --where) && [[ -f $windows_cache/.orvandel-complete ]]; then
  windows=1
else
  echo "== Windows pass skipped: no cross-built Windows libraries in ${windows_cache:-the cache}; scripts/windows/build.sh builds them once (about 45 minutes on 2 cores)"
fi
windows_pass() {
  # Its build first, ahead of the others: its run under Wine is the longest
  # part, and mostly waits while the other passes compile. It needs the
  # simulator and the CLI of the normal build.
  scripts/windows/build.sh
  until [[ -f $logs/normal-built ]]; do
    kill -0 "${part_pid[normal]}" 2>/dev/null || { echo "windows: the normal build failed" >&2; return 1; }
    sleep 1
  done
  scripts/windows/test.sh --no-build
}

start_part normal normal_pass
if [[ $windows == 1 ]]; then
  start_part windows windows_pass
fi

finish_part windows-sources
finish_part normal
if [[ $windows == 1 ]]; then
  finish_part windows
fi
if [[ $sanitizers == 1 ]]; then
  finish_part gui-off
  finish_part sanitizers
else
  echo "== sanitizer pass skipped"
fi

if [[ ${#failed_parts[@]} -gt 0 ]]; then
  echo "test.sh: failed: ${failed_parts[*]} (logs in $logs)" >&2
  exit 1
fi
echo "test.sh: all parts passed"
