#!/usr/bin/env bash
# Installs what is missing, builds the program alone (not the tests and
# benchmarks), and starts Orvandel. Arguments are passed on (mode words:
# log, mini, preprod, debug).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# A window needs a display; say so before spending minutes on a build.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "run.sh: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset): run it in a desktop session, or as: xvfb-run -a scripts/run.sh" >&2
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target orvandel -j "$(nproc 2>/dev/null || echo 2)"
exec build/app/orvandel "$@"
