#!/usr/bin/env bash
# run_tests.sh - runs the Windows build's tests under Wine: one virtual X server for
# the whole run, one Wine prefix made afresh for it, and a Hungarian locale, so that
# Wine's ANSI code page is Windows-1250 as on a Hungarian Windows.
#
#     tests/windows/run_tests.sh BUILD_DIR [ctest arguments...]
#
# The locale hu_HU.UTF-8 is used when the machine has it (locale -a); otherwise it is
# made from glibc's sources with localedef into BUILD_DIR/locale, which LOCPATH then
# names (no root, and the machine's locales stay as they are).
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# >= 1 )) || { echo "usage: run_tests.sh BUILD_DIR [ctest arguments...]" >&2; exit 2; }
build=$(cd "$1" && pwd) || exit 2
shift
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts
screen=1920x1080

if ! locale -a 2>/dev/null | grep -qix 'hu_HU\.utf-\?8'; then
  if [[ ! -e $build/locale/hu_HU.UTF-8/LC_CTYPE ]]; then
    mkdir -p "$build/locale"
    localedef -i hu_HU -f UTF-8 "$build/locale/hu_HU.UTF-8" 2>"$build/locale/localedef.log" ||
      [[ -e $build/locale/hu_HU.UTF-8/LC_CTYPE ]] ||
      { echo "run_tests.sh: cannot make the locale hu_HU.UTF-8:" >&2; cat "$build/locale/localedef.log" >&2; exit 1; }
  fi
  export LOCPATH=$build/locale
fi
export LANG=hu_HU.UTF-8 LC_ALL=hu_HU.UTF-8
export GENV_SCREEN=$screen
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# A prefix of the run's own, under a name no earlier run used: a wineserver is found
# by its prefix folder's inode, and a new folder where an old one was may get the old
# inode and so an old server's state. Earlier runs' prefixes are stopped and removed.
for old in "$build"/wine-prefix.*; do
  [[ -d $old ]] || continue
  WINEPREFIX=$old "$wineserver" -k 2>/dev/null
  rm -rf "$old" "$old.lock"
done
export WINEPREFIX=$build/wine-prefix.$$

cd "$build" || exit 2
# The prefix is made (and its desktop process started) on this X server, once; Wine
# is stopped before the server goes away.
"$scripts/with-xvfb" "$screen" bash -c '
  "$1" cmd /c exit 0 >/dev/null 2>&1 || { echo "run_tests.sh: Wine does not start" >&2; exit 1; }
  wineserver=$2
  shift 2
  ctest "$@"
  status=$?
  "$wineserver" -k 2>/dev/null
  "$wineserver" -w 2>/dev/null
  exit $status
' run_tests "$scripts/wine-run" "$wineserver" --output-on-failure "$@"
status=$?
rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"
exit $status
