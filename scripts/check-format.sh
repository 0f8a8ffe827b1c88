#!/usr/bin/env bash
# Fails when a C++ source of the repository is not laid out as .clang-format
# says, naming each such file; --fix lays them out in place instead.
#   scripts/check-format.sh [--fix]
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
[[ -n $format ]] || { echo "check-format.sh: clang-format not found (scripts/install-deps.sh installs clang-format-14)" >&2; exit 1; }
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
  "$format" -i "${files[@]}"
  exit 0
fi
# One run over every file; each departure is reported as FILE:LINE:COL.
status=0
report=$("$format" --dry-run --Werror "${files[@]}" 2>&1) || status=$?
mapfile -t unformatted < <(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$report" | sort -u)
if [[ $status -ne 0 && ${#unformatted[@]} -eq 0 ]]; then
  printf '%s\n' "$report" >&2
  exit 1
fi
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "check-format.sh: not laid out as .clang-format says (scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format.sh: ${#files[@]} sources laid out as .clang-format says"
