#!/usr/bin/env bash
# deb_test.sh - genv's Debian packages, built as `make deb` builds them (scripts/make-deb:
# dpkg-buildpackage, then lintian, which fails the build on an error), and used from a
# temporary root they are unpacked into (dpkg-deb -x), as a lab's machine would use
# them installed:
#   - each package holds its files (the table below), nothing of another's, and has the
#     version of CMakeLists.txt's project();
#   - the dependencies are computed, and SDL 1.2 is either library
#     (libsdl1.2debian | libsdl1.2-compat); libgenv1 has a shlibs file;
#   - examples/first_window.cpp built against the packaged genv.pc loads the packaged
#     libgenv.so.1, and the packaged genv-run runs it without a display: its shot is
#     examples/first_window.png pixel for pixel; the packaged demo runs under it too;
#   - the packaged genv-grade grades first_window.cpp with the packaged genv.pc: it passes;
#   - a program built with the packaged CMake package (genv::genv) runs.
#
#     deb_test.sh SOURCE_DIR OUT_DIR [JOBS]
#
# OUT_DIR receives the packages and the build's logs (build.log, lintian.log).
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 2 || $# == 3 )) || { echo "usage: deb_test.sh SOURCE_DIR OUT_DIR [JOBS]" >&2; exit 2; }
src=$(realpath "$1") out=$2 jobs=${3:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/deb_test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
step() { printf '== %s\n' "$*"; }

step "the packages (scripts/make-deb)"
DEB_BUILD_OPTIONS="noautodbgsym nocheck" "$src/scripts/make-deb" "$out" "$jobs" || { fail "make-deb"; exit 1; }
out=$(realpath "$out")
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(sed -n 's/^project(genv VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")

# package file...: what each package must hold (paths below the root).
contents=(
  "libgenv1 usr/lib/$arch/libgenv.so.1 usr/share/doc/libgenv1/copyright"
  "libgenv-dev usr/include/genv/graphics.hpp usr/lib/$arch/libgenv.so usr/lib/$arch/libgenv.a
     usr/lib/$arch/pkgconfig/genv.pc usr/lib/$arch/pkgconfig/genv-static.pc
     usr/lib/$arch/cmake/genv/genvConfig.cmake usr/lib/$arch/cmake/genv/genvConfigVersion.cmake"
  "genv-tools usr/bin/genv-run usr/bin/genv-grade"
  "genv-spring usr/bin/spring"
)
root=$work/root
for entry in "${contents[@]}"; do
  read -r -a words <<<"$(tr '\n' ' ' <<<"$entry")"
  package=${words[0]}
  deb=$(compgen -G "$out/${package}_*.deb" | head -n 1)
  [[ -n $deb ]] || { fail "no package $package in $out"; continue; }
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's#^\./##')
  for f in "${words[@]:1}"; do
    grep -qxF "$f" <<<"$listing" || fail "$package does not hold $f"
  done
  [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] ||
    fail "$package's version is $(dpkg-deb -f "$deb" Version), not project()'s $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$package: Depends: $depends"
  if [[ $package != libgenv-dev ]]; then
    [[ $depends == *"libc6 (>="* ]] || fail "$package's dependencies are not computed: $depends"
  fi
done
# The library and the demo need no SDL of their own choosing: either SDL 1.2 will do.
[[ $(dpkg-deb -f "$out"/libgenv1_*.deb Depends) =~ libsdl1\.2debian\ \(\>=\ [0-9.]+\)\ \|\ libsdl1\.2-compat ]] ||
  fail "libgenv1 does not take libsdl1.2debian | libsdl1.2-compat"
dpkg-deb -I "$out"/libgenv1_*.deb shlibs | grep -q '^libgenv 1 libgenv1' ||
  fail "libgenv1 has no shlibs file for libgenv.so.1"
# Only the development package holds the link-time name, only the library the soname.
dpkg-deb -c "$out"/libgenv1_*.deb | awk '{print $6}' | grep -q '/libgenv\.so$' && fail "libgenv1 holds libgenv.so"
dpkg-deb -c "$out"/libgenv-dev_*.deb | awk '{print $6}' | grep -q '/libgenv\.so\.1' &&
  fail "libgenv-dev holds libgenv.so.1"

libdir=$root/usr/lib/$arch
step "a program built against the packaged genv.pc, run by the packaged genv-run"
flags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs genv) || fail "pkg-config genv"
echo "genv.pc: $flags"
# shellcheck disable=SC2086  # the flags are words
g++ -Wall -Wextra "$src/examples/first_window.cpp" $flags -o "$work/first_window" ||
  fail "first_window does not build against the packaged genv.pc"
loaded=$(ldd "$work/first_window" | awk '$1 == "libgenv.so.1" {print $3}')
[[ $(realpath "$loaded") == $(realpath "$libdir/libgenv.so.1") ]] ||
  fail "first_window loads libgenv.so.1 from '$loaded', not the packaged one"
run=$root/usr/bin/genv-run
printf 'shot first_window\n' >"$work/first.txt"
env -u DISPLAY "$run" --size 1024x768 --script "$work/first.txt" --out "$work/shots" -- "$work/first_window" ||
  fail "the packaged genv-run does not run first_window"
diff=$(compare -metric AE "$src/examples/first_window.png" "$work/shots/first_window.png" null: 2>&1)
[[ $diff == 0 ]] || fail "first_window's shot differs from examples/first_window.png: $diff"

step "the packaged demo under the packaged genv-run"
printf 'ticks 5\nshot spring\n' >"$work/spring.txt"
env -u DISPLAY LD_LIBRARY_PATH="$libdir" "$run" --size 640x480 --script "$work/spring.txt" \
  --out "$work/shots" -- "$root/usr/bin/spring" || fail "the packaged spring does not run under genv-run"
[[ $(identify -format '%wx%h' "$work/shots/spring.png" 2>/dev/null) == 640x480 ]] ||
  fail "no 640x480 shot of the packaged spring"

step "the packaged genv-grade, which compiles with the packaged genv.pc"
mkdir -p "$work/class" "$work/ref"
cp "$src/examples/first_window.cpp" "$work/class/anna.cpp"
cp "$src/examples/first_window.png" "$work/ref/"
env -u DISPLAY "$root/usr/bin/genv-grade" --script "$work/first.txt" --expect "$work/ref" --size 1024x768 \
  --jobs 1 --json "$work/grade.json" "$work/class/anna.cpp" || fail "the packaged genv-grade does not pass anna"
grep -q '"score": 1' "$work/grade.json" || fail "genv-grade's results.json: $(cat "$work/grade.json")"

step "a program built with the packaged CMake package"
if cmake -S "$src/tests/install/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$root/usr" \
     >"$work/cmake.log" 2>&1 && cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1; then
  SDL_VIDEODRIVER=dummy "$work/cmake/genv_consumer" "$work/out.bmp" ||
    fail "the consumer built with the packaged CMake package fails"
else
  fail "the consumer does not build with the packaged CMake package:"; tail -n 20 "$work/cmake.log" >&2
fi
exit $failed
