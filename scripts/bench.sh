#!/usr/bin/env bash
# Builds the benchmarks (build/, RelWithDebInfo, each target by name), runs
# them all, and prints one table: benchmark, figure, goal, met or not.
# ORVANDEL_BENCH_BUILD names another build folder.
#
#   scripts/bench.sh [BENCHMARK...]     # default: every benchmark
#
# "windows" is scripts/windows/bench.sh: the Windows programs' figures under
# Wine beside the Linux orvandel-cli measured the same way. Without the
# Windows build it measures the Linux side alone and the table says why the
# Windows rows are missing.
#
# Each benchmark takes the median of several rounds itself where its figure
# is noisy. The machine (CPU model, cores) and its load average before and
# after are printed with the table: figures taken on a busy machine say
# little. The full output of each benchmark stays in build/bench-results/.
# Exit status: 0 when every benchmark ran (goals met or not), 1 when one
# could not measure, 2 on bad usage.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${ORVANDEL_BENCH_BUILD:-$root/build}

all=(bench_scanner_link bench_startup bench_close_time bench_web_stop bench_stage bench_stage_window bench_config_load windows)
benchmarks=("$@")
[[ ${#benchmarks[@]} -eq 0 ]] && benchmarks=("${all[@]}")
for name in "${benchmarks[@]}"; do
  if [[ " ${all[*]} " != *" $name "* ]]; then
    echo "bench.sh: unknown benchmark: $name (known: ${all[*]})" >&2
    exit 2
  fi
done

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
targets=()
for name in "${benchmarks[@]}"; do
  if [[ $name == windows ]]; then
    targets+=(orvandel-cli orvandel-scanner-sim)
  else
    targets+=("$name")
  fi
done
echo "== $build: configure (RelWithDebInfo) and build ${targets[*]}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" --target "${targets[@]}"

results=$build/bench-results
mkdir -p "$results"
model=$(lscpu 2>/dev/null | sed -n 's/^Model name:[[:space:]]*//p' | head -n1)
cores=$(nproc 2>/dev/null || echo "?")
load_before=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")

failed=0
for name in "${benchmarks[@]}"; do
  echo "== $name"
  command=("$build/bench/$name")
  [[ $name == windows ]] && command=(bash "$root/scripts/windows/bench.sh" "$build")
  if ! "${command[@]}" 2>&1 | tee "$results/$name.txt"; then
    echo "bench.sh: $name could not measure" >&2
    # A figure that could not be taken has its own row already.
    if ! grep -q '^GOAL	.*	failed$' "$results/$name.txt"; then
      echo "GOAL	$name	(could not measure)	-	failed" >>"$results/$name.txt"
    fi
    failed=1
  fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo "?")

echo
echo "Machine: ${model:-unknown CPU}, $cores cores; load average before $load_before, after $load_after"
echo
echo "| Benchmark | Figure | Goal | Met |"
echo "|---|---|---|---|"
for name in "${benchmarks[@]}"; do
  awk -F'\t' '$1 == "GOAL" { printf "| %s | %s | %s | %s |\n", $2, $3, $4, $5 }' "$results/$name.txt"
done
for name in "${benchmarks[@]}"; do
  awk -F'\t' '$1 == "SKIPPED" { printf "\nSkipped: %s\n", $2 }' "$results/$name.txt"
done
exit $failed
