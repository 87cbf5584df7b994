#!/usr/bin/env bash
# install_lines_test.sh - the guide's apt-get lines against scripts/setup-deps, which CI
# installs from: every package a line names is one setup-deps installs (so a name is
# never misspelt or gone), and the guide's install line and each CI file's name every
# library a build of genv with genv-run needs, and bubblewrap where genv-grade sandboxes.
#
#     install_lines_test.sh SOURCE_DIR
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 1 )) || { echo "usage: install_lines_test.sh SOURCE_DIR" >&2; exit 2; }
guide=$1/docs/guide.md setup=$1/scripts/setup-deps
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every package setup-deps lists, from its groups' arrays.
groups='source <(sed -n "/^build=(/,/^groups=/p" "$1"); echo "${build[@]} ${web[@]} ${test[@]} ${windows[@]}"'
known=" $(bash -c "$groups" _ "$setup") "
[[ $known == *" libsdl1.2-dev "* ]] || { echo "FAIL: no packages read from $setup"; exit 1; }

# The libraries a build with genv-run (CMake's default) cannot do without.
needed=(build-essential cmake pkg-config libsdl1.2-dev libfreetype-dev libpng-dev libgif-dev)
# LABEL|LINE of each apt-get install in the guide: the install line, then the CI files'.
mapfile -t lines < <(grep -n 'apt-get install' "$guide")
(( ${#lines[@]} >= 3 )) || fail "the guide has ${#lines[@]} apt-get install lines, not 3 or more"
for entry in "${lines[@]}"; do
  number=${entry%%:*} line=${entry#*:}
  words=${line##*apt-get install}
  packages=()
  for w in $words; do [[ $w == -* ]] || packages+=("$w"); done
  for p in "${packages[@]}"; do
    [[ $p == git ]] && continue  # a CI job's own, to fetch genv's source
    [[ $known == *" $p "* ]] || fail "guide.md:$number: $p is not a package scripts/setup-deps installs"
  done
  for p in "${needed[@]}"; do
    [[ " ${packages[*]} " == *" $p "* ]] || fail "guide.md:$number does not install $p: $line"
  done
done
# The install line (the first) and GitHub's runner (which allows user namespaces) name
# bubblewrap, genv-grade's sandbox.
for i in 0 1; do
  [[ ${lines[$i]:-} == *" bubblewrap"* ]] || fail "guide.md:${lines[$i]%%:*} does not install bubblewrap"
done

if (( failures > 0 )); then exit 1; fi
echo "the guide's install lines name every package, each one setup-deps installs"
