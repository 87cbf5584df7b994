#!/usr/bin/env bash
# demo_frames_test.sh - the demo's frames under Wine are the native demo's frames,
# pixel for pixel: spring_frame (tests/web/spring_frame.cpp) replays the same ticks
# and keys through the demo's own frame and key functions natively, on a virtual X
# server of the same size, and under Wine, and the BMP files it saves must be the
# same. Then the real spring.exe runs full screen under Wine until Esc, started from a
# console and started as Explorer starts it.
#
#     demo_frames_test.sh WITH_XVFB NATIVE_SPRING_FRAME WINE_RUN SPRING_FRAME.exe SPRING.exe
#
# Runs on $DISPLAY, the X server Wine draws on, whose size is $GENV_SCREEN (WxH).
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 5 )) || { echo "usage: demo_frames_test.sh WITH_XVFB NATIVE_SPRING_FRAME WINE_RUN SPRING_FRAME.exe SPRING.exe" >&2; exit 2; }
with_xvfb=$1 native=$2 wine_run=$3 frame_exe=$4 spring_exe=$5
screen=${GENV_SCREEN:?the X screen size WxH}
[[ -x $native ]] || { echo "FAIL: no native spring_frame at $native (make test-windows builds it)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/demo_frames_test.XXXXXX") || exit 2
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"

# The first differing pixel of two BMP files of 32 bits per pixel (SDL's own), rows
# bottom up after the 54-byte header.
first_difference() {
  local at width height
  at=$(cmp "$1" "$2" 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p')
  [[ -n $at ]] || { echo "the files differ in length"; return; }
  width=$(od -An -tu4 -j18 -N4 "$1" | tr -d ' ')
  height=$(od -An -tu4 -j22 -N4 "$1" | tr -d ' ')
  local pixel=$(( (at - 1 - 54) / 4 ))
  if (( pixel < 0 )); then echo "the headers differ at byte $at"; return; fi
  echo "first at pixel ($(( pixel % width )), $(( height - 1 - pixel / width )))"
}

# Scripts of ticks (tN) and key presses (kC): at rest, swinging after a push of the
# mass keys, with the damping lowered below 0, and the mass halved to nothing.
scripts=("t1" "t60 k43 t40" "k115 k115 t150 k119 t30" "k45 k45 k45 k45 t90")
for i in "${!scripts[@]}"; do
  # shellcheck disable=SC2086  # the steps are words
  "$with_xvfb" "$screen" "$native" "$work/native_$i.bmp" ${scripts[$i]} || fail "native spring_frame ${scripts[$i]} failed"
  # shellcheck disable=SC2086
  "$wine_run" "$frame_exe" "$work/wine_$i.bmp" ${scripts[$i]} </dev/null || fail "spring_frame.exe ${scripts[$i]} failed under Wine"
  if [[ -e $work/native_$i.bmp && -e $work/wine_$i.bmp ]]; then
    if cmp -s "$work/native_$i.bmp" "$work/wine_$i.bmp"; then
      echo "frame after ${scripts[$i]}: the same"
    else
      fail "frame after ${scripts[$i]}: $(first_difference "$work/native_$i.bmp" "$work/wine_$i.bmp")"
    fi
  fi
done

# The demo itself, started from a console and as a double-click in Explorer starts it
# (`start`: a console window of its own, which Wine brings to the front after the
# demo's window): full screen, the spring hangs from the top edge in the middle column
# (white), the frames move on (the plots scroll), Esc ends it with 0.
starts=("from a console|" "as from Explorer|start /wait /unix")
for case in "${starts[@]}"; do
  how=${case%%|*}
  read -ra via <<<"${case#*|}"
  "$wine_run" "${via[@]}" "$spring_exe" </dev/null >"$work/spring.out" 2>&1 &
  pid=$!
  shown=
  for _ in {1..200}; do
    sleep 0.1
    xwd -root -silent | convert xwd:- -crop "1x1+$(( ${screen%x*} / 2 ))+0" txt:- 2>/dev/null | grep -qi '#FFFFFF' \
      && { shown=yes; break; }
  done
  if [[ -z $shown ]]; then
    fail "spring.exe $how: no white spring at the top of the middle column within 20 s: $(
      cat "$work/spring.out")"
    xwd -root -silent | convert xwd:- "${TMPDIR:-/tmp}/demo_frames_test_screen.png" &&
      echo "  (the screen: ${TMPDIR:-/tmp}/demo_frames_test_screen.png)" >&2
  fi
  xwd -root -silent | convert xwd:- "$work/a.png"
  sleep 0.5
  xwd -root -silent | convert xwd:- "$work/b.png"
  [[ $(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1) != 0 ]] \
    || fail "spring.exe $how: the screen stands still for 0.5 s"
  xdotool key Escape
  await_exit "spring.exe $how after Esc"
  [[ $status == 0 ]] || fail "spring.exe $how: status $status after Esc, not 0"
done
exit $failed
