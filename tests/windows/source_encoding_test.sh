#!/usr/bin/env bash
# source_encoding_test.sh - under Wine (ANSI code page 1250), a program whose source
# was saved in Windows-1250 shows what the same program saved in UTF-8 shows: the
# window's caption, the built-in font's text (through utf8_to_latin2) and TrueType
# text, pixel for pixel.
#
#     source_encoding_test.sh WINE_RUN X_CLOSE UTF8_SOURCE.exe CP1250_SOURCE.exe FONT.ttf
#
# Runs on $DISPLAY, the X server Wine draws on.
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 5 )) || { echo "usage: source_encoding_test.sh WINE_RUN X_CLOSE UTF8.exe CP1250.exe FONT" >&2; exit 2; }
wine_run=$(realpath "$1") x_close=$(realpath "$2") font=$(realpath "$5")
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"
make_work source_encoding_test
caption='Kovács Éva'

for exe in "$3" "$4"; do
  name=$(basename "$exe" .exe)
  "$wine_run" "$(realpath "$exe")" "$font" "$work/$name.bmp" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  pid=$!
  win=
  for _ in {1..300}; do
    grep -q '^ready' "$work/$name.out" 2>/dev/null &&
      win=$(xdotool search --name "^$caption\$" 2>/dev/null | head -n 1)
    [[ -n $win ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [[ -z $win ]]; then
    fail "$name: no window captioned \"$caption\" within 15 s; the captions: \
$(for w in $(xdotool search --name . 2>/dev/null); do xdotool getwindowname "$w"; done | sort -u | tr '\n' '|')"
    fail "$name: stdout $(cat "$work/$name.out"), stderr $(cat "$work/$name.err")"
    kill "$pid" 2>/dev/null
  else
    echo "$name: window $win captioned \"$(xdotool getwindowname "$win")\""
    "$x_close" "$win"
  fi
  await_exit "$name"
done
if [[ -s $work/utf8_source.bmp && -s $work/cp1250_source.bmp ]]; then
  cmp -s "$work/utf8_source.bmp" "$work/cp1250_source.bmp" ||
    fail "the screens differ: $(cmp "$work/utf8_source.bmp" "$work/cp1250_source.bmp")"
  # Not blank: the two texts cover many pixels (the picture is 360 x 60, 32 bits).
  lit=$(od -An -v -tu1 -j54 "$work/utf8_source.bmp" | tr -s ' ' '\n' | grep -cv '^0*$')
  (( lit > 1000 )) || fail "the screen is nearly blank ($lit non-zero bytes)"
else
  fail "a screen was not saved"
fi
exit "$failed"
