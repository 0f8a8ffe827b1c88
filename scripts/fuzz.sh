#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, ASan and UBSan in
# build-fuzz/ and runs each for SECONDS (default 60) on a fresh copy of its
# seed corpus, one after the other. Prints per target the executions, the
# coverage reached (cov: code edges, ft: features) and the findings; exits
# non-zero when any target found something. The inputs of findings are
# left in build-fuzz/fuzz-findings/<target>/<run>/ (each run its own folder,
# so that a later run never wipes an earlier finding), the grown corpora in
# build-fuzz/fuzz-runs/<target>/ (neither is committed: add an input that
# showed a fault to fuzz/corpus/<target>/ as regress-<what>, with a test).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]        targets: image link info config_xml settings web
#
# A campaign adds runs up: ORVANDEL_FUZZ_KEEP=1 starts each target from
# its corpus grown so far (the seeds added) instead of a fresh copy, and
# every run appends a line to build-fuzz/fuzz-runs/campaign.tsv (date,
# commit, target, seconds it took, executions, cov, ft, corpus files, findings);
# `scripts/fuzz.sh --totals` sums that file per target.
#
# ORVANDEL_FUZZ_JOBS=N runs N fuzzers of each target at once on its corpus
# (each picks up what the others add to it), for a machine with processors
# to spare; their executions add up in the summary and the campaign.
# ORVANDEL_FUZZ_RUNS=N stops each fuzzer after N executions instead (the
# time still bounds it); ORVANDEL_FUZZ_NICE=N runs the fuzzers with that
# niceness; ORVANDEL_FUZZ_TIMEOUT=S (default 30) is how long one input may
# run before it counts as a finding (the targets' own waits cost no real
# time; an input takes milliseconds, but a busy machine stretches that).
#
# ASan runs here with malloc_context_size=0: it then records no call stack
# for each allocation and free (a tenth to a fifth of a target's time), and
# those stacks serve only a report, to say where a block was allocated and
# freed; what is detected is the same. Without them the leak suppressions
# of scripts/lsan.supp, which name system libraries in those stacks, match
# nothing; the targets do not need them (no D-Bus, no event loop, no fonts).
# A finding's input is re-run on its own with the full stacks:
#
#   ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=scripts/lsan.supp \
#     build-fuzz/fuzz/fuzz_<target> build-fuzz/fuzz-findings/<target>/<file>
#
# An ASAN_OPTIONS already set replaces these defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=$root/build-fuzz
campaign=$build/fuzz-runs/campaign.tsv
if [[ ${1:-} == --totals ]]; then
  [[ -s $campaign ]] || { echo "fuzz.sh: no campaign yet ($campaign)"; exit 0; }
  # Coverage and corpus are those of the target's last run; executions and
  # findings add up.
  awk -F'\t' '{ runs[$3]++; execs[$3] += $5; secs[$3] += $4; cov[$3] = $6; ft[$3] = $7; corpus[$3] = $8;
                 found[$3] += $9; first[$3] = first[$3] ? first[$3] : $1; last[$3] = $1 }
    END { printf "%-12s %5s %12s %9s %6s %6s %7s %8s\n", "target", "runs", "executions", "seconds", "cov", "ft",
            "corpus", "findings"
          for (t in runs) printf "%-12s %5d %12d %9d %6s %6s %7s %8d\n", t, runs[t], execs[t], secs[t], cov[t], ft[t],
            corpus[t], found[t] }' "$campaign" | sort
  exit 0
fi

seconds=${1:-60}
[[ $# -gt 0 ]] && shift
if ! [[ $seconds =~ ^[0-9]+$ ]] || [[ $seconds -eq 0 ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2
  exit 2
fi
all_targets=(image link info config_xml settings web)
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "fuzz.sh: unknown target: $t (${all_targets[*]})" >&2; exit 2; }
done

scripts/install-deps.sh
compiler=$(command -v clang++-14 || command -v clang++ || true)
[[ -n $compiler ]] || { echo "fuzz.sh: clang++ not found" >&2; exit 1; }

launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
fi
echo "== build-fuzz: configure and build"
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANDEL_SANITIZE=ON -DORVANDEL_FUZZ=ON -DORVANDEL_GUI=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=0}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

jobs=${ORVANDEL_FUZZ_JOBS:-1}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: ORVANDEL_FUZZ_JOBS must be a number of fuzzers: $jobs" >&2; exit 2; }
runs=()
[[ -n ${ORVANDEL_FUZZ_RUNS:-} ]] && runs=(-runs="$ORVANDEL_FUZZ_RUNS")
failed=0
summary=()
for t in "${targets[@]}"; do
  work=$build/fuzz-runs/$t
  findings=$build/fuzz-findings/$t/$(date -u +%Y%m%dT%H%M%SZ)
  [[ ${ORVANDEL_FUZZ_KEEP:-} == 1 ]] || rm -rf "$work"
  mkdir -p "$work" "$findings"
  cp -n "$root/fuzz/corpus/$t"/* "$work"/
  echo "== fuzz_$t: ${seconds}s"
  status=0
  timeout=${ORVANDEL_FUZZ_TIMEOUT:-30}
  # The first fuzzer logs to <target>.log, any other to <target>.<n>.log.
  logs=("$build/fuzz-runs/$t.log")
  for ((j = 2; j <= jobs; j++)); do logs+=("$build/fuzz-runs/$t.$j.log"); done
  pids=()
  started=$SECONDS
  for log in "${logs[@]}"; do
    # libFuzzer's own memory grows with what it learns (a few hundred bytes
    # per execution under ASan): 4 GiB lets a run of ten million finish.
    nice -n "${ORVANDEL_FUZZ_NICE:-0}" "$build/fuzz/fuzz_$t" -max_total_time="$seconds" "${runs[@]}" \
      -timeout="$timeout" -report_slow_units="$timeout" -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" >"$log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=$?
  done
  # What the run took: less than SECONDS when ORVANDEL_FUZZ_RUNS ended it.
  elapsed=$((SECONDS - started))
  # Executions and speed add up over the fuzzers; coverage is the best one's.
  execs=0 rate=0 cov=0 ft=0
  for log in "${logs[@]}"; do
    last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    r=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    c=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    f=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    execs=$((execs + ${n:-0})) rate=$((rate + ${r:-0}))
    [[ ${c:-0} -gt $cov ]] && cov=$c
    [[ ${f:-0} -gt $ft ]] && ft=$f
  done
  corpus=$(find "$work" -type f | wc -l)
  # Crashes, broken promises (aborts), leaks, time-outs, memory; libFuzzer
  # also keeps the slowest inputs (slow-unit-*), which are no finding.
  found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if [[ $found -ne 0 ]]; then
    cp "${logs[@]}" "$findings/"
  else
    rm -rf "$findings"
  fi
  line="fuzz_$t: $execs executions ($rate/s), cov $cov ft $ft, corpus $corpus files"
  if [[ $found -ne 0 ]]; then
    failed=1
    line+=", FINDING (status $status) in $findings: $(ls "$findings" | { grep -v '^slow-unit-\|\.log$' || true; } | head -3 | tr '\n' ' ')"
    grep -h -E 'ERROR:|FUZZ_CHECK|SUMMARY:|runtime error' "${logs[@]}" | head -5 || true
  elif [[ $status -ne 0 ]]; then
    # Stopped by a signal (libFuzzer exits 72 when interrupted) or unable
    # to start: no input to blame, but no clean run either.
    failed=1
    line+=", stopped with status $status before its end, no input left (see ${logs[*]})"
  else
    line+=", no finding"
  fi
  echo "$line"
  summary+=("$line")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo -)" \
    "$t" "$elapsed" "$execs" "$cov" "$ft" "$corpus" "$found" >>"$campaign"
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
