#!/usr/bin/env bash
# no_display_test.sh - programs started without a display (no DISPLAY, no
# SDL_VIDEODRIVER, as over ssh) end with status 1 and one line on stderr saying that
# the video service could not start, and leave the terminal alone: run on a terminal
# of their own, they write no escape sequences. The line without a terminal must be
# the only output, on stderr.
#
#     no_display_test.sh program...
set -uo pipefail
(( $# >= 1 )) || { echo "usage: no_display_test.sh program..." >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/no_display_test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
line='^genv: cannot start the video service: .+$'

for program in "$@"; do
  name=$(basename "$program")
  # Without a terminal: status 1, stdout empty, exactly the one line on stderr.
  env -u DISPLAY -u SDL_VIDEODRIVER timeout 60 "$program" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [[ $status == 1 ]] || fail "$name ended with status $status, not 1"
  [[ -s $work/out ]] && fail "$name wrote on stdout: $(head -c 200 "$work/out" | od -c | head -3)"
  [[ $(wc -l <"$work/err") == 1 ]] && grep -Eq "$line" "$work/err" \
    || fail "$name's stderr is not the one line: $(head -c 300 "$work/err")"

  # On a terminal of its own (script(1) gives it a pseudo-terminal): no escape codes.
  env -u DISPLAY -u SDL_VIDEODRIVER TERM=xterm timeout 60 script -qec "$program" /dev/null \
    </dev/null >"$work/tty" 2>&1
  status=$?
  [[ $status == 1 ]] || fail "$name on a terminal ended with status $status, not 1"
  if grep -q $'\e' "$work/tty"; then
    fail "$name took over the terminal: $(head -c 120 "$work/tty" | od -c | head -4)"
  fi
  grep -Eq "${line%\$}" "$work/tty" || fail "$name on a terminal did not say why: $(head -c 300 "$work/tty")"
  echo "$name: $(cat "$work/err")"
done
exit $failed
