# run-step.bash - sourced by the scripts that cross-build libraries: one build step, quiet.
#
#     run LOG COMMAND...
#
# Runs COMMAND with its output appended to LOG. On failure it shows the log's lines that
# report an error, then the log's end, and exits 1. The error lines come first because a
# make called from a make that keeps going (-k) goes on after the first error, which then
# lies far above the log's end.
#
# SPDX-License-Identifier: Zlib
run() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 && return 0
  echo "--- the lines of $log that report an error:" >&2
  grep -n -m 20 -E '[Ee]rror[: ]|No such file|\*\*\*' "$log" >&2 || echo "(none)" >&2
  echo "--- the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
}
