#!/usr/bin/env bash
# Builds the web client's thread tests with ThreadSanitizer and runs them:
# the connection-test thread racing logins and log writes of the main
# thread, and stops cutting requests from another thread. Any report fails
# the run. Kept out of scripts/test.sh for its build time; run it by hand or
# from a nightly job:
#   scripts/tsan.sh [BUILD_DIR]        (default build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${1:-build-tsan}

scripts/install-deps.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
flags="-fsanitize=thread -fno-omit-frame-pointer -g -O1"
echo "== $dir: configure and build (ThreadSanitizer)"
cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_GUI=OFF \
  "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
tests=(web_race connexion_thread web_service)
# All three classes are in the web folder's test program.
cmake --build "$root/$dir" -j "$(nproc 2>/dev/null || echo 2)" --target tst_web

echo "== $dir: tests"
# The first report ends the test binary with a failure.
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=4:suppressions=$root/scripts/tsan.supp"
regex="^($(IFS='|'; echo "${tests[*]}"))\$"
(cd "$root/$dir" && ctest --output-on-failure -R "$regex" --timeout 600)
