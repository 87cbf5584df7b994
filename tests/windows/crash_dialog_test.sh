#!/usr/bin/env bash
# crash_dialog_test.sh - a crash under genv-run.exe and genv-grade.exe is reported as a
# crash, at once, where Wine shows its crash dialog ("Program Error", which holds the
# crashed program until someone closes it), as on a student's Wine: in a Wine prefix of
# its own that keeps the dialog, on an X server of its own (one prefix per X server).
# First the premise: the crashing program run alone shows the dialog. Then genv-run.exe
# on it and on a genv program that crashes after its first event (status 3, the
# exception named, not a timeout), genv-grade.exe on it ("crashed: access violation"),
# and no dialog or debugger left.
#
#     crash_dialog_test.sh WITH_XVFB WINE_RUN GENV_RUN.exe GENV_GRADE.exe CRASH.exe HANG_PROBE.exe
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
usage="usage: crash_dialog_test.sh WITH_XVFB WINE_RUN GENV_RUN.exe GENV_GRADE.exe CRASH.exe HANG_PROBE.exe"
if [[ ${1:-} != --inside ]]; then
  (( $# == 6 )) || { echo "$usage" >&2; exit 2; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/crash_dialog_test.XXXXXX") || exit 2
  # In English, for the dialog's title.
  export WINEPREFIX=$work/prefix GENV_WINE_CRASH_DIALOG=on LANG=C.UTF-8 LC_ALL=C.UTF-8
  "$1" 640x480 "$0" --inside "$work" "${@:2}"
  status=$?
  WINEPREFIX=$work/prefix "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null
  rm -rf "$work"
  exit $status
fi
work=$2 wine_run=$3 run_exe=$4 grade_exe=$5 crash=$6 hang_exe=$7
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null' EXIT
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"
cd "$work" || exit 2
"$wine_run" cmd /c exit 0 >/dev/null 2>&1 || { echo "FAIL: Wine does not start" >&2; exit 1; }

# dialog_shown: a shown window named "Program Error" (its id in $win).
dialog_shown() {
  win=
  for _ in {1..200}; do
    win=$(xdotool search --onlyvisible --name "Program Error" 2>/dev/null | head -n 1)
    [[ -n $win ]] && return 0
    sleep 0.1
  done
  return 1
}
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

"$wine_run" "$crash" </dev/null >alone.out 2>&1 &
pid=$!
dialog_shown || { echo "FAIL: the crashing program alone shows no crash dialog: this Wine keeps none" >&2; exit 1; }
"$wineserver" -k 2>/dev/null
wait "$pid"
pid=
"$wine_run" cmd /c exit 0 >/dev/null 2>&1

printf 'key a\n' >one_key.txt
printf 'shot start\nkey Escape\nend 0\n' >hw.txt
for c in "crash|$crash" "gcrash|$hang_exe crash"; do
  name=${c%%|*} program=${c#*|}
  # shellcheck disable=SC2086  # the program and its word
  "$wine_run" "$run_exe" --timeout 60 --script one_key.txt --out x --result "$name.json" -- $program \
    </dev/null >"$name.out" 2>&1
  status=$?
  [[ $status == 3 ]] || fail "$name under genv-run.exe: status $status, not 3: $(tr -d '\r' <"$name.out")"
  grep -q '"crash": "access violation (0xC0000005)"' "$name.json" ||
    fail "$name under genv-run.exe: the result says $(cat "$name.json" 2>/dev/null)"
done

mkdir -p class ref
cp "$crash" class/crashes.exe
python3 - ref/start.png <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\0" + b"\0\0\xff" * 41 for _ in range(29))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 41, 29, 8, 2, 0, 0, 0))
                              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
"$wine_run" "$grade_exe" --script hw.txt --expect ref --timeout 60 class/crashes.exe </dev/null 2>&1 |
  tr -d '\r' >grade.out
grep -q "^1/1 crashes: crashed: access violation (0xC0000005)" grade.out ||
  fail "genv-grade.exe: not a crash: $(cat grade.out)"

xdotool search --onlyvisible --name "Program Error" >/dev/null 2>&1 && fail "a crash dialog is left"
pgrep -f 'winedbg' >/dev/null && [[ -n $(for p in $(pgrep -f winedbg); do
  tr '\0' '\n' </proc/"$p"/environ 2>/dev/null | grep -x "WINEPREFIX=$WINEPREFIX"; done) ]] &&
  fail "a debugger of Wine's is left"
exit $failed
