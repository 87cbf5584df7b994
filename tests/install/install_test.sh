#!/usr/bin/env bash
# install_test.sh - installs a genv build tree into a temporary prefix, checks the layout
# (the header under include/genv/, the versioned shared library, the static one, both
# pkg-config modules, the demo's run path) and builds and runs a small consumer against it:
# through find_package(genv CONFIG) with genv::genv and genv::genv_static, and through
# `pkg-config --cflags --libs genv` / `genv-static` with the flags before and after the
# source, also with a linker that drops unneeded libraries (-Wl,--as-needed, as on
# Ubuntu). Last it configures, builds and installs the project once more with the tests
# off, as a library-only install does, and checks that GoogleTest is not needed.
#
#   install_test.sh SOURCE_DIR BUILD_DIR CONSUMER_SOURCE_DIR WITH_XVFB CMAKE CXX [CXXFLAGS]
#
# SPDX-License-Identifier: Zlib
set -euo pipefail

source_dir=$1 build_dir=$2 consumer=$3 with_xvfb=$4 cmake=$5 cxx=$6 cxxflags=${7:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/genv-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

step() { printf '== %s\n' "$*"; }
fail() { echo "FAILED: $*"; exit 1; }
# run_logged LOG COMMAND...: runs the command, shows its output only when it fails.
run_logged() {
  local log=$1; shift
  "$@" >"$log" 2>&1 || { cat "$log"; fail "$*"; }
}
# installed_files PREFIX: the files and links below PREFIX, relative, sorted.
installed_files() { (cd "$1" && find . \( -type f -o -type l \) | sort); }
# loaded_genv PROGRAM: the real path of the libgenv.so.1 the program loads, or nothing.
loaded_genv() {
  local path
  path=$(ldd "$1" | awk '$1 == "libgenv.so.1" { print $3 }')
  [[ -z $path ]] || realpath "$path"
}

step "install into $prefix"
run_logged "$work/install.log" "$cmake" --install "$build_dir" --prefix "$prefix"
for f in include/genv/graphics.hpp bin/spring; do
  [[ -f $prefix/$f ]] || fail "missing after install: $f"
done
[[ ! -e $prefix/include/graphics.hpp ]] || fail "a bare include/graphics.hpp was installed"
so=$(find "$prefix" -name libgenv.so.1 -print -quit)
archive=$(find "$prefix" -name libgenv.a -print -quit)
pc=$(find "$prefix" -name genv.pc -print -quit)
config=$(find "$prefix" -name genvConfig.cmake -print -quit)
for f in "$so" "$archive" "$pc" "$config"; do
  [[ -n $f ]] || fail "install lacks libgenv.so.1, libgenv.a, genv.pc or genvConfig.cmake"
done
libdir=$(dirname "$so")
[[ -f $libdir/pkgconfig/genv-static.pc ]] || fail "no genv-static.pc"
[[ -f $(dirname "$config")/genvConfigVersion.cmake ]] || fail "no genvConfigVersion.cmake"
[[ -L $libdir/libgenv.so && -L $so ]] || fail "libgenv.so and libgenv.so.1 should be links"
readelf -d "$so" | grep -q 'Library soname: \[libgenv.so.1\]' || fail "libgenv.so.1 has no soname libgenv.so.1"

step "the installed demo finds the installed library through its run path"
# shellcheck disable=SC2016  # a literal $ORIGIN
readelf -d "$prefix/bin/spring" | grep -qF 'runpath: [$ORIGIN/' || fail "bin/spring has no \$ORIGIN run path"
so_real=$(realpath "$so")
[[ $(loaded_genv "$prefix/bin/spring") == "$so_real" ]] || fail "bin/spring does not load $so"

step "consumers through find_package(genv CONFIG)"
run_logged "$work/configure.log" "$cmake" -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$cxxflags" \
  -DCMAKE_BUILD_TYPE=Release
"$cmake" --build "$work/cmake-build"
apps=("$work/cmake-build/genv_consumer" "$work/cmake-build/genv_consumer_static")
[[ $(loaded_genv "${apps[0]}") == "$so_real" ]] || fail "genv_consumer does not load $so"
[[ -z $(loaded_genv "${apps[1]}") ]] || fail "genv_consumer_static loads libgenv.so.1"

step "consumers through pkg-config"
PKG_CONFIG_PATH=$libdir/pkgconfig
export PKG_CONFIG_PATH
# Both spellings of the include reach the installed header, and only it.
# shellcheck disable=SC2046  # the flags are words
printf '#include "graphics.hpp"\n#include <genv/graphics.hpp>\nint main() { return genv::key_escape; }\n' |
  "$cxx" -std=c++17 -x c++ -fsyntax-only -H $(pkg-config --cflags genv) - 2>"$work/includes.log" \
  || { cat "$work/includes.log"; fail "the header's two include spellings"; }
grep graphics.hpp "$work/includes.log"
if grep graphics.hpp "$work/includes.log" | grep -v -q -F "$prefix/"; then fail "a graphics.hpp outside the prefix"; fi
for module in genv genv-static; do
  flags=$(pkg-config --cflags --libs "$module")
  echo "pkg-config --cflags --libs $module: $flags"
  for as_needed in "" "-Wl,--as-needed"; do
    # shellcheck disable=SC2086  # the flags are words
    "$cxx" -std=c++17 -Wall -Wextra $cxxflags $as_needed $flags "$consumer/main.cpp" -o "$work/$module-before$as_needed"
    # shellcheck disable=SC2086
    "$cxx" -std=c++17 -Wall -Wextra $cxxflags $as_needed "$consumer/main.cpp" $flags -o "$work/$module-after$as_needed"
  done
  apps+=("$work/$module-before-Wl,--as-needed" "$work/$module-after-Wl,--as-needed")
done
[[ $(loaded_genv "$work/genv-before") == "$so_real" ]] || fail "the genv program does not load $so"
[[ -z $(loaded_genv "$work/genv-static-before") ]] || fail "the genv-static program loads libgenv.so.1"

status=0
for app in "${apps[@]}"; do
  step "run $(basename "$app")"
  if "$with_xvfb" 64x48 "$app" "$work/out.bmp"; then
    echo "ok"
  else
    echo "FAILED: $app exited with $?"
    status=1
  fi
done

step "a library-only build: without GoogleTest, and with the tests off"
lib_build=$work/lib-build
run_logged "$work/lib-configure.log" "$cmake" -S "$source_dir" -B "$lib_build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
grep -q "GoogleTest was not found: the tests are skipped" "$work/lib-configure.log" \
  || { cat "$work/lib-configure.log"; fail "no message that the tests are skipped"; }
run_logged "$work/lib-reconfigure.log" "$cmake" -S "$source_dir" -B "$lib_build" -DGENV_BUILD_TESTS=OFF
if grep -q GoogleTest "$work/lib-reconfigure.log"; then fail "GENV_BUILD_TESTS=OFF still looks for GoogleTest"; fi
run_logged "$work/lib-build.log" "$cmake" --build "$lib_build" -j4
run_logged "$work/lib-install.log" "$cmake" --install "$lib_build" --prefix "$work/lib-prefix"
# The same files as the full build installs (the configuration file names the build type).
diff <(installed_files "$prefix" | sed 's/-[a-z]*\.cmake$/.cmake/') \
     <(installed_files "$work/lib-prefix" | sed 's/-[a-z]*\.cmake$/.cmake/') \
  || fail "the library-only install differs from the full one"
exit "$status"
