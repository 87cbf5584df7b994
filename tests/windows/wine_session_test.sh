#!/usr/bin/env bash
# wine_session_test.sh - a genv program under Wine, driven from the X side as a user
# would drive it: key presses from xdotool (on the US layout and, with setxkbmap, on
# the Hungarian one), the window's close (WM_DELETE_WINDOW), and a start that fails.
# Its std::cout and the start-up failure line must reach the terminal it was started
# from.
#
#     wine_session_test.sh WINE_RUN EVENT_ECHO.exe OPEN_WINDOW.exe X_CLOSE
#
# Runs on $DISPLAY, the X server Wine draws on; the keyboard layout is set back to
# "us" at the end.
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 4 )) || { echo "usage: wine_session_test.sh WINE_RUN EVENT_ECHO.exe OPEN_WINDOW.exe X_CLOSE" >&2; exit 2; }
wine_run=$(realpath "$1") echo_exe=$(realpath "$2") open_exe=$(realpath "$3") x_close=$(realpath "$4")
work=$(mktemp -d "${TMPDIR:-/tmp}/wine_session_test.XXXXXX") || exit 2
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  setxkbmap us 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"

# start NAME [args]: event_echo under Wine, its stdout in $work/NAME; waits for its
# "ready" and its window, whose X id goes to $win.
start() {
  local name=$1
  shift
  "$wine_run" "$echo_exe" "$@" >"$work/$name" 2>"$work/$name.err" &
  pid=$!
  win=
  for _ in {1..300}; do
    if grep -q '^ready' "$work/$name" 2>/dev/null; then
      win=$(xdotool search --name '^event_echo$' 2>/dev/null | head -n 1)
      [[ -n $win ]] && break
    fi
    sleep 0.05
  done
  [[ -n $win ]] || { fail "$name: no window and \"ready\" within 15 s: $(cat "$work/$name.err")"; return 1; }
  xdotool windowfocus --sync "$win" 2>/dev/null
  sleep 0.3
}
# finish NAME: waits (bounded) for the program to end; its status goes to $status.
finish() {
  await_exit "$1"
  tr -d '\r' <"$work/$1" >"$work/$1.txt"  # the C run-time writes CR LF
}
expect_lines() {  # NAME LINE...: the lines appear in this order among the output
  local name=$1
  shift
  local rest
  rest=$(cat "$work/$name.txt")
  for line in "$@"; do
    if ! grep -qxF -- "$line" <<<"$rest"; then
      fail "$name: no line \"$line\" (in order); the output was: $(tr '\n' '|' <"$work/$name.txt")"
      return
    fi
    rest=$(sed -n "/^$(sed 's/[][\.*^$/]/\\&/g' <<<"$line")\$/,\$p" <<<"$rest" | tail -n +2)
  done
}

# Keys on the US layout: letters with and without shift, a special key, a function
# key, and Esc, which ends the program.
setxkbmap us
if start us_keys; then
  xdotool key --delay 60 a shift+w Up F1 Escape
  finish us_keys
  [[ $status == 0 ]] || fail "us_keys: status $status, not 0"
  expect_lines us_keys ready "key 97" "text a" "key 87" "text W" "key 65536" "key -65536" \
    "key 131073" "key -131073" "key 27" end
  # SDL on Windows gives a release no character, so a character key reports its press
  # alone; special keys report both.
  grep -qx -- "key -97" "$work/us_keys.txt" && fail "us_keys: the release of a character key was reported"
  grep -qx -- "key -65546" "$work/us_keys.txt" || fail "us_keys: the release of Shift was not reported"
fi

# The Hungarian layout: its letters arrive with their Windows-1250 codes (SDL's key
# symbols of these keys differ under Wine, the characters do not).
setxkbmap hu
if start hu_keys; then
  xdotool key --delay 60 odoubleacute udoubleacute shift+odoubleacute eacute Escape
  finish hu_keys
  [[ $status == 0 ]] || fail "hu_keys: status $status, not 0"
  expect_lines hu_keys ready "key 245" "text ő" "key 251" "text ű" "key 213" "text Ő" "key 233" "text é" end
fi
setxkbmap us

# Closing the window, as a window manager asks: the input ends, the program ends with 0.
if start close 40; then
  grep -q '^timer' <(sleep 0.5; tr -d '\r' <"$work/close") || fail "close: no timer tick within 0.5 s of starting"
  for w in $(xdotool search --name '^event_echo$' 2>/dev/null); do "$x_close" "$w"; done
  finish close
  [[ $status == 0 ]] || fail "close: status $status, not 0"
  expect_lines close ready timer end
fi

# A start that fails (a video driver SDL does not have): status 1, nothing on stdout,
# the one line on stderr, and no word of X11's DISPLAY.
SDL_VIDEODRIVER=none "$wine_run" "$open_exe" >"$work/fail.out" 2>"$work/fail.err" </dev/null
status=$?
tr -d '\r' <"$work/fail.err" >"$work/fail.txt"
[[ $status == 1 ]] || fail "failed start: status $status, not 1"
[[ -s $work/fail.out ]] && fail "failed start: wrote on stdout: $(head -c 200 "$work/fail.out")"
[[ $(wc -l <"$work/fail.txt") == 1 ]] && grep -qx 'genv: cannot start the video service: .*' "$work/fail.txt" \
  || fail "failed start: stderr is not the one line: $(head -c 300 "$work/fail.txt")"
grep -q DISPLAY "$work/fail.txt" && fail "failed start: the line talks of DISPLAY: $(cat "$work/fail.txt")"
echo "failed start: $(cat "$work/fail.txt")"

# Without an X server Wine has no display driver: no window can be made. Now and then
# Wine itself fails to start a program there, silently (status 1, nothing written, its
# own messages being off): such a start is tried once more.
for _ in 1 2; do
  env -u DISPLAY "$wine_run" "$open_exe" >"$work/nox.out" 2>"$work/nox.err" </dev/null
  status=$?
  [[ $status == 1 && ! -s $work/nox.err && ! -s $work/nox.out ]] || break
done
[[ $status == 1 ]] || fail "start without DISPLAY: status $status, not 1"
tr -d '\r' <"$work/nox.err" | grep -qx 'genv: cannot start the video service: .*' \
  || fail "start without DISPLAY: no start-up failure line: $(head -c 300 "$work/nox.err")"
echo "start without DISPLAY: $(tr -d '\r' <"$work/nox.err")"
exit $failed
