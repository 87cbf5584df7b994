#!/usr/bin/env bash
# mishap_test.sh - under Wine, a program that goes wrong says what happened: a screen
# that cannot open (one line, and the input ends: no hang), and crashes of each kind
# (an access violation, a division by zero, a stack overflow, an uncaught exception),
# each named in one line on stderr and ended with its exception code. Started with
# `wine start`, on a console of its own that closes with it (as from Explorer), the
# crash is shown in a message box on the X server, and the program ends when it is
# closed. The program's window is captioned with its name.
#
#     mishap_test.sh WINE_RUN MISHAP.exe
#
# Runs on $DISPLAY, the X server Wine draws on.
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 2 )) || { echo "usage: mishap_test.sh WINE_RUN MISHAP.exe" >&2; exit 2; }
wine_run=$(realpath "$1") exe=$(realpath "$2")
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"
make_work mishap_test

# run NAME ARGS...: the program under Wine; stdout, stderr (CR LF made LF) in
# $work/NAME.out, .err; status in $status.
run() {
  local name=$1
  shift
  "$wine_run" "$exe" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  await_exit "$name"
  sed -i 's/\r$//' "$work/$name.out" "$work/$name.err"
}
# the_line NAME PATTERN: stderr's one line matches.
the_line() {
  local line
  line=$(cat "$work/$1.err")
  # shellcheck disable=SC2053 # a pattern on purpose
  [[ $(wc -l <"$work/$1.err") == 1 && $line == $2 ]] || fail "$1: stderr is not the one line $2: $line"
  echo "$1: $line"
}

run open open 100000 100000
[[ $status == 1 ]] || fail "open: status $status, not 1"
[[ $(tr '\n' '|' <"$work/open.out") == "open 0|ended|" ]] || fail "open: stdout $(tr '\n' '|' <"$work/open.out")"
the_line open "genv: cannot open a 100000x100000 screen: wider or higher than any screen can be \
(the largest a screen can be is 16383x32767; the display is [1-9]*x[1-9]*)"

# KIND CODE WORDS: Wine hands the shell the exit code's low byte.
while read -r kind code words; do
  run "$kind" "$kind"
  [[ $status == $((code & 0xff)) ]] || fail "$kind: status $status, not $((code & 0xff)) (of $code)"
  [[ $(cat "$work/$kind.out") == opened ]] || fail "$kind: stdout $(tr '\n' '|' <"$work/$kind.out")"
  if [[ $kind == throw ]]; then
    the_line "$kind" "genv: the program ended on $words"
  else
    the_line "$kind" "genv: the program crashed: $words* (exception $code at address *)"
  fi
done <<'CASES'
null 0xC0000005 an access violation
divide 0xC0000094 an integer division by zero
recurse 0xC00000FD a stack overflow
throw 0xC0000409 an uncaught exception of type std::runtime_error, what(): no such level: 7
CASES

# A console of its own: the message box, which holds the program until it is closed.
before=$(xdotool search --name '^mishap$' 2>/dev/null | sort)
"$wine_run" start /wait /unix "$exe" null </dev/null >"$work/box.out" 2>"$work/box.err" &
pid=$!
box= titled=
for _ in {1..300}; do
  for w in $(xdotool search --name '^mishap$' 2>/dev/null); do
    grep -qx "$w" <<<"$before" && continue
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    # The box, not the program's window (160 x 100), whose caption is the program's
    # name too (it sets none).
    if xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 160$'; then
      titled=$w
      continue
    fi
    box=$w
  done
  [[ -n $box ]] && break
  sleep 0.05
done
if [[ -z $box ]]; then
  fail "box: no message box titled mishap within 15 s"
else
  echo "box: window $box, $(xwininfo -id "$box" 2>/dev/null | grep -E 'Width|Height' | tr -s ' \n' ' ')"
  kill -0 "$pid" 2>/dev/null || fail "box: the program ended while its message box was shown"
  xdotool windowactivate --sync "$box" 2>/dev/null
  xdotool key --window "$box" Return
fi
[[ -n $titled ]] || fail "caption: no window of 160 x 100 titled mishap (the program's name) was seen"
await_exit box
exit "$failed"
