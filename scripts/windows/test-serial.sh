# Sourced by the Windows test pass (after common.sh and wine-env.sh, once
# wine_env_start has run). Not a program of its own.
#
# windows_test_serial: orvandel-cli.exe under Wine talks to the Linux
# scanner simulator through COM7, which Wine maps to the simulator's
# pseudo-terminal, so the Windows serial port code runs for real. Each case
# runs the Linux orvandel-cli against a simulator of its own with the same
# options, and the two runs must agree: exit status, standard output and
# standard error (a CR before each LF of the Windows program's output
# removed: its C runtime writes text-mode lines), the files written (Get
# Config's configuration, the image the simulator received), the frames the
# simulator received once the link was up, and whether the link was ended
# with command 4. One line per case; non-zero status when any case failed.
#
# Uses linux_build (default build/) and windows_build (common.sh).

wser_linux=
wser_windows=
wser_sim=
wser_root=
wser_failed=0
wser_sim_pid=
wser_cli_pid=
wser_device=

# Waits that a row failing by a time-out would otherwise spend in real time
# (handshake, first block or acknowledgement, later block).
wser_short_waits=ORVANDEL_LINK_TIMEOUTS=100,500,250
# Waits so long that only the device going away can end the command.
wser_endless_waits=ORVANDEL_LINK_TIMEOUTS=100,600000,600000

wser_say() {
  echo "windows serial: $*"
}

# Starts the simulator from the current folder; its device in wser_device.
wser_sim_start() {
  "$wser_sim" "$@" --trace trace.bin </dev/null >sim.out 2>sim.err &
  wser_sim_pid=$!
  local tries=0
  until [[ -s sim.out ]]; do
    if ((++tries > 300)) || ! kill -0 "$wser_sim_pid" 2>/dev/null; then
      echo "the simulator gave no device: $(head -c 200 sim.err)"
      return 1
    fi
    sleep 0.1
  done
  wser_device=$(head -1 sim.out)
  [[ $wser_device == /dev/* ]] || { echo "the simulator printed « $wser_device »"; return 1; }
}

wser_sim_stop() {
  [[ -n $wser_sim_pid ]] || return 0
  kill -TERM "$wser_sim_pid" 2>/dev/null
  { wait "$wser_sim_pid"; } 2>/dev/null
  wser_sim_pid=
}

# The command line of one side, ENTRY=value words first, PORT standing for
# the port: the pseudo-terminal for Linux, COM7 mapped to it for Windows;
# NO-PORT for a port that does not exist on either.
# The whole process group ends after two minutes at most; no terminal
# input, which a process group of its own may not read.
wser_start_cli() {
  local side=$1
  shift
  local environment=() words=()
  while [[ $# -gt 0 && $1 == *=* && $1 != -* ]]; do
    environment+=("$1")
    shift
  done
  local word
  for word in "$@"; do
    if [[ $word == PORT ]]; then
      if [[ $side == linux ]]; then word=$wser_device; else word=COM7; fi
    elif [[ $word == NO-PORT ]]; then
      if [[ $side == linux ]]; then word=/dev/orvandel-no-such-port; else word=COM200; fi
    fi
    words+=("$word")
  done
  if [[ $side == linux ]]; then
    timeout -s KILL 120 env "${environment[@]}" "$wser_linux" "${words[@]}" </dev/null >cli.out 2>cli.err &
  else
    wine_map_com 7 "$wser_device"
    timeout -s KILL 120 env "${environment[@]}" bash -c "$(declare -f wine_run)"$'\nwine_run "$@"' wine_run \
      "$wser_windows" "${words[@]}" </dev/null >cli.raw.out 2>cli.raw.err &
  fi
  wser_cli_pid=$!
}

wser_cli_finish() {
  local status=0
  { wait "$wser_cli_pid"; } 2>/dev/null || status=$?
  if [[ -f cli.raw.out ]]; then
    tr -d '\r' <cli.raw.out >cli.out
    tr -d '\r' <cli.raw.err >cli.err
  fi
  echo "$status" >cli.status
}

# What the tool wrote once the link was up: from its last handshake request
# on (a loaded machine may make the connect ask again).
wser_link_frames() {
  local offset
  offset=$(grep -boa 'CFG-HELO' "$1" | tail -1 | cut -d: -f1)
  [[ -n $offset ]] && tail -c +$((offset + 1)) "$1"
}
# Before the first handshake request: the cradle's wake bytes and speed switch.
wser_cradle_bytes() {
  local offset
  offset=$(grep -boa 'CFG-HELO' "$1" | head -1 | cut -d: -f1)
  [[ -n $offset ]] && head -c "$offset" "$1"
}

# The cradle got its wake byte 0x0F (again for each speed tried before it
# echoed), then 0x07, the speed byte of 115200 bit/s and "Q". The connect's
# purge may cut the switch short on a pseudo-terminal, whose bytes leave at
# once: what arrived of it must be its beginning.
wser_cradle_switch() {
  local sent
  sent=$(wser_cradle_bytes "$1" | xxd -p | tr -d '\n')
  local switch=${sent##*0f}
  if [[ $sent != 0f* || ${sent%"$switch"} =~ [^0f] || 073651 != "$switch"* ]]; then
    echo "the cradle got ${sent:-nothing}"
    return 1
  fi
}

# Both sides' files: the inputs, then what the row wrote beside them.
wser_prepare() {
  rm -rf "$wser_root/linux" "$wser_root/windows"
  mkdir -p "$wser_root/linux" "$wser_root/windows"
  cp "$wser_root"/{in.xml,image.bin,md5-wrong.bin} "$wser_root/linux/" &&
    cp "$wser_root"/{in.xml,image.bin,md5-wrong.bin} "$wser_root/windows/"
}

# wser_case NAME STATUS MESSAGE SIM-OPTIONS -- CLI-WORDS...
#   STATUS   the exit status expected of both programs
#   MESSAGE  a text the Linux program prints (output or error), "" for none
# The simulator options may name image.bin (Get Config's image),
# md5-wrong.bin (the same with a byte changed) and saved.bin (--save); the
# command may name in.xml and out.xml.
wser_case() {
  local name=$1 status=$2 message=$3
  shift 3
  local sim_options=()
  while [[ $1 != -- ]]; do
    sim_options+=("$1")
    shift
  done
  shift
  wser_prepare || { wser_say "$name: FAILED: no scratch folder"; wser_failed=1; return; }
  local side why=()
  for side in linux windows; do
    cd "$wser_root/$side" || return 1
    if ! wser_sim_start "${sim_options[@]}" >problem.txt; then
      why+=("$side: $(cat problem.txt)")
      wser_sim_stop
      continue
    fi
    wser_start_cli "$side" "$@"
    wser_cli_finish
    # The command 4 just written reaches the simulator.
    sleep 0.3
    wser_sim_stop
  done
  cd "$wser_root" || return 1
  local l=$wser_root/linux w=$wser_root/windows
  if ((${#why[@]} == 0)); then
    local linux_status windows_status
    linux_status=$(cat "$l/cli.status")
    windows_status=$(cat "$w/cli.status")
    [[ $linux_status == "$status" ]] || why+=("Linux exit $linux_status, expected $status: $(head -c 200 "$l/cli.err")")
    [[ $windows_status == "$linux_status" ]] || why+=("exit $windows_status, Linux $linux_status")
    # grep reads the files itself: in a pipe, grep -q leaving at its first
    # match kills the writer with SIGPIPE, which pipefail reports as no match.
    if [[ -n $message ]] && ! grep -qF -- "$message" "$l/cli.out" "$l/cli.err"; then
      why+=("Linux did not print « $message »")
    fi
    cmp -s "$l/cli.out" "$w/cli.out" || why+=("standard output differs: « $(head -c 200 "$w/cli.out") »")
    cmp -s "$l/cli.err" "$w/cli.err" \
      || why+=("standard error differs: « $(head -c 300 "$w/cli.err") », Linux « $(head -c 300 "$l/cli.err") »")
    local file
    for file in out.xml saved.bin; do
      if [[ $status == 0 && " ${sim_options[*]} $* " == *" $file "* ]]; then
        [[ -s $l/$file ]] || why+=("Linux left no $file")
        [[ -s $w/$file ]] || why+=("no $file")
      fi
      if [[ -e $l/$file || -e $w/$file ]]; then
        cmp -s "$l/$file" "$w/$file" || why+=("$file differs from Linux's")
      fi
    done
    cmp -s <(wser_link_frames "$l/trace.bin") <(wser_link_frames "$w/trace.bin") \
      || why+=("the frames sent differ from Linux's")
    if [[ " ${sim_options[*]} " == *" --cradle "* ]]; then
      wser_cradle_switch "$l/trace.bin" || why+=("Linux: $(wser_cradle_switch "$l/trace.bin")")
      wser_cradle_switch "$w/trace.bin" || why+=("$(wser_cradle_switch "$w/trace.bin")")
    fi
    local linux_ended=no windows_ended=no
    grep -q 'fin de liaison' "$l/sim.err" && linux_ended=yes
    grep -q 'fin de liaison' "$w/sim.err" && windows_ended=yes
    [[ $linux_ended == "$windows_ended" ]] || why+=("link ended with command 4: $windows_ended, Linux $linux_ended")
  fi
  if ((${#why[@]} == 0)); then
    wser_say "$name: ok"
  else
    wser_failed=1
    local IFS=';'
    wser_say "$name: FAILED: ${why[*]}"
  fi
}

# wser_kill_case NAME COMMAND MESSAGE: the simulator, slowed to 9600 bit/s
# and 10-byte blocks, is killed (SIGKILL) once the transfer of "TempCfg" is
# under way; the command must end by itself within a second, with its
# message, under waits that would otherwise last ten minutes.
wser_kill_case() {
  local name=$1 command=$2 message=$3
  wser_prepare || { wser_say "$name: FAILED: no scratch folder"; wser_failed=1; return; }
  local side why=() times=()
  local words=(get-config --port PORT out.xml)
  [[ $command == load-config ]] && words=(load-config --port PORT in.xml)
  for side in linux windows; do
    cd "$wser_root/$side" || return 1
    if ! wser_sim_start --baud 9600 --block-size 10 --config image.bin >problem.txt; then
      why+=("$side: $(cat problem.txt)")
      wser_sim_stop
      continue
    fi
    wser_start_cli "$side" "$wser_endless_waits" "${words[@]}"
    local tries=0
    until grep -qa TempCfg trace.bin 2>/dev/null; do
      if ((++tries > 1200)) || ! kill -0 "$wser_cli_pid" 2>/dev/null; then
        break
      fi
      sleep 0.05
    done
    sleep 0.15
    if ! kill -0 "$wser_cli_pid" 2>/dev/null; then
      wser_sim_stop
      wser_cli_finish
      why+=("$side: the command ended before the kill: $(head -c 200 cli.err)")
      continue
    fi
    # Microseconds from the shell's own clock, so that no process starts
    # between the kill and the looks at the command; the shell's notice of
    # the killed job goes nowhere.
    local killed ended
    {
      killed=${EPOCHREALTIME/[.,]/}
      kill -KILL "$wser_sim_pid"
      # Up to 15 s: long enough to tell a late end from none.
      while kill -0 "$wser_cli_pid"; do
        ended=${EPOCHREALTIME/[.,]/}
        ((ended - killed < 15000000)) || break
        sleep 0.005
      done
      ended=${EPOCHREALTIME/[.,]/}
      wait "$wser_sim_pid"
    } 2>/dev/null
    wser_sim_pid=
    if kill -0 "$wser_cli_pid" 2>/dev/null; then
      why+=("$side: still running 15 s after the kill")
      kill -KILL -- "-$wser_cli_pid" 2>/dev/null
    fi
    wser_cli_finish
    times+=("$side $(((ended - killed) / 1000)) ms")
    [[ -e $wser_device ]] && why+=("$side: the device outlived the simulator")
  done
  cd "$wser_root" || return 1
  local l=$wser_root/linux w=$wser_root/windows
  if ((${#why[@]} == 0)); then
    local linux_ms=${times[0]#linux } windows_ms=${times[1]#windows }
    linux_ms=${linux_ms% ms}
    windows_ms=${windows_ms% ms}
    [[ $(cat "$l/cli.status") == 1 ]] || why+=("Linux exit $(cat "$l/cli.status")")
    [[ $(cat "$w/cli.status") == 1 ]] || why+=("exit $(cat "$w/cli.status"), expected 1")
    grep -qF -- "$message" "$l/cli.err" || why+=("Linux did not print « $message »")
    cmp -s "$l/cli.err" "$w/cli.err" \
      || why+=("standard error differs: « $(head -c 300 "$w/cli.err") », Linux « $(head -c 300 "$l/cli.err") »")
    [[ -s $w/cli.out ]] && why+=("printed as if it had worked: $(head -c 100 "$w/cli.out")")
    [[ -e $w/out.xml ]] && why+=("out.xml written")
    ((linux_ms <= 1000)) || why+=("Linux ended $linux_ms ms after the kill")
    ((windows_ms <= 1000)) || why+=("ended $windows_ms ms after the kill")
  fi
  if ((${#why[@]} == 0)); then
    wser_say "$name: ok (kill to exit: ${times[*]})"
  else
    wser_failed=1
    local IFS=';'
    local measured=
    ((${#times[@]} == 0)) || measured=" (kill to exit: ${times[0]}${times[1]:+, ${times[1]}})"
    wser_say "$name: FAILED: ${why[*]}$measured"
  fi
}

windows_test_serial() {
  wser_linux=${linux_build:-$windows_root/build}/cli/orvandel-cli
  wser_sim=${linux_build:-$windows_root/build}/tools/orvandel-scanner-sim
  wser_windows=$windows_build/cli/orvandel-cli.exe
  wser_failed=0
  local missing
  for missing in "$wser_linux" "$wser_sim" "$wser_windows"; do
    if [[ ! -f $missing ]]; then
      wser_say "programs: FAILED: $missing is missing"
      return 1
    fi
  done
  wser_root=$(mktemp -d "${wine_scratch:-/tmp}/serial.XXXXXX") || return 1
  local here=$PWD
  # The configuration sent, with accented texts, and the image Get Config
  # is served: written for the simulator's scanner (kernel 84, Wi-Fi,
  # application 6.3.0).
  sed -e 's|<Login>jean</Login>|<Login>jéan</Login>|' -e 's|<Agent>Entrée B</Agent>|<Agent>Entrée Süd œuvre 5€</Agent>|' \
    -e 's|<SSID>Salle 3</SSID>|<SSID>Salle Zoé €</SSID>|' "$windows_root/fuzz/corpus/config_xml/full" >"$wser_root/in.xml"
  local made
  if ! made=$("$wser_linux" encode "$wser_root/in.xml" "$wser_root/image.bin" --app-version 6.3.0 --kernel 84 --wifi 2>&1); then
    wser_say "inputs: FAILED: $made"
    rm -rf "$wser_root"
    return 1
  fi
  { head -c 20 "$wser_root/image.bin"; printf X; tail -c +22 "$wser_root/image.bin"; } >"$wser_root/md5-wrong.bin"

  wser_case "infos" 0 $'Serial\tA8400-0731-2207' -- infos --port PORT
  wser_case "port that does not exist" 1 "Erreur lors de l'ouverture du port COM" -- infos --port NO-PORT
  wser_case "get-config" 0 "" --config image.bin -- get-config --port PORT out.xml
  wser_case "get-config, 64-byte blocks" 0 "" --config image.bin --block-size 64 -- get-config --port PORT out.xml
  wser_case "load-config with read-back" 0 "Configuration vérifiée" --save saved.bin -- load-config --port PORT in.xml
  wser_case "load-config, read-back differs" 1 "Configuration relue différente de celle envoyée : Port" \
    --save saved.bin --fault alter-config -- load-config --port PORT in.xml
  wser_case "load-config, drop-ack" 1 "Erreur lors du téléchargement de la config" \
    --fault drop-ack -- "$wser_short_waits" load-config --port PORT in.xml
  wser_case "get-config, MD5 wrong in the scanner's image" 1 "MD5 incorrect" \
    --config md5-wrong.bin -- get-config --port PORT out.xml
  # A pseudo-terminal has no modem lines: the simulator's cradle answers
  # whatever RTS says.
  wine_note "the cradle's RTS switches (SetCommState fRtsControl) reach no line on a pseudo-terminal, where EscapeCommFunction(SETRTS/CLRRTS) and GetCommModemStatus fail with ERROR_NOT_SUPPORTED: the cradle rows check the wake echo, the speed switch bytes and the link after them, not RTS"
  wser_case "infos through the cradle" 0 $'Serial\tA8400-0731-2207' --cradle -- infos --port PORT --cradle
  wser_case "load-config through the cradle, 64-byte blocks" 0 "Configuration vérifiée" \
    --cradle --block-size 64 --save saved.bin -- load-config --port PORT --cradle in.xml
  wser_case "no cradle answers" 1 "Erreur lors de la configuration du port COM" -- infos --port PORT --cradle
  wser_kill_case "get-config, simulator killed mid-transfer" get-config "Erreur lors de la récupération de la config"
  wser_kill_case "load-config, simulator killed mid-transfer" load-config "Erreur lors du téléchargement de la config"

  cd "$here" || true
  rm -rf "$wser_root"
  return "$wser_failed"
}
