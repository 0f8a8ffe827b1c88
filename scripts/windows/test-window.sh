# Sourced by scripts/windows/test.sh: the window as a Windows user gets it.
# First from the zip, unpacked as it is and run without the build machine's
# library paths: its title, its start and closing log lines, its end within
# 1 s of a close request (the title bar's close button, through the X
# server). Then the installer run silently, the program started from its
# Start-menu shortcut keeping its files in %APPDATA%\Orvandel, and the
# uninstaller removing the program and leaving those files.

x11_window() {
  /usr/bin/python3 "$windows_root/scripts/windows/x11_window.py" "$@"
}

# The log of this month under FOLDER/Log, in UTF-8 (it is Windows-1252).
window_log_text() {
  local file
  file=$(find "$1/Log" -name '*.log' 2>/dev/null | head -1)
  [[ -n $file ]] && iconv -f WINDOWS-1252 -t UTF-8 "$file"
}

# Starts a command in the background, waits for the window, asks it to
# close, and checks the end. $1 = the folder whose Log the program writes;
# the rest is the command. Sets window_close_ms.
window_run_and_close() {
  local files=$1
  shift
  env -u WINEPATH -u QT_PLUGIN_PATH "$@" >"$wine_scratch/window.out" 2>&1 &
  local pid=$! line id title
  if ! line=$(x11_window wait "Orvandel - " 60); then
    kill $pid 2>/dev/null
    echo "windows window: no window appeared: $(tail -5 "$wine_scratch/window.out")" >&2
    return 1
  fi
  id=${line%% *}
  title=${line#* }
  echo "windows window: shown: $title"
  # Qt paints once the window is exposed; give the first paint its time.
  sleep 1
  if [[ -n ${ORVANDEL_WINDOWS_SCREENSHOT:-} && -z ${window_shot_taken:-} ]]; then
    x11_window shot "$ORVANDEL_WINDOWS_SCREENSHOT" "$id" && echo "windows window: screenshot $ORVANDEL_WINDOWS_SCREENSHOT"
    window_shot_taken=1
  fi
  # The start line holds the title as first set; the web service's state
  # is added to it later. The title bar shows runs of blanks as one.
  local first
  first=$(sed -E 's/^(.* Build du [0-9/]+( [0-9:]+)?).*/\1/' <<<"$title" | tr -s ' ')
  # Not piped into grep -q: its early exit would kill the writer, which
  # pipefail reports as no match.
  if ! grep -qF "Démarrage appli : $first" <<<"$(window_log_text "$files" | tr -s ' ')"; then
    echo "windows window: no start line in $files/Log" >&2
    kill $pid 2>/dev/null
    return 1
  fi
  local start end
  start=$(date +%s%N)
  x11_window close "$id"
  while kill -0 $pid 2>/dev/null; do
    end=$(date +%s%N)
    if (((end - start) / 1000000 > 10000)); then
      kill $pid
      echo "windows window: still running 10 s after the close request" >&2
      return 1
    fi
    sleep 0.01
  done
  end=$(date +%s%N)
  window_close_ms=$(((end - start) / 1000000))
  wait $pid 2>/dev/null || true
  if ! grep -qF "Fermeture appli : Orvandel - " <<<"$(window_log_text "$files")"; then
    echo "windows window: no closing line in $files/Log" >&2
    return 1
  fi
  return 0
}

windows_test_window() {
  local failed=0 zip=$windows_build/Orvandel-$version-win64.zip setup=$windows_build/Orvandel-$version-win64-setup.exe
  local unpacked=$wine_scratch/zip
  mkdir -p "$unpacked"
  unzip -q "$zip" -d "$unpacked"
  local folder=$unpacked/Orvandel-$version-win64
  if window_run_and_close "$folder" wine "$folder/orvandel.exe"; then
    if ((window_close_ms <= 1000)); then
      echo "windows window: zip: closed ${window_close_ms} ms after the close request: ok"
    else
      echo "windows window: zip: closed ${window_close_ms} ms after the close request (over 1 s): FAILED" >&2
      failed=1
    fi
  else
    echo "windows window: zip: FAILED" >&2
    failed=1
  fi

  # Installed per machine, silently.
  local installed="$WINEPREFIX/drive_c/Program Files/Orvandel"
  local setup_status=0
  timeout 300 wine "$setup" /S >"$wine_scratch/setup.out" 2>&1 || setup_status=$?
  if [[ ! -f $installed/orvandel.exe ]]; then
    echo "windows window: installer: FAILED (status $setup_status): nothing in $installed: $(tail -5 "$wine_scratch/setup.out")" >&2
    find "$WINEPREFIX/drive_c" -maxdepth 3 -iname '*orvandel*' >&2
    return 1
  fi
  echo "windows window: installer: $(find "$installed" -type f | wc -l) files in C:\\Program Files\\Orvandel: ok"
  local shortcut
  shortcut=$(find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" -name 'Orvandel.lnk' | head -1)
  if [[ -z $shortcut ]]; then
    echo "windows window: installer: no Start-menu shortcut \"Orvandel\": FAILED" >&2
    return 1
  fi
  local appdata
  appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
  appdata=$(winepath -u "$appdata" 2>/dev/null)/Orvandel
  if window_run_and_close "$appdata" wine start /wait /unix "$shortcut"; then
    echo "windows window: installed program from its shortcut: files in %APPDATA%\\Orvandel: ok"
  else
    echo "windows window: installed program: FAILED" >&2
    failed=1
  fi
  if [[ -e $installed/Log || -e $installed/config.txt ]]; then
    echo "windows window: installed program wrote into Program Files: FAILED" >&2
    failed=1
  fi

  # The uninstaller hands over to a copy of itself and returns at once.
  timeout 120 wine "$installed/Uninstall.exe" /S >/dev/null 2>&1 || true
  local tries=0
  # Its files go one after the other: wait for the last, not the first.
  while [[ -n $(find "$installed" -type f 2>/dev/null) ]] && ((++tries < 600)); do sleep 0.1; done
  if [[ -e $installed/orvandel.exe || -n $(find "$installed" -type f 2>/dev/null) ]]; then
    echo "windows window: uninstaller: program files left: FAILED" >&2
    find "$installed" -type f 2>/dev/null | head -5 >&2
    failed=1
  elif [[ -z $(find "$appdata/Log" -name '*.log' 2>/dev/null) ]]; then
    echo "windows window: uninstaller: removed the user's files: FAILED" >&2
    failed=1
  else
    echo "windows window: uninstaller: program removed, user's files kept: ok"
  fi
  return $failed
}
