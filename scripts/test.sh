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

suite() {
  local dir=$1; shift
  echo "== $dir: configure and build"
  # Warnings are errors here, so that none slips in unseen.
  cmake -S "$root" -B "$root/$dir" -G Ninja "${launcher[@]}" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
  echo "== $dir: tests"
  # Inside a private D-Bus session with an unlocked, throw-away keyring.
  (cd "$root/$dir" && "$root/scripts/with-keyring.sh" ctest --output-on-failure -j "$jobs" --timeout 300 \
    "${ctest_arguments[@]}")
}

echo "== layout of the sources (clang-format)"
scripts/check-format.sh

echo "== Windows-only sources"
scripts/check-win32.sh

suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The installed program; a run that picks its tests leaves it out.
if [[ ${#ctest_arguments[@]} -eq 0 ]]; then
  echo "== build: Debian package"
  scripts/package-test.sh build
  echo "== build: the window as a screen reader reads it (AT-SPI)"
  scripts/atspi-check.sh build >build/atspi-check.log 2>&1 || { cat build/atspi-check.log; exit 1; }
else
  echo "== Debian package and AT-SPI check skipped (tests picked by ctest arguments)"
fi

# The Windows program under Wine, against the simulator of this build, once
# the cross-built Windows libraries are cached on this machine (their first
# build takes most of an hour, so it is never started from here).
if [[ ${ORVANDEL_SKIP_WINDOWS:-} == 1 ]]; then
  echo "== Windows pass skipped (ORVANDEL_SKIP_WINDOWS=1)"
elif [[ ${#ctest_arguments[@]} -gt 0 ]]; then
  echo "== Windows pass skipped (tests picked by ctest arguments)"
elif windows_cache=$(bash scripts/windows/build-deps.sh --where) && [[ -f $windows_cache/.orvandel-complete ]]; then
  echo "== Windows pass (Wine)"
  scripts/windows/test.sh
else
  echo "== Windows pass skipped: no cross-built Windows libraries in ${windows_cache:-the cache}; scripts/windows/build.sh builds them once (about 45 minutes on 2 cores)"
fi

if [[ $sanitizers == 0 ]]; then
  echo "== sanitizer pass skipped"
  exit 0
fi

# The headless part alone (CLI, simulator, libraries, their tests) must still
# configure without Qt Widgets; building it too would cost a third build.
echo "== build-nogui: configure"
cmake -S "$root" -B "$root/build-nogui" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANDEL_GUI=OFF >/dev/null

# Any sanitizer report aborts the test that triggered it, so ctest fails.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Line tables are all a sanitizer report needs, at a fraction of the cost of
# full debug information. clang, so that the fuzz targets build in the same
# tree (the project's code carries their coverage hooks) instead of a third
# build of everything.
clang=$(command -v clang++-14 || command -v clang++ || true)
[[ -n $clang ]] || { echo "test.sh: clang++ not found (scripts/install-deps.sh installs clang-14)" >&2; exit 1; }
# A tree configured earlier with another compiler starts afresh: CMake
# would otherwise drop the options below while it resets its cache.
if [[ -f build-asan/CMakeCache.txt ]] && ! grep -qxF "CMAKE_CXX_COMPILER:FILEPATH=$clang" build-asan/CMakeCache.txt \
  && ! grep -qxF "CMAKE_CXX_COMPILER:STRING=$clang" build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
suite build-asan -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DORVANDEL_SANITIZE=ON -DORVANDEL_FUZZ=ON
