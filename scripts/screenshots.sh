#!/usr/bin/env bash
# Makes the pictures of the Linux window in docs/ (all but the Wine one)
# under Xvfb, with the screenshot program of tests/gui:
#   main-window.png             the window as it opens, 1920 x 1080 screen
#   main-window-1366x768.png    the same on a laptop screen: the groups scroll
#   scan-infos.png              connected to the scanner simulator
#   about-box.png, about-box-x2.png   the About box at scale 1 and 2
# Usage: scripts/screenshots.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target gui_screenshot orvandel orvandel-scanner-sim -j "$(nproc 2>/dev/null || echo 2)"
shot="$build/tests/gui/gui_screenshot"
exe="exe=$build/app/orvandel"

# screen WIDTHxHEIGHT, then the screenshot program's arguments
take() {
  local screen=$1
  shift
  xvfb-run -a -s "-screen 0 ${screen}x24" "$shot" "$@"
}

take 1920x1080 docs/main-window.png "$exe"
take 1366x768 docs/main-window-1366x768.png "$exe"
take 1920x1080 docs/about-box.png about "$exe"
QT_SCALE_FACTOR=2 take 3840x2160 docs/about-box-x2.png about "$exe"

# The simulator prints its device on its first line.
out=$(mktemp)
"$build/tools/orvandel-scanner-sim" >"$out" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; rm -f "$out"' EXIT
for _ in $(seq 50); do
  [[ -s "$out" ]] && break
  sleep 0.1
done
take 1920x1080 docs/scan-infos.png "$exe" "port=$(head -n 1 "$out")"
ls -l docs/*.png
