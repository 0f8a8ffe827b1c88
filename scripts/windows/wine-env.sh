# Sourced by the Windows test scripts: a scratch Wine prefix, a private X
# server, and helpers to run the Windows programs against Linux peers. Not a
# program of its own. Needs common.sh sourced first.
#
# After wine_env_start:
#   WINEPREFIX, DISPLAY  set and exported; the prefix is removed at exit
#   wine_run EXE ARGS... runs a Windows program with the cross-built
#                        libraries on its path; its status is the program's
#   wine_path UNIX-PATH  prints the path as a Windows program sees it (Z:\...)
#   wine_map_com N DEVICE  makes COMn the given pseudo-terminal
#   wine_note TEXT       says, in one line, where Wine differs from Windows

wine_scratch=
wine_xvfb_pid=

wine_env_cleanup() {
  if [[ -n ${WINEPREFIX:-} && -d ${WINEPREFIX:-} ]]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  [[ -n $wine_xvfb_pid ]] && kill "$wine_xvfb_pid" 2>/dev/null || true
  [[ -n $wine_scratch ]] && rm -rf "$wine_scratch"
  return 0
}

wine_env_start() {
  local prefix_dir=$1
  wine_scratch=$(mktemp -d /tmp/orvandel-wine.XXXXXX)
  export WINEPREFIX=$wine_scratch/prefix
  export WINEDEBUG=-all
  # No Mono or Gecko installers: nothing here needs them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  # Qt's and libcurl's DLLs, the MinGW runtime, found without copying.
  local gcc_runtime
  gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  export WINEPATH="$(wine_path_of "$prefix_dir/bin");$(wine_path_of "$gcc_runtime");$(wine_path_of /usr/x86_64-w64-mingw32/lib)"
  # Headless test programs and the plugins of the cross-built Qt.
  export QT_PLUGIN_PATH=$(wine_path_of "$prefix_dir/plugins")

  # A private X server for the window and for Wine's own desktop.
  local display_file=$wine_scratch/display
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  wine_xvfb_pid=$!
  local tries=0
  while [[ ! -s $display_file ]]; do
    ((++tries > 100)) && { echo "wine: Xvfb did not start" >&2; return 1; }
    sleep 0.1
  done
  export DISPLAY=":$(head -1 "$display_file")"

  wineboot -i >/dev/null 2>&1 || { echo "wine: wineboot failed" >&2; return 1; }
  wineserver -w
  wine_server_up
  # Xvfb runs no window manager, and Wine waits up to 2 s for one to
  # withdraw every window it hides: the windows are left unmanaged instead,
  # as they are with no window manager but Windows' own.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  wine_note "no window manager on the private X server: windows unmanaged (Wine waits 2 s for one at each hidden window otherwise)"
}

# The server and Wine's own services (services.exe, winedevice, ...) keep
# the standard streams of the program that started them: left to the first
# test program, they would hold its output files open and write into them,
# and a reader of its output through a pipe would wait for them. Started
# here on /dev/null, and kept between programs (wine_env_cleanup ends them;
# should it never run, they go 10 minutes after the last program).
wine_server_up() {
  wineserver -p600 </dev/null >/dev/null 2>&1 || true
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || { echo "wine: the server did not start" >&2; return 1; }
}

# Wine sees the Linux root as drive Z:.
wine_path_of() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}

wine_run() {
  wine "$@"
}

# The dosdevices link is what opening \\.\COMn follows, from the next open
# on: no restart of the server (which would also restart the services on the
# next test program's streams). The registry value keeps the mapping should
# the server start again, since the mount manager then rewrites the links
# from it.
wine_map_com() {
  local n=$1 device=$2
  wine reg add 'HKLM\Software\Wine\Ports' /v "COM$n" /t REG_SZ /d "$device" /f </dev/null >/dev/null 2>&1
  ln -sfn "$device" "$WINEPREFIX/dosdevices/com$n"
}

wine_note() {
  echo "wine: $*"
}
