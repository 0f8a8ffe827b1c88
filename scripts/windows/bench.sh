#!/usr/bin/env bash
# The Windows programs' figures under Wine, as more rows of the table of
# scripts/bench.sh (which runs this script; it also runs on its own):
#   - Load Config through a Wine COM port mapped to the simulator's
#     pseudo-terminal, paced as a 115200 bit/s line: the exchange's time on
#     the line as the simulator saw it (its --timing records: first byte in,
#     last byte carried either way; Wine's process start and end do not
#     count) against the time its bytes need at 10 bits a byte, median of 9
#     runs of `orvandel-cli.exe load-config --no-verify`. The Linux
#     orvandel-cli is measured the same way, so both stand side by side.
#   - The CPU used by a connect that nobody answers (about 10 s of attempts
#     on a pseudo-terminal held open and silent), in % of one core, counted
#     from outside between the first and the last attempt: the program's
#     Linux process and the wineserver, which serves its message-queue calls
#     and the port's time-out settings (each a round trip to that process).
#     Median of three; the wineserver's share with no program running is
#     shown beside it.
#   - The window: from `wine orvandel.exe` to its "shown" line
#     (ORVANDEL_SHOWN_NOTICE) in a prefix already started, median of five;
#     each run is closed as the title bar's close button does.
#
#   scripts/windows/bench.sh [LINUX-BUILD]     # default: build/
#
# Needs orvandel-cli and orvandel-scanner-sim in LINUX-BUILD. Prints the
# GOAL lines of bench/bench_goal.h; without the Windows build (or its cached
# libraries) it prints one "SKIPPED" line saying why and measures the Linux
# tool only. Exit status: 0 when every figure was measured (goals met or
# not), 1 when one could not be.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
source "$here/wine-env.sh"
linux_build=$(realpath -m "${1:-${ORVANDEL_LINUX_BUILD:-$windows_root/build}}")

wbench_baud=115200
wbench_rounds=9
wbench_connect_rounds=3
wbench_window_rounds=5
# The whole default-free configuration: the largest image the tool writes.
wbench_config=$windows_root/fuzz/corpus/config_xml/full
wbench_probe=$here/bench_probe.py
wbench_status=0
wbench_root=
wbench_pids=()

wbench_cleanup() {
  local pid
  for pid in "${wbench_pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  wine_env_cleanup
  [[ -n $wbench_root ]] && rm -rf "$wbench_root"
  return 0
}

# One row of the table, as bench_goal.h's ReportGoal prints it: NAME, the
# figure's text, the number held against the goal, the goal's text, the goal.
wbench_goal() {
  local name=$1 text=$2 figure=$3 goal_text=$4 goal=$5 met
  met=$(awk -v f="$figure" -v g="$goal" 'BEGIN { print (f >= 0 && f <= g) ? "met" : "not met" }')
  echo "  -> $name: $text (goal <= $goal_text): $([[ $met == met ]] && echo met || echo "NOT MET")"
  printf 'GOAL\t%s\t%s\t<= %s\t%s\n' "$name" "$text" "$goal_text" "$met"
}

wbench_unmeasured() {
  echo "windows bench: $1: $2" >&2
  printf 'GOAL\t%s\t(could not measure: %s)\t-\tfailed\n' "$1" "$2"
  wbench_status=1
}

# The median of the numbers on standard input, as bench_goal.h's Median.
wbench_median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print -1; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# utime + stime of a process, in clock ticks.
wbench_cpu_ticks() {
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null
}

# Waits until FILE has at least N lines (30 s at most).
wbench_wait_lines() {
  local file=$1 n=$2 tries=0
  until [[ -f $file && $(wc -l <"$file") -ge $n ]]; do
    ((++tries > 300)) && return 1
    sleep 0.1
  done
}

# Starts the simulator paced at the benchmark's speed, writing its timing
# records to DIR/timing.txt; its device in wbench_device.
wbench_sim_start() {
  local dir=$1
  "$linux_build/tools/orvandel-scanner-sim" --baud "$wbench_baud" --timing "$dir/timing.txt" \
    >"$dir/sim.out" 2>"$dir/sim.err" &
  wbench_pids+=($!)
  wbench_wait_lines "$dir/sim.out" 1 || return 1
  wbench_device=$(head -1 "$dir/sim.out")
  [[ $wbench_device == /dev/* ]]
}

# The Load Config rounds of one side against the simulator of DIR (started,
# its port given as PORT): each run's link record turned into its ratio to
# the line time, then the median against the goal. The command follows.
wbench_load_config() {
  local name=$1 dir=$2 port=$3
  shift 3
  local round status ratios=() record line_ms
  for ((round = 1; round <= wbench_rounds; ++round)); do
    status=0
    (cd "$dir" && "$@" load-config --no-verify --port "$port" "$wbench_config_arg" </dev/null >cli.out 2>cli.err) || status=$?
    if [[ $status != 0 ]]; then
      wbench_unmeasured "$name" "load-config ended with status $status: $(tr -d '\r' <"$dir/cli.err" | head -c 200)"
      return
    fi
    # The simulator writes the record once it has taken the tool's end of
    # the link (command 4) off the line.
    if ! wbench_wait_lines "$dir/timing.txt" "$round"; then
      wbench_unmeasured "$name" "the simulator recorded no link for run $round"
      return
    fi
    record=$(sed -n "${round}p" "$dir/timing.txt")
    read -r ratio line_ms < <(awk -v baud="$wbench_baud" '{
        for (i = 1; i <= NF; ++i) { split($i, kv, "="); r[kv[1]] = kv[2] }
        wall = (r["last_ns"] - r["first_ns"]) / 1e9
        line = (r["received"] + r["sent"]) * 10 / baud
        printf "%.4f %.1f\n", wall / line, line * 1000
      }' <<<"$record")
    echo "  run $round: $record (line time $line_ms ms): ratio $ratio"
    ratios+=("$ratio")
  done
  local median
  median=$(printf '%s\n' "${ratios[@]}" | wbench_median)
  if [[ $name == Linux* ]]; then
    # Measured the same way for comparison only: the Linux goal is
    # bench_scanner_link's, measured inside the process.
    echo "  -> $name: $(printf '%.4f' "$median") (beside the Wine figure)"
    printf 'GOAL\t%s\t%s\t-\t-\n' "$name" "$(printf '%.4f' "$median")"
  else
    wbench_goal "$name" "$(printf '%.4f' "$median")" "$median" 1.0500 1.05
  fi
}

wbench_linux_load_config() {
  local dir=$wbench_root/linux
  mkdir -p "$dir"
  echo "== Linux orvandel-cli: Load Config at $wbench_baud bit/s, $wbench_rounds runs"
  if ! wbench_sim_start "$dir"; then
    wbench_unmeasured "Linux CLI: Load Config / line time" "the simulator gave no device"
    return
  fi
  wbench_config_arg=$wbench_config
  wbench_load_config "Linux CLI: Load Config / line time" "$dir" "$wbench_device" "$linux_build/cli/orvandel-cli"
}

# Why the Windows figures cannot be taken here, or nothing.
wbench_windows_missing() {
  local program cache
  for program in cli/orvandel-cli.exe app/orvandel.exe; do
    [[ -f $windows_build/$program ]] || { echo "no $windows_build/$program (scripts/windows/build.sh makes it)"; return; }
  done
  cache=$(windows_cache_dir 2>/dev/null) || { echo "the cache of Windows libraries cannot be named"; return; }
  windows_cache_ready "$cache" || { echo "the Windows libraries in $cache are not complete"; return; }
  local tool
  for tool in wine wineserver Xvfb; do
    command -v $tool >/dev/null || { echo "$tool is not installed"; return; }
  done
  /usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "python3-xlib is not installed"; return; }
}

wbench_windows() {
  local cache=$1 w=$wbench_root/windows
  mkdir -p "$w/sim" "$w/idle" "$w/window"
  # The programs run from copies, so what they write stays in the scratch
  # folder; Qt's and the MinGW runtime's DLLs come from WINEPATH.
  cp "$windows_build/cli/orvandel-cli.exe" "$w/"
  cp "$windows_build/app/orvandel.exe" "$w/window/"

  echo "== Wine: prefix and X server"
  if ! wine_env_start "$cache"; then
    wbench_unmeasured "Wine" "the Wine prefix could not be made"
    return
  fi
  echo "wine: $(wine --version), prefix $WINEPREFIX, display $DISPLAY"

  local cli_name="Wine: Load Config / line time" idle_name="Wine: unanswered 10 s connect, CPU % of a core"
  # The prefix's wineserver, kept running by wine_env_start: the one whose
  # environment names this prefix.
  local server="" pid
  for pid in $(ps -eo pid=,comm= | awk '$2 ~ /^wineserver/ { print $1 }'); do
    if grep -qxF "WINEPREFIX=$WINEPREFIX" <<<"$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ")"; then
      server=$pid
    fi
  done
  if [[ -z $server ]]; then
    wbench_unmeasured "Wine" "no wineserver runs for $WINEPREFIX"
    return
  fi
  local sim_ok=1 idle_ok=1 idle_device
  wbench_sim_start "$w/sim" || sim_ok=0
  /usr/bin/python3 "$wbench_probe" silent-port "$w/idle/pids" >"$w/idle/probe.out" 2>"$w/idle/probe.err" &
  wbench_pids+=($!)
  if wbench_wait_lines "$w/idle/probe.out" 1; then
    idle_device=$(head -1 "$w/idle/probe.out")
  else
    idle_ok=0
  fi
  [[ $sim_ok == 1 ]] && wine_map_com 7 "$wbench_device"
  [[ $idle_ok == 1 ]] && wine_map_com 8 "$idle_device"
  # Warm: the program's DLLs read once before any figure.
  wine "$w/orvandel-cli.exe" </dev/null >/dev/null 2>&1
  if ! kill -0 "$server" 2>/dev/null; then
    wbench_unmeasured "Wine" "the wineserver did not stay up"
    return
  fi
  echo "wineserver: process $server"

  echo "== Wine: orvandel-cli.exe Load Config through COM7 at $wbench_baud bit/s, $wbench_rounds runs"
  if [[ $sim_ok == 1 ]]; then
    wbench_config_arg=$(wine_path_of "$wbench_config")
    wbench_load_config "$cli_name" "$w/sim" COM7 wine "$w/orvandel-cli.exe"
  else
    wbench_unmeasured "$cli_name" "the simulator gave no device"
  fi

  echo "== Wine: orvandel-cli.exe infos on COM8, which never answers, $wbench_connect_rounds runs"
  if [[ $idle_ok == 1 ]]; then
    wbench_idle_connect "$idle_name" "$w/idle" "$server"
  else
    wbench_unmeasured "$idle_name" "no pseudo-terminal"
  fi

  echo "== Wine: orvandel.exe from start to window shown, $wbench_window_rounds runs"
  wbench_window "$w/window"
}

wbench_idle_connect() {
  local name=$1 dir=$2 server=$3 round shares=() parts=() line
  # The prefix's own processes keep the wineserver busy a little with no
  # program of ours running; that share is in the figure too.
  local before after
  before=$(wbench_cpu_ticks "$server")
  sleep 10
  after=$(wbench_cpu_ticks "$server")
  if [[ -n $before && -n $after ]]; then
    printf 'GOAL\t%s\t%s\t-\t-\n' "Wine: wineserver with no program running, CPU % of a core" \
      "$(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f %%", 100 * t / hz / 10 }')"
  fi
  for ((round = 1; round <= wbench_connect_rounds; ++round)); do
    (cd "$dir" && exec wine "$dir/../orvandel-cli.exe" infos --port COM8 </dev/null >cli.out 2>cli.err) &
    local program=$!
    # The subshell became wine, then the program: this id is the program's.
    echo "$program $server" >"$dir/pids.new" && mv "$dir/pids.new" "$dir/pids"
    wait "$program"
    if ! wbench_wait_lines "$dir/probe.out" $((round + 1)); then
      wbench_unmeasured "$name" "the probe reported nothing for run $round"
      return
    fi
    line=$(sed -n "$((round + 1))p" "$dir/probe.out")
    local wall program_cpu server_cpu bursts
    read -r wall program_cpu server_cpu bursts <<<"$line"
    if [[ $wall == -1 ]] || awk -v w="$wall" 'BEGIN { exit !(w < 5) }'; then
      wbench_unmeasured "$name" "run $round: too few connect attempts seen ($line)"
      return
    fi
    read -r share program_share server_share < <(awk -v w="$wall" -v p="$program_cpu" -v s="$server_cpu" \
      'BEGIN { printf "%.2f %.2f %.2f\n", 100 * (p + s) / w, 100 * p / w, 100 * s / w }')
    echo "  run $round: $wall s of attempts ($bursts requests): program $program_cpu s, wineserver $server_cpu s CPU:" \
      "$share % of a core (program $program_share %, wineserver $server_share %)"
    shares+=("$share")
    parts+=("$share $program_share $server_share")
  done
  local median middle
  median=$(printf '%s\n' "${shares[@]}" | wbench_median)
  # The run whose total is the median, for its two parts.
  middle=$(printf '%s\n' "${parts[@]}" | sort -g | sed -n "$(((${#parts[@]} + 1) / 2))p")
  read -r _ program_share server_share <<<"$middle"
  wbench_goal "$name" "$(printf '%.2f %%' "$median") (program $program_share %, wineserver $server_share %)" \
    "$median" "1.00 %" 1
}

wbench_window() {
  local dir=$1 name="Wine: start to window shown" round line ms ending times=() mode=() how="its \"shown\" line"
  for ((round = 0; round <= wbench_window_rounds; ++round)); do
    local status=0
    # No web service here: the connection test is refused at once on the
    # loopback instead of reaching out.
    line=$(cd "$dir" && ORVANDEL_SHOWN_NOTICE=1 ORVANDEL_ENDPOINT=https://127.0.0.1:9/apps3/ \
      /usr/bin/python3 "$wbench_probe" shown-time "Orvandel - " "${mode[@]}" -- wine "$dir/orvandel.exe") || status=$?
    if [[ $status == 3 && ${#mode[@]} == 0 ]]; then
      wine_note "standard output does not reach us from the window program: timed to its window mapped instead"
      mode=(--window)
      how="its window mapped (x11_window.py wait)"
      ((--round))
      continue
    fi
    read -r ms ending <<<"$line"
    if [[ $status != 0 || -z $ms || $ms == -1 ]]; then
      wbench_unmeasured "$name" "run $round: the window did not show ($line)"
      return
    fi
    # Round 0 warms the prefix for the window (fonts, the X connection).
    if [[ $round == 0 ]]; then
      echo "  warm-up run: $ms ms, $ending"
      continue
    fi
    echo "  run $round: $ms ms to $how, then $ending"
    times+=("$ms")
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | wbench_median)
  wbench_goal "$name" "$(awk -v m="$median" 'BEGIN { printf "%.3f s", m / 1000 }')" \
    "$(awk -v m="$median" 'BEGIN { print m / 1000 }')" "1.000 s" 1
}

trap wbench_cleanup EXIT
for program in cli/orvandel-cli tools/orvandel-scanner-sim; do
  if [[ ! -x $linux_build/$program ]]; then
    echo "windows bench: $linux_build/$program is missing (build the Linux side first)" >&2
    exit 1
  fi
done
wbench_root=$(mktemp -d /tmp/orvandel-wbench.XXXXXX)

wbench_linux_load_config

why=$(wbench_windows_missing)
if [[ -n $why ]]; then
  echo "SKIPPED	Windows figures under Wine: $why"
else
  wbench_windows "$(windows_cache_dir)"
fi
exit $wbench_status
