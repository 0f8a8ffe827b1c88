#!/usr/bin/env bash
# The Windows pass: the Windows build (scripts/windows/build.sh) run under
# Wine, in a scratch prefix with its own X server, against the same peers as
# the Linux tests:
#   - the test programs that need no POSIX system;
#   - orvandel-cli.exe against the Linux orvandel-cli on a table of files;
#   - orvandel-cli.exe on a Wine COM port mapped to the scanner simulator;
#   - orvandel-cli.exe web-test against the local HTTPS test service;
#   - the window from the zip, then the installer, the installed program and
#     its uninstaller.
# Fails on any failure. Where Wine differs from Windows a case says so in one
# line ("wine: ...").
#
#   scripts/windows/test.sh [--no-build]
#
# Needs the Linux build (build/, for the simulator and the Linux CLI) and the
# cached Windows libraries; ORVANDEL_WINDOWS_SCREENSHOT=FILE.png also saves
# the window as Wine shows it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"
cd "$windows_root"
linux_build=${ORVANDEL_LINUX_BUILD:-$windows_root/build}

build=1
[[ ${1:-} == --no-build ]] && build=0
if [[ $build == 1 ]]; then
  "$here/build.sh"
fi
prefix=$(windows_cache_dir)
windows_cache_ready "$prefix" || { echo "windows test: no Windows libraries in $prefix (scripts/windows/build.sh makes them)" >&2; exit 1; }
for program in cli/orvandel-cli tools/orvandel-scanner-sim; do
  [[ -x $linux_build/$program ]] || { echo "windows test: $linux_build/$program is missing (build the Linux side first)" >&2; exit 1; }
done
version=$(sed -n 's/^project(Orvandel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

trap wine_env_cleanup EXIT
echo "== windows: Wine prefix and X server"
wine_env_start "$prefix"
echo "wine: $(wine --version), prefix $WINEPREFIX, display $DISPLAY"

failures=0
fail() {
  echo "$*: FAILED" >&2
  failures=$((failures + 1))
}

source "$here/test-units.sh"
source "$here/test-cli.sh"
source "$here/test-serial.sh"
source "$here/test-web.sh"
source "$here/test-window.sh"

echo "== windows: test programs"
windows_test_units || fail "windows test programs"
echo "== windows: orvandel-cli.exe against the Linux build"
windows_test_cli || fail "windows cli"
echo "== windows: serial line through a Wine COM port"
windows_test_serial || fail "windows serial"
echo "== windows: web service"
windows_test_web || fail "windows web"
echo "== windows: the window, the installer"
windows_test_window || fail "windows window"

if [[ $failures -gt 0 ]]; then
  echo "windows test: $failures part(s) failed" >&2
  exit 1
fi
echo "windows test: all parts passed"
