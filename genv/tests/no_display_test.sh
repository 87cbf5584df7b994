#!/usr/bin/env bash
# no_display_test.sh - programs started without a display they can use end with status
# 1 and one line on stderr saying that the video service could not start, SDL's reason
# and what was tried: no DISPLAY (as over ssh without X forwarding), a display no X
# server runs on, a dead ssh -X display, a video driver SDL does not have. The line must
# be the only output, on stderr. Run on a terminal of their own without a display, they
# leave the terminal alone: no escape sequences.
#
#     no_display_test.sh program...
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# >= 1 )) || { echo "usage: no_display_test.sh program..." >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/no_display_test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
start='genv: cannot start the video service: '

# A local display no X server runs on, and a TCP one nothing listens on (an ssh -X
# display whose connection has gone).
dead=7700
while [[ -e /tmp/.X11-unix/X$dead || -e /tmp/.X$dead-lock ]]; do dead=$((dead + 1)); done
tcp=10
while (exec 3<>"/dev/tcp/127.0.0.1/$((6000 + tcp))") 2>/dev/null; do tcp=$((tcp + 1)); done

# expect PROGRAM NOTE [ASSIGNMENT...]: run without DISPLAY and SDL_VIDEODRIVER, plus
# the assignments; status 1, nothing on stdout, and stderr the one line that starts
# with $start and ends with " (NOTE)".
expect() {
  local program=$1 note=$2 name
  shift 2
  name="$(basename "$program") $(if (($#)); then printf '%q ' "$@"; else echo '(no DISPLAY)'; fi)"
  env -u DISPLAY -u SDL_VIDEODRIVER "$@" timeout 60 "$program" </dev/null >"$work/out" 2>"$work/err"
  local status=$?
  [[ $status == 1 ]] || fail "$name ended with status $status, not 1"
  [[ -s $work/out ]] && fail "$name wrote on stdout: $(head -c 200 "$work/out" | od -c | head -3)"
  local line
  line=$(cat "$work/err")
  if [[ $(wc -l <"$work/err") != 1 || $line != "$start"?*" ($note)" ]]; then
    fail "$name: stderr is not the one line ending in \"($note)\": $(head -c 300 "$work/err" | od -c | head -5)"
  fi
  echo "$name: $line"
}

for program in "$@"; do
  expect "$program" 'DISPLAY is not set'
  expect "$program" 'DISPLAY is not set' DISPLAY=
  expect "$program" "cannot open the X display DISPLAY=\":$dead\"" DISPLAY=":$dead"
  expect "$program" "cannot open the X display DISPLAY=\"localhost:$tcp.0\"" DISPLAY="localhost:$tcp.0"
  expect "$program" "cannot open the X display DISPLAY=\":$dead?x\"" DISPLAY=":$dead"$'\n'x
  expect "$program" 'the video driver SDL_VIDEODRIVER="nosuchdriver" is unknown or cannot run here' \
    SDL_VIDEODRIVER=nosuchdriver
  expect "$program" "cannot open the X display DISPLAY=\":$dead\"" SDL_VIDEODRIVER=X11 DISPLAY=":$dead"

  # On a terminal of its own (script(1) gives it a pseudo-terminal): no escape codes.
  name=$(basename "$program")
  env -u DISPLAY -u SDL_VIDEODRIVER TERM=xterm timeout 60 script -qec "$program" /dev/null \
    </dev/null >"$work/tty" 2>&1
  status=$?
  [[ $status == 1 ]] || fail "$name on a terminal ended with status $status, not 1"
  if grep -q $'\e' "$work/tty"; then
    fail "$name took over the terminal: $(head -c 120 "$work/tty" | od -c | head -4)"
  fi
  grep -q "^$start" "$work/tty" || fail "$name on a terminal did not say why: $(head -c 300 "$work/tty")"
done
exit $failed
