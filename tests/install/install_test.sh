#!/usr/bin/env bash
# install_test.sh - installs a genv build tree into a temporary prefix and builds and runs
# a small consumer against it twice: through find_package(genv CONFIG) and through
# `pkg-config --cflags --libs genv`. Passes when both build and both runs exit 0.
#
#   install_test.sh BUILD_DIR CONSUMER_SOURCE_DIR WITH_XVFB CMAKE CXX [CXXFLAGS]
set -euo pipefail

build_dir=$1 consumer=$2 with_xvfb=$3 cmake=$4 cxx=$5 cxxflags=${6:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/genv-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

step() { printf '== %s\n' "$*"; }

step "install into $prefix"
"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
for f in include/graphics.hpp bin/spring; do
  [[ -f $prefix/$f ]] || { echo "missing after install: $f"; exit 1; }
done
lib=$(find "$prefix" -name libgenv.a -print -quit)
pc=$(find "$prefix" -name genv.pc -print -quit)
config=$(find "$prefix" -name genvConfig.cmake -print -quit)
for f in "$lib" "$pc" "$config"; do
  [[ -n $f ]] || { echo "install lacks libgenv.a, genv.pc or genvConfig.cmake"; exit 1; }
done
[[ -f $(dirname "$config")/genvConfigVersion.cmake ]] || { echo "no genvConfigVersion.cmake"; exit 1; }

step "consumer through find_package(genv CONFIG)"
"$cmake" -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$cxxflags" \
  -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/cmake-build"

step "consumer through pkg-config"
PKG_CONFIG_PATH=$(dirname "$pc")
export PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs genv)
echo "pkg-config --cflags --libs genv: $flags"
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++17 -Wall -Wextra $cxxflags "$consumer/main.cpp" $flags -o "$work/pc-consumer"

status=0
for app in "$work/cmake-build/genv_consumer" "$work/pc-consumer"; do
  step "run $(basename "$app")"
  if "$with_xvfb" 64x48 "$app" "$work/$(basename "$app").bmp"; then
    echo "ok"
  else
    echo "FAILED: $app exited with $?"
    status=1
  fi
done
exit "$status"
