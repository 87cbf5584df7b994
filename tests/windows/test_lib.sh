# test_lib.sh - what the Windows tests' driver scripts share (sourced, not run).
#
#   fail MESSAGE        prints FAIL: MESSAGE on stderr and marks the test failed
#   await_exit LABEL    waits at most 15 s for the program $pid to end (then fails
#                       and kills it), collects it: its status in $status, $pid empty
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

await_exit() {
  for _ in {1..300}; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$pid" 2>/dev/null && { fail "$1: still running 15 s after it should have ended"; kill "$pid"; }
  wait "$pid"
  status=$?
  pid=
}
