# Sourced by scripts/windows/test.sh: the Windows test programs (those that
# need no POSIX system) under Wine, each as its own process; the credential
# store's run files into Wine's Credential Manager.

windows_test_units() {
  local failed=0 exe program name log status passed
  local logs=$wine_scratch/units
  mkdir -p "$logs"
  mapfile -t exes < <(find "$windows_build/tests" -name 'tst_*.exe' | sort)
  [[ ${#exes[@]} -gt 0 ]] || { echo "windows unit: no test programs in $windows_build/tests" >&2; return 1; }
  for exe in "${exes[@]}"; do
    program=$(basename "$exe" .exe)
    # One program per folder holds several test classes; the build lists
    # their names beside it, since under Wine the program's own listing
    # reaches no pipe.
    [[ -s ${exe%.exe}.tests ]] || { echo "windows unit: $program: no ${exe%.exe}.tests" >&2; failed=1; continue; }
    while read -r name; do
      [[ -n $name ]] || continue
      log=$logs/$name.txt
      status=0
      # Each from its own folder, as ctest runs them. QtTest's report goes
      # to a file: under Wine its standard output reaches no pipe.
      (cd "$(dirname "$exe")" && timeout 300 wine "$exe" "$name" -o "$(wine_path_of "$log"),txt" </dev/null >"$log.out" 2>&1) \
        || status=$?
      passed=$(sed -n 's/^Totals: \([0-9]*\) passed.*/\1/p' "$log" | tail -1)
      if [[ $status -eq 0 && -n $passed && $passed -gt 0 ]]; then
        echo "windows unit: $name: ok ($(grep '^Totals:' "$log" | tail -1))"
      else
        { grep -E -A2 '^(FAIL!|XPASS)' "$log" | head -60; grep '^Totals:' "$log"; tail -5 "$log.out"; } >&2 || true
        echo "windows unit: $name: FAILED (status $status)" >&2
        failed=1
      fi
    done <"${exe%.exe}.tests"
  done
  return $failed
}
