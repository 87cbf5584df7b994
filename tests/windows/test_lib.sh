# test_lib.sh - what the Windows tests' driver scripts share (sourced, not run).
#
#   fail MESSAGE        prints FAIL: MESSAGE on stderr and marks the test failed
#   await_exit LABEL    waits at most 15 s for the program $pid to end (then fails
#                       and kills it), collects it: its status in $status, $pid empty
#   await_window WIDTH  waits at most 15 s for a shown X window whose width matches
#                       the pattern WIDTH (grep's), its id in $win (empty if none)
#   winname PATH        the Windows name of a Unix path (drive Z: is /)
#   console_852 OUT WINE_RUN LINE
#                       runs the cmd.exe line LINE in a console of code page 852 (a
#                       Hungarian Windows'), under Wine on a pseudo-terminal, which shows
#                       the console's text in UTF-8; what it showed goes to OUT, without
#                       the terminal's control sequences, CRs and spaces (Wine's console
#                       writes some spaces as cursor moves)
#   make_work NAME      a temporary folder in $work, removed at exit, when the
#                       program $pid (if any) is also killed
#
# SPDX-License-Identifier: Zlib
failed=0
make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX") || exit 2
  pid=
  trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
}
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

await_window() {
  win=
  for _ in {1..300}; do
    win=$(xdotool search --name "." 2>/dev/null | while read -r w; do
      xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && xwininfo -id "$w" | grep -q "Width: $1" &&
        echo "$w"
    done | head -n 1)
    [[ -n $win ]] && return
    sleep 0.05
  done
}

winname() { sed 's|/|\\|g; s|^|Z:|' <<<"$1"; }

console_852() {
  CONSOLE_WINE_RUN=$2 CONSOLE_LINE="chcp 852 >NUL & $3" \
    script -qec '"$CONSOLE_WINE_RUN" cmd /c "$CONSOLE_LINE"' /dev/null </dev/null 2>&1 |
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r ' >"$1"
}
