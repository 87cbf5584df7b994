#!/usr/bin/env bash
# package_test.sh - programs built outside the tree against the Windows package
# folder, as its users build them, and run under Wine:
#   - tests/install/consumer/main.cpp with the flags of the folder's own genv.pc
#     (pkg-config --define-prefix, PKG_CONFIG_LIBDIR on the folder), the flags after
#     the source and before it, and with its CMake package (genv::genv, genv_static),
#     found through CMAKE_PREFIX_PATH with the project's toolchain file;
#   - examples first_window.cpp and text_layout.cpp from the folder's examples/,
#     whose windows must show the pictures of examples/NAME.png pixel for pixel (the
#     latter in DejaVu Sans, loaded from the folder the program runs in).
#
#     package_test.sh WINE_RUN PACKAGE_DIR TOOLCHAIN_FILE SOURCE_DIR
#
# Runs on $DISPLAY, the X server Wine draws on.
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 4 )) || { echo "usage: package_test.sh WINE_RUN PACKAGE_DIR TOOLCHAIN_FILE SOURCE_DIR" >&2; exit 2; }
wine_run=$(realpath "$1") pkg=$(realpath "$2") toolchain=$(realpath "$3") src=$(realpath "$4")
cxx=x86_64-w64-mingw32-g++-posix
work=$(mktemp -d "${TMPDIR:-/tmp}/package_test.XXXXXX") || exit 2
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"

flags=$(PKG_CONFIG_LIBDIR=$pkg/lib/pkgconfig pkg-config --define-prefix --cflags --libs genv) \
  || { echo "FAIL: pkg-config does not read the folder's genv.pc" >&2; exit 1; }
echo "genv.pc: $flags"
# shellcheck disable=SC2086  # the flags are words
$cxx -std=c++17 -Wall -Wextra "$src/tests/install/consumer/main.cpp" $flags -o "$work/after.exe" \
  || fail "the consumer does not build with genv.pc's flags after the source"
# shellcheck disable=SC2086
$cxx -std=c++17 $flags "$src/tests/install/consumer/main.cpp" -o "$work/before.exe" \
  || fail "the consumer does not build with genv.pc's flags before the source"
cmake -S "$src/tests/install/consumer" -B "$work/cmake" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_PREFIX_PATH="$pkg" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 \
  || { fail "the consumer does not build with the CMake package:"; tail -n 20 "$work/cmake.log" >&2; }
for exe in "$work/after.exe" "$work/before.exe" "$work/cmake/genv_consumer.exe" "$work/cmake/genv_consumer_static.exe"; do
  [[ -e $exe ]] || continue
  (cd "$work" && "$wine_run" "$exe" "$work/out.bmp" </dev/null) || fail "$(basename "$exe") failed under Wine"
done

# An example's window against its picture. Wine draws a window's frame itself (no
# window manager here), so the client area is found inside the X window: the frame
# is as wide on the left, the right and the bottom, and the caption adds to the top.
check_example() {
  local name=$1
  local want=$src/examples/$name.png
  mkdir -p "$work/$name"
  cp "$pkg/examples/$name.cpp" "$pkg/examples/DejaVuSans.ttf" "$work/$name/"
  # shellcheck disable=SC2086
  $cxx -std=c++17 -Wall -Wextra "$work/$name/$name.cpp" $flags -o "$work/$name/$name.exe" \
    || { fail "$name does not build against the folder"; return; }
  (cd "$work/$name" && exec "$wine_run" "./$name.exe" </dev/null >"$work/$name/out" 2>&1) &
  pid=$!
  await_window "6[4-9][0-9]"
  [[ -n $win ]] || { fail "$name: no window within 15 s: $(cat "$work/$name/out")"; return; }
  sleep 1.5  # drawn and shown
  local info x y w h cw ch border
  info=$(xwininfo -id "$win")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  read -r cw ch < <(identify -format '%w %h' "$want")
  border=$(( (w - cw) / 2 ))
  xwd -root -silent | convert xwd:- -crop "${cw}x${ch}+$((x + border))+$((y + h - ch - border))" +repage \
    "$work/$name/shown.png"
  local diff
  diff=$(compare -metric AE "$want" "$work/$name/shown.png" null: 2>&1)
  if [[ $diff != 0 ]]; then
    fail "$name: the window differs from examples/$name.png in $diff pixels ($(
      compare "$want" "$work/$name/shown.png" -compose src -highlight-color white -lowlight-color black \
        txt:- 2>/dev/null | awk -F'[ ,:]' '/#FFFFFF/ {print "first at (" $1 ", " $2 ")"; exit}'))"
    cp "$work/$name/shown.png" "${TMPDIR:-/tmp}/package_test_$name.png" 2>/dev/null &&
      echo "  (the window as shown: ${TMPDIR:-/tmp}/package_test_$name.png)" >&2
  fi
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key Escape
  await_exit "$name after Esc"
  [[ $status == 0 ]] || fail "$name: status $status after Esc, not 0"
}
check_example first_window
check_example text_layout
exit $failed
