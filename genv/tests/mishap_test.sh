#!/usr/bin/env bash
# mishap_test.sh - a program whose screen cannot open says why in one line and ends, as
# its input ends at once (no hang), and one that ends on an uncaught exception names
# it in one line; a window's caption is the program's name until it sets one: on the
# desktop, on the SDL 1.2 the run loads (classic, sdl12-compat).
#
#     mishap_test.sh MISHAP
#
# Runs on $DISPLAY (with-xvfb).
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 1 )) || { echo "usage: mishap_test.sh MISHAP" >&2; exit 2; }
program=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/mishap_test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
# A sanitized build's leak checker would add its list of suppressions to stderr.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# run NAME ARGS...: the program with ARGS, stopped after 30 s; status in $status.
run() {
  local name=$1
  shift
  timeout 30 "$program" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"
  status=$?
  [[ $status == 124 ]] && fail "$name: still running after 30 s"
}
# the_line NAME TEXT: stderr is one line, TEXT (a pattern).
the_line() {
  local line
  line=$(cat "$work/$1.err")
  # shellcheck disable=SC2053 # a pattern on purpose
  [[ $(wc -l <"$work/$1.err") == 1 && $line == $2 ]] || fail "$1: stderr is not the one line $2: $line"
  echo "$1: $line"
}

# Sizes no screen can have: the line, the end of the input, status 1.
for size in "100000 100000" "16384 200" "300 32768"; do
  read -r w h <<<"$size"
  run "open_${w}x$h" open "$w" "$h"
  [[ $status == 1 ]] || fail "open ${w}x$h: status $status, not 1"
  [[ $(tr '\n' '|' <"$work/open_${w}x$h.out") == "open 0|ended|" ]] ||
    fail "open ${w}x$h: stdout $(tr '\n' '|' <"$work/open_${w}x$h.out")"
  the_line "open_${w}x$h" "genv: cannot open a ${w}x$h screen: wider or higher than any screen can be \
(the largest a screen can be is 16383x32767; the display is [1-9]*x[1-9]*)"
done

# The window's caption, which the program does not set, is its name.
"$program" open 160 100 </dev/null >/dev/null 2>&1 &
pid=$!
titled=
for _ in {1..300}; do
  titled=$(xdotool search --name "^$(basename "$program")\$" 2>/dev/null | head -n 1)
  [[ -n $titled ]] && break
  sleep 0.05
done
[[ -n $titled ]] || fail "caption: no window titled $(basename "$program") within 15 s"
kill "$pid"
wait "$pid" 2>/dev/null

# An uncaught exception: its type and what() in one line, then the abort (SIGABRT).
run throw throw
[[ $status == 134 ]] || fail "throw: status $status, not 134 (SIGABRT)"
the_line throw "genv: the program ended on an uncaught exception of type std::runtime_error, \
what(): no such level: 7"

exit "$failed"
