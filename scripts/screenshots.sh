#!/usr/bin/env bash
# Makes the pictures of the Linux window in docs/ (all but the Wine one)
# under Xvfb, with the screenshot program of tests/gui:
#   main-window.png             the window as it opens, 1920 x 1080 screen
#   main-window-1366x768.png    the same on a laptop screen: the groups scroll
#   scan-infos.png              connected to the scanner simulator
#   staging.png                 "Préparation en série" after a run on three
#                               simulators, the third one faulty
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

# Each simulator prints its device on its first line.
sims=()
outs=()
trap 'kill "${sims[@]}" 2>/dev/null || true; rm -f "${outs[@]}"' EXIT
# start_sim ARGS...: a simulator in the background; its device in $device.
start_sim() {
  local out
  out=$(mktemp)
  outs+=("$out")
  "$build/tools/orvandel-scanner-sim" "$@" >"$out" &
  sims+=($!)
  for _ in $(seq 50); do
    [[ -s "$out" ]] && break
    sleep 0.1
  done
  device=$(head -n 1 "$out")
}
start_sim
take 1920x1080 docs/scan-infos.png "$exe" "port=$device"

ports=()
start_sim --baud 115200 --serial-sequence A8400-0101,A8400-0102
ports+=("$device")
start_sim --baud 115200 --serial-sequence A8400-0201,A8400-0202
ports+=("$device")
start_sim --baud 115200 --serial-sequence A8400-0301,A8400-0302 --fault alter-config
ports+=("$device")
take 1920x1080 docs/staging.png "$exe" "staging=$(IFS=,; echo "${ports[*]}")"
ls -l docs/*.png
