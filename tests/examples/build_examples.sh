#!/usr/bin/env bash
# build_examples.sh - installs a genv build tree into a fresh prefix and builds every
# example of examples/ against it twice: with CMake (find_package(genv CONFIG), through
# examples/CMakeLists.txt) into OUT/cmake/ and with `pkg-config --cflags --libs genv`
# into OUT/pkgconfig/. Warnings are errors: the examples are read by beginners.
#
#   build_examples.sh BUILD_DIR EXAMPLES_DIR OUT CMAKE CXX [CXXFLAGS]
#
# SPDX-License-Identifier: Zlib
set -euo pipefail

build_dir=$1 examples=$2 out=$3 cmake=$4 cxx=$5 cxxflags=${6:-}
rm -rf "$out"
mkdir -p "$out/pkgconfig"
prefix=$out/prefix

step() { printf '== %s\n' "$*"; }

step "install into $prefix"
"$cmake" --install "$build_dir" --prefix "$prefix" >"$out/install.log" || { cat "$out/install.log"; exit 1; }

step "examples through find_package(genv CONFIG)"
"$cmake" -S "$examples" -B "$out/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="-Werror $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$cxxflags" \
  -DCMAKE_BUILD_TYPE=Release >"$out/configure.log" || { cat "$out/configure.log"; exit 1; }
"$cmake" --build "$out/cmake-build" -j2
mkdir -p "$out/cmake"
for source in "$examples"/*.cpp; do
  name=$(basename "$source" .cpp)
  cp "$out/cmake-build/$name" "$out/cmake/$name"
done

step "examples through pkg-config"
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name genv.pc -print -quit)")
export PKG_CONFIG_PATH
flags=$(pkg-config --cflags --libs genv)
echo "pkg-config --cflags --libs genv: $flags"
for source in "$examples"/*.cpp; do
  name=$(basename "$source" .cpp)
  # shellcheck disable=SC2086  # the flags are words
  "$cxx" -std=c++17 -Wall -Wextra -Werror $cxxflags "$source" $flags -o "$out/pkgconfig/$name"
done
echo "built: $(cd "$out/cmake" && echo *)"
