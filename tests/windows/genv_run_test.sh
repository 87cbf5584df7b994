#!/usr/bin/env bash
# genv_run_test.sh - genv-run.exe under Wine gives what the Linux genv-run gives: the
# same script run on spring.exe and on the native demo makes the same shots (pixels,
# compared after decoding, by genv-run.exe's --expect and by ImageMagick) and the same
# GIF; a changed reference fails with its shot and pixel named; a program that prints
# its events reads the same events; a program not found, one that is no genv program,
# one that crashes and one that hangs give the statuses they give on Linux, the crash
# named by its exception code; a program's arguments reach it unchanged, and genv-run's
# own (a folder and a script named outside the ANSI code page) reach it as Unicode;
# shot names that are one file on Windows, and --out and --expect one folder in
# another case, are refused; what the program starts ends with it (its job); a
# program past the memory or the process limit is stopped with the limit's verdict.
#
#     genv_run_test.sh WINE_RUN GENV_RUN.exe SPRING.exe INPUT_PROBE.exe HANG_PROBE.exe LIMIT_PROBE.exe
#                      NATIVE_BUILD
#
# NATIVE_BUILD is a native build tree with bin/genv-run, spring/spring and
# genv/tools/run/tests/genv_run_input_probe (make test-windows builds them).
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
usage="usage: genv_run_test.sh WINE_RUN GENV_RUN.exe SPRING.exe INPUT_PROBE.exe HANG_PROBE.exe LIMIT_PROBE.exe"
(( $# == 7 )) || { echo "$usage NATIVE_BUILD" >&2; exit 2; }
wine_run=$1 run_exe=$2 spring_exe=$3 probe_exe=$4 hang_exe=$5 limit_exe=$6 native=$7
native_run=$native/bin/genv-run native_spring=$native/spring/spring
native_probe=$native/genv/tools/run/tests/genv_run_input_probe
for p in "$native_run" "$native_spring" "$native_probe"; do
  [[ -x $p ]] || { echo "FAIL: no native $p (make test-windows builds it)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/genv_run_test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"

# wine_genv_run NAME ARGS...: genv-run.exe under Wine; stdout and stderr (CR LF ends
# made LF) in $work/NAME.out and $work/NAME.err, the status in $status.
wine_genv_run() {
  local name=$1
  shift
  "$wine_run" "$run_exe" "$@" </dev/null >"$work/$name.out.crlf" 2>"$work/$name.err.crlf"
  status=$?
  tr -d '\r' <"$work/$name.out.crlf" >"$work/$name.out"
  tr -d '\r' <"$work/$name.err.crlf" >"$work/$name.err"
}
# same_pixels A.png B.png: the decoded pixels are equal; else names the first differing one.
same_pixels() {
  local width at
  convert "$1" -depth 8 rgb:"$work/a.rgb" && convert "$2" -depth 8 rgb:"$work/b.rgb" || return 1
  at=$(cmp "$work/a.rgb" "$work/b.rgb" 2>/dev/null | sed -n 's/.* byte \([0-9]*\).*/\1/p')
  if [[ -n $at ]]; then
    width=$(identify -format %w "$1")
    echo "first differing pixel ($(( (at - 1) / 3 % width )), $(( (at - 1) / 3 / width )))"
    return 1
  fi
  cmp -s "$work/a.rgb" "$work/b.rgb" || { echo "the sizes differ"; return 1; }
}

# The demo at rest, heavier and swinging, then with the damping lowered to nothing:
# on an odd-sized screen, every frame also in a GIF.
cat >"$work/demo.txt" <<'SCRIPT'
ticks 1
shot rest
key plus
ticks 40
shot heavy
key s s s s s
ticks 25
shot undamped
SCRIPT
screen=161x103
"$native_run" --size $screen --script "$work/demo.txt" --out "$work/native" --gif "$work/native/demo.gif" \
  -- "$native_spring" >"$work/native.log" 2>&1 || fail "native genv-run on the demo: $(cat "$work/native.log")"
wine_genv_run demo --size $screen --script "$work/demo.txt" --out "$work/wine" --gif "$work/wine/demo.gif" \
  --expect "$work/native" -- "$spring_exe"
[[ $status == 0 ]] || fail "genv-run.exe on spring.exe: status $status, not 0: $(cat "$work/demo.err")"
for shot in rest heavy undamped last; do
  if [[ ! -e $work/wine/$shot.png ]]; then
    fail "genv-run.exe made no $shot.png"
  elif result=$(same_pixels "$work/native/$shot.png" "$work/wine/$shot.png"); then
    echo "shot $shot: the same pixels"
  else
    fail "shot $shot differs from the native one: $result"
  fi
done
cmp -s "$work/native/demo.gif" "$work/wine/demo.gif" && echo "GIF: the same file" \
  || fail "the GIF differs from the native one ($(cmp "$work/native/demo.gif" "$work/wine/demo.gif" 2>&1))"

# A reference with one pixel changed: status 1, the shot and the pixel named, a diff.
cp -r "$work/native" "$work/changed"
convert "$work/native/heavy.png" -fill '#123456' -draw 'point 7,5' "$work/changed/heavy.png"
wine_genv_run changed --size $screen --script "$work/demo.txt" --out "$work/wine2" --expect "$work/changed" \
  -- "$spring_exe"
[[ $status == 1 ]] || fail "a changed reference: status $status, not 1: $(cat "$work/changed.err")"
grep -q "shot heavy differs from .*first differing pixel (7, 5)" "$work/changed.err" \
  || fail "a changed reference: the shot and its pixel are not named: $(cat "$work/changed.err")"
grep -q "shot rest differs\|shot undamped differs" "$work/changed.err" \
  && fail "a changed reference: an unchanged shot was reported: $(cat "$work/changed.err")"
[[ -e $work/wine2/heavy.diff.png ]] || fail "a changed reference: no heavy.diff.png"

# Keys, typed text (a Hungarian letter among it), the mouse, ticks and the close
# request reach the program as they do on Linux.
cat >"$work/input.txt" <<'SCRIPT'
type "aő"
key Left F1
mousemove 17 9
click 1
ticks 2
close
SCRIPT
"$native_run" --size 333x222 --script "$work/input.txt" --out "$work/native_input" -- "$native_probe" \
  >"$work/native_input.out" 2>"$work/native_input.err"
native_status=$?
wine_genv_run input --size 333x222 --script "$work/input.txt" --out "$work/wine_input" -- "$probe_exe"
[[ $status == "$native_status" ]] || fail "input: status $status, the native one's $native_status: $(cat "$work/input.err")"
# What each printed, in the output file beside its shots.
tr -d '\r' <"$work/wine_input/output.txt" >"$work/input.out"
if cmp -s "$work/native_input/output.txt" "$work/input.out"; then
  echo "input: the same $(wc -l <"$work/input.out") lines"
else
  fail "input: the events differ: $(diff "$work/native_input/output.txt" "$work/input.out" | head -n 20 | tr '\n' '|')"
fi

# Programs that cannot be run through it: not found (5), no genv program (3, its own
# status printed, and a word why), one that crashes (3, the exception named) and one
# that hangs after its first event (ended: 4).
wine_genv_run missing --script "$work/input.txt" --out "$work/x" -- no-such-program.exe
[[ $status == 5 ]] || fail "a missing program: status $status, not 5"
grep -q "^genv-run: cannot start no-such-program.exe" "$work/missing.err" \
  || fail "a missing program: no message: $(cat "$work/missing.err")"
wine_genv_run plain --script "$work/input.txt" --out "$work/x" -- cmd.exe /c exit 3
[[ $status == 3 ]] || fail "a program that is no genv program: status $status, not 3"
grep -q "ended without waiting for an event" "$work/plain.err" \
  || fail "a program that is no genv program: not said: $(cat "$work/plain.err")"
grep -q "genv-run: cmd.exe ended with status 3" "$work/plain.err" \
  || fail "a program that is no genv program: its status is not printed: $(cat "$work/plain.err")"
# A null-pointer write: an access violation, never taken for a program's own status.
printf 'int main(void) { *(volatile int *)0 = 1; return 3; }\n' >"$work/crash.c"
if x86_64-w64-mingw32-gcc -O0 "$work/crash.c" -o "$work/crash.exe" 2>"$work/crash.cc"; then
  wine_genv_run crash --script "$work/input.txt" --out "$work/x" --result "$work/crash.json" -- "$work/crash.exe"
  [[ $status == 3 ]] || fail "a program that crashes: status $status, not 3: $(cat "$work/crash.err")"
  grep -q "crashed: access violation (0xC0000005)" "$work/crash.err" \
    || fail "a program that crashes: the crash is not named: $(cat "$work/crash.err")"
  grep -q '"exit_status": null, "signal": null, "crash": "access violation (0xC0000005)"' "$work/crash.json" \
    || fail "a program that crashes: the result says $(cat "$work/crash.json")"
else
  fail "cannot build the crashing program: $(cat "$work/crash.cc")"
fi
# A genv program's crash too: SDL's crash handler, which would make it exit status 3,
# is not installed in a run by genv-run.
printf 'key a\n' >"$work/one_key.txt"
wine_genv_run gcrash --script "$work/one_key.txt" --out "$work/x" -- "$hang_exe" crash
[[ $status == 3 ]] || fail "a genv program that crashes: status $status, not 3: $(cat "$work/gcrash.err")"
grep -q "crashed: access violation (0xC0000005)" "$work/gcrash.err" \
  || fail "a genv program that crashes: the crash is not named: $(cat "$work/gcrash.err")"
# It gets its arguments as they were given, spaces, quotes and backslashes included.
printf 'key a\nkey b\n' >"$work/keys.txt"
args=('two words' 'a "quote"' 'back\slash\' '' 'end\\"' 'tab	in')
# (A genv program's start under Wine, on a busy machine, takes more than a second.)
wine_genv_run hang --event-timeout 4 --script "$work/keys.txt" --out "$work/x" -- "$hang_exe" "${args[@]}"
[[ $status == 4 ]] || fail "a program that hangs: status $status, not 4: $(cat "$work/hang.err")"
grep -q "did not handle an event within 4 s (line 1 of the script); ended it" "$work/hang.err" \
  || fail "a program that hangs: not said: $(cat "$work/hang.err")"
[[ $(tr -d '\r' <"$work/x/output.txt") == "$(printf '[%s]\n' "${args[@]}")" ]] \
  || fail "the program's arguments: $(tr '\n' '|' <"$work/x/output.txt"), not $(printf '[%s]|' "${args[@]}")"
# The whole run's time bounds it too.
wine_genv_run whole --timeout 2 --script "$work/keys.txt" --out "$work/x" -- "$hang_exe"
[[ $status == 4 ]] || fail "a program that hangs, --timeout 2: status $status, not 4: $(cat "$work/whole.err")"
grep -q "the whole run's --timeout" "$work/whole.err" || fail "--timeout 2: not said: $(cat "$work/whole.err")"

# What the program starts runs in its job and ends with it: a ping of a minute, left
# behind by cmd.exe, is gone once genv-run.exe has ended.
wine_genv_run job --script "$work/keys.txt" --out "$work/x" -- cmd.exe /c "start /b ping -n 60 127.0.0.1 >NUL & exit 0"
[[ $status == 3 ]] || fail "a program that leaves a child: status $status, not 3: $(cat "$work/job.err")"
for _ in {1..100}; do pgrep -f 'ping.*-n 60 127\.0\.0\.1' >/dev/null || break; sleep 0.1; done
pgrep -f 'ping.*-n 60 127\.0\.0\.1' >/dev/null && fail "the program's child outlived genv-run.exe"

# The job's limits, each with its verdict (status 3), well before the program ends by
# itself or the run's --timeout; nothing of it is left.
for c in "memory|--memory-limit|64M|used more than 64 MiB of memory" \
         "processes|--process-limit|4|started more than 4 processes"; do
  IFS='|' read -r what option value verdict <<<"$c"
  wine_genv_run "$what" --timeout 120 "$option" "$value" --script "$work/keys.txt" --out "$work/x" \
    --result "$work/$what.json" -- "$limit_exe" "$what"
  [[ $status == 3 ]] || fail "past the $what limit: status $status, not 3: $(cat "$work/$what.err")"
  grep -qF "limit_probe.exe $verdict; ended it" "$work/$what.err" ||
    fail "past the $what limit: not \"$verdict\": $(cat "$work/$what.err")"
  grep -qF "\"verdict\": \"misbehaved\"" "$work/$what.json" && grep -qF "$verdict\"" "$work/$what.json" ||
    fail "past the $what limit: the result says $(cat "$work/$what.json")"
  [[ $what == memory ]] && grep -q '^96 MiB$' "$work/x/output.txt" &&
    fail "past the memory limit: the program filled $(tail -n 1 "$work/x/output.txt")"
  [[ $what == processes ]] && grep -q '^started' "$work/x/output.txt" &&
    fail "past the process limit: the program $(tail -n 1 "$work/x/output.txt")"
  for _ in {1..100}; do pgrep -f 'limit_probe\.exe"? (sleep|memory|processes)' >/dev/null || break; sleep 0.1; done
  pgrep -f 'limit_probe\.exe"? (sleep|memory|processes)' >/dev/null &&
    fail "past the $what limit: its processes outlived genv-run.exe"
done

# Names outside the ANSI code page (Windows-1250 here): a Cyrillic folder, a script
# named with a Hungarian letter and a Cyrillic one.
mkdir -p "$work/unicode"
cp "$work/demo.txt" "$work/unicode/sc_őЖ.txt"
wine_genv_run unicode --size $screen --script "$work/unicode/sc_őЖ.txt" --out "$work/unicode/Ж" \
  --expect "$work/native" -- "$spring_exe"
[[ $status == 0 ]] || fail "Unicode names: status $status, not 0: $(cat "$work/unicode.err")"
[[ -e $work/unicode/Ж/heavy.png ]] || fail "Unicode names: no shot in the folder Ж"

# One file on Windows: shots that differ only in case, a device's name, and --out and
# --expect that name one folder in two cases.
printf 'shot A\nshot a\n' >"$work/case.txt"
printf 'shot aux\n' >"$work/device.txt"
mkdir -p "$work/REF"
cp "$work/native/rest.png" "$work/REF/rest.png"
printf 'shot rest\n' >"$work/rest.txt"
for c in "case.txt:a second shot named \"a\"" "device.txt:the shot name \"aux\" is a device on Windows"; do
  wine_genv_run names --script "$work/${c%%:*}" --out "$work/x" -- "$spring_exe"
  [[ $status == 2 ]] || fail "${c%%:*}: status $status, not 2"
  grep -qF "${c#*:}" "$work/names.err" || fail "${c%%:*}: not said: $(cat "$work/names.err")"
done
wine_genv_run samedir --size $screen --script "$work/rest.txt" --out "$work/REF" --expect "$work/ref" -- "$spring_exe"
[[ $status == 2 ]] || fail "--out REF --expect ref: status $status, not 2: $(cat "$work/samedir.err")"
grep -q "are the same folder" "$work/samedir.err" || fail "--out REF --expect ref: not said: $(cat "$work/samedir.err")"
exit $failed
