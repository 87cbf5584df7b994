#!/usr/bin/env bash
# memcheck.sh - runs test programs under valgrind's memcheck, each on an X server of
# its own of the size given, or without one on SDL's dummy video driver, side by side.
#
#     memcheck.sh WITH_XVFB SUPPRESSIONS {WIDTHxHEIGHT|dummy}:program...
#
# Fails when a program fails or memcheck reports an error in it: an invalid read or
# write, a jump on uninitialised memory, a bad free. Leaks are not errors here. The
# output of every program that failed is shown.
#
# SPDX-License-Identifier: Zlib
set -uo pipefail

(( $# >= 3 )) || { echo "usage: memcheck.sh WITH_XVFB SUPPRESSIONS {WIDTHxHEIGHT|dummy}:program..." >&2; exit 2; }
with_xvfb=$1 supp=$2
shift 2
command -v valgrind >/dev/null || { echo "memcheck.sh: valgrind not found (install valgrind)" >&2; exit 2; }

logs=$(mktemp -d "${TMPDIR:-/tmp}/memcheck.XXXXXX") || exit 2
trap 'rm -rf "$logs"' EXIT

pids=()
programs=()
for entry in "$@"; do
  size=${entry%%:*} program=${entry#*:}
  programs+=("$program")
  if [[ $size == dummy ]]; then
    run=(env -u DISPLAY SDL_VIDEODRIVER=dummy)
  else
    run=("$with_xvfb" "$size")
  fi
  "${run[@]}" valgrind --tool=memcheck --error-exitcode=9 --errors-for-leak-kinds=none \
    --num-callers=30 --suppressions="$supp" "$program" >"$logs/$(basename "$program").log" 2>&1 </dev/null &
  pids+=($!)
done

failed=0
for i in "${!pids[@]}"; do
  program=$(basename "${programs[i]}")
  wait "${pids[i]}"
  status=$?
  summary=$(grep -h "ERROR SUMMARY" "$logs/$program.log" | tail -1 | sed 's/^==[0-9]*== //')
  if (( status == 0 )); then
    echo "memcheck: $program: ${summary:-no summary}"
  else
    failed=1
    echo "memcheck: $program FAILED (exit $status${summary:+, $summary}):"
    sed 's/^/  | /' "$logs/$program.log"
  fi
done
exit "$failed"
