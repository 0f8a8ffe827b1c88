#!/usr/bin/env bash
# Builds the Debian package from a built build folder, unpacks it into a
# scratch root, and checks it as an installed program: the programs, the
# desktop entry, the icon and the declared dependencies are there; the
# window started from the entry's Exec line under Xvfb closes on SIGTERM
# as Quit does, and both it and orvandel-cli keep their log in the per-user
# data folder, none in the program's folder.
#
#   scripts/package-test.sh [BUILD-FOLDER]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build}" && pwd)

fail() {
  echo "package-test: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# --- the package -------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$scratch/package" >"$scratch/cpack.txt" 2>&1) || {
  cat "$scratch/cpack.txt" >&2
  fail "cpack failed"
}
debs=("$scratch"/package/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb"
deb=${debs[0]}
echo "package-test: $(basename "$deb"), $(($(stat -c %s "$deb") / 1024)) KiB"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libqt6core6 libcurl qt6-qpa-plugins; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

install=$scratch/root
dpkg-deb -x "$deb" "$install"
entry=$install/usr/share/applications/orvandel.desktop
for file in usr/bin/orvandel usr/bin/orvandel-cli usr/bin/orvandel-scanner-sim \
  usr/share/applications/orvandel.desktop usr/share/icons/hicolor/scalable/apps/orvandel.svg; do
  [[ -f $install/$file ]] || fail "missing from the package: /$file"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry does not validate"
fi
grep -qx 'Categories=Utility;' "$entry" || fail "the desktop entry's Categories is not Utility"
grep -qx 'Icon=orvandel' "$entry" || fail "the desktop entry names another icon"

# --- the installed programs, as a user starts them --------------------------
home=$scratch/home
mkdir -p "$home" "$scratch/data" "$scratch/runtime"
chmod 700 "$scratch/runtime"
# The connection test of the window is sent to a closed local port, so
# nothing leaves the machine.
run_env=(env -i PATH="$install/usr/bin:/usr/bin:/bin" HOME="$home" XDG_DATA_HOME="$scratch/data"
  XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8
  ORVANDEL_ENDPOINT="https://127.0.0.1:9/apps3/")
userdir=$scratch/data/Orvandel

# The Exec line, its field codes (%f, %U...) dropped.
exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n 1)
read -r -a command <<<"$exec_line"
words=()
for word in "${command[@]}"; do
  [[ $word == %? ]] || words+=("$word")
done
[[ -x $install/usr/bin/${words[0]} ]] || fail "Exec names ${words[0]}, which the package does not install"

log_lines() { find "$userdir/Log" -name '*.log' -exec cat {} + 2>/dev/null || true; }

if command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a -s "-screen 0 1280x1024x24")
else
  display=(env QT_QPA_PLATFORM=offscreen)
fi
"${run_env[@]}" "${display[@]}" "${words[@]}" >"$scratch/window.txt" 2>&1 &
pid=$!
# The window writes its start line as it builds itself; SIGTERM taken during
# start-up closes it as soon as it stands, after that at once.
for _ in $(seq 1 300); do
  log_lines | grep -aq 'marrage appli : Orvandel' && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
log_lines | grep -aq 'marrage appli : Orvandel' || {
  cat "$scratch/window.txt" >&2
  fail "the installed window wrote no start line in $userdir/Log"
}
sleep 1
# xvfb-run runs the window as its child (env, without it, becomes the
# window): the signal goes to the window itself.
if [[ ${display[0]} == xvfb-run ]]; then
  window=$(pgrep -P "$pid" -x "${words[0]}" || true)
else
  window=$pid
fi
[[ -n $window ]] || fail "the window is not running"
kill -TERM "$window"
for _ in $(seq 1 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the window did not close within 20 s of SIGTERM"
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || {
  cat "$scratch/window.txt" >&2
  fail "the window ended with status $status"
}
log_lines | grep -aq 'Fermeture appli : Orvandel' || fail "no closing line in the per-user log"
logs=$(cd "$userdir" && find Log -name '*.log')
[[ $logs =~ ^Log/([0-9]{4})/([0-9]{4})_[^/]+\.log$ && ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" ]] ||
  fail "unexpected log files: $logs"

# orvandel-cli takes the same folder.
"${run_env[@]}" orvandel-cli --log ports >/dev/null || fail "the installed orvandel-cli failed"
log_lines | grep -aq 'Fin de recherche des Ports COM disponibles' || fail "orvandel-cli's log is not in the per-user folder"

# Nothing was written beside the programs.
extra=$(find "$install/usr/bin" -mindepth 1 ! -name orvandel ! -name orvandel-cli ! -name orvandel-scanner-sim)
[[ -z $extra ]] || fail "files written into the program's folder: $extra"
echo "package-test: ok"
