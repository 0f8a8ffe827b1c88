#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal
# build, then a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

suite() {
  local dir=$1; shift
  echo "== $dir: configure and build"
  cmake -S "$root" -B "$root/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
  echo "== $dir: tests"
  # Inside a private D-Bus session with an unlocked, throw-away keyring.
  (cd "$root/$dir" && "$root/scripts/with-keyring.sh" ctest --output-on-failure -j "$jobs" --timeout 300)
}

suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Any sanitizer report aborts the test that triggered it, so ctest fails.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
suite build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANDEL_SANITIZE=ON
