#!/usr/bin/env bash
# genv_grade_test.sh - genv-grade.exe under Wine grades prebuilt submissions as the Linux
# genv-grade does: a correct program passes, one a colour off fails on its shot (and
# passes with --tolerance 1), one that crashes is named an access violation, one that
# returns at once has its shot not taken. The submissions sit in a folder with accented
# letters (Unicode arguments), named by a wildcard that genv-grade.exe expands itself
# (cmd.exe does not); the JUnit XML is read by Python's parser, and the report says what
# the programs' box was (a job, with the teacher's rights), never bubblewrap.
# The package's genv-grade.exe grades folder submissions with the default compiler, a
# stand-in g++.exe on the PATH: genv's sources are compiled once, from the package, and
# each program is linked with their objects, not with the prebuilt libgenv.a; a source
# that does not compile is "did not compile" with the compiler's message in the report.
# Its messages in a console of code page 852 read back right.
#
#     genv_grade_test.sh WINE_RUN GENV_GRADE.exe HOMEWORK.exe CRASH.exe PACKAGE_DIR STANDIN_GXX.exe
#
# genv-run.exe is beside GENV_GRADE.exe, as in the package's bin folder.
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
usage="usage: genv_grade_test.sh WINE_RUN GENV_GRADE.exe HOMEWORK.exe CRASH.exe PACKAGE_DIR STANDIN_GXX.exe"
(( $# == 6 )) || { echo "$usage" >&2; exit 2; }
wine_run=$1 grade_exe=$2 homework=$3 crash=$4 pkg=$5 standin=$6
run_exe=$(dirname "$grade_exe")/genv-run.exe
work=$(mktemp -d "${TMPDIR:-/tmp}/genv_grade_test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"
cd "$work" || exit 2

class="osztály_ő"
mkdir "$class"
for name in correct off_by_one returns; do cp "$homework" "$class/$name.exe"; done
cp "$crash" "$class/crashes.exe"
printf 'shot start 2\nkey Escape\nend 0\n' >hw.txt
"$wine_run" "$run_exe" --script hw.txt --out ref -- "$class/correct.exe" </dev/null >ref.log 2>&1 ||
  { echo "FAIL: no references: $(cat ref.log)"; exit 1; }

"$wine_run" "$grade_exe" --script hw.txt --expect ref --timeout 20 --jobs 2 --junit junit.xml \
  --report report "$class\\*.exe" </dev/null 2>&1 | tr -d '\r' >grade.out
status=${PIPESTATUS[0]}
[[ $status == 0 ]] || fail "genv-grade.exe: status $status, not 0: $(cat grade.out)"
# expect_verdicts OUT N NAME|VERDICT...: genv-grade's line for each of N submissions.
expect_verdicts() {
  local out=$1 n=$2 entry name expected
  shift 2
  for entry in "$@"; do
    name=${entry%%|*} expected=${entry#*|}
    grep -qE "^[0-9]/$n $name: $expected" "$out" || fail "$name: not \"$expected\": $(grep " $name: " "$out")"
  done
}
expect_verdicts grade.out 4 "correct|pass" "off_by_one|shot start differs: 200 pixels" \
  "crashes|crashed: access violation \\(0xC0000005\\)" "returns|shot start was not taken"
grep -q "Windows job of its own.*runs with your rights" report/index.html ||
  fail "the report does not say what the programs' box was"
grep -qi "bubblewrap" grade.out report/index.html && fail "bubblewrap is named on Windows"
"$wine_run" "$grade_exe" --help </dev/null 2>&1 | grep -qi "bubblewrap.*installed" &&
  fail "--help speaks of bubblewrap being installed"
python3 - junit.xml <<'PY' || fail "the JUnit XML is not as expected"
import sys, xml.etree.ElementTree as ET
suites = {s.get('name'): s for s in ET.parse(sys.argv[1]).getroot().iter('testsuite')}
assert sorted(suites) == ['correct', 'crashes', 'off_by_one', 'returns'], sorted(suites)
assert suites['correct'].get('failures') == '0' and suites['off_by_one'].get('failures') == '1'
PY
"$wine_run" "$grade_exe" --script hw.txt --expect ref --tolerance 1 "$class/off_by_one.exe" </dev/null 2>&1 |
  tr -d '\r' >tolerance.out
grep -q "off_by_one: pass" tolerance.out ||
  fail "off_by_one does not pass with --tolerance 1: $(cat tolerance.out)"

# Folder submissions, compiled by "g++" from the PATH: the stand-in, which makes each
# program a copy of HOMEWORK.exe (it behaves as its folder is named).
mkdir -p bin folders/anna_correct folders/bela_off_by_one folders/cecil_broken
cp "$standin" bin/g++.exe
printf 'int main() { return 0; }\n' >folders/anna_correct/main.cpp
printf 'void draw() {}\n' >folders/anna_correct/draw.cpp
printf 'int main() { return 0; }\n' >folders/bela_off_by_one/main.cpp
printf 'int main() {\n#error here\n}\n' >folders/cecil_broken/main.cpp
STANDIN_GXX_LOG=$(winname "$work/gxx.log") STANDIN_GXX_PROGRAM=$(winname "$homework") \
  WINEPATH=$(winname "$work/bin") "$wine_run" "$pkg/bin/genv-grade.exe" --script hw.txt --expect ref \
  --timeout 20 --jobs 2 --report folder_report 'folders\*' </dev/null 2>&1 | tr -d '\r' >folders.out
status=${PIPESTATUS[0]}
[[ $status == 0 ]] || fail "folder submissions: status $status, not 0: $(cat folders.out)"
expect_verdicts folders.out 3 "anna_correct|pass" "bela_off_by_one|shot start differs: 200 pixels" \
  "cecil_broken|did not compile"
grep -qF "error: #error here" folder_report/index.html ||
  fail "the report does not show the compiler's message for cecil_broken"
# The stand-in's calls, one an empty line apart: genv's sources compiled once, from the
# package; each submission linked with their objects and SDL, without libgenv.a.
python3 - gxx.log "$(winname "$pkg")" <<'PY' || fail "the compiler's calls are not as expected"
import sys
calls = [c.splitlines() for c in open(sys.argv[1], encoding="latin-1").read().split("\n\n") if c.strip()]
genv = [c for c in calls if "-c" in c]
links = [c for c in calls if "-c" not in c]
sources = [a for c in genv for a in c if a.endswith(".cpp")]
assert len(sources) == len(set(sources)) and len(sources) >= 10, sources
assert all(s.lower().startswith(sys.argv[2].lower() + "\\src\\genv\\") for s in sources), sources
assert len(links) == 3, links
for c in links:
    objects = [a for a in c if a.endswith(".o")]
    assert len(objects) == len(sources) and "-lSDL" in c and "-lgenv" not in c, c
assert any(c.count("draw.cpp") == 1 and "main.cpp" in c for c in links), links
PY

# Messages in a console of code page 852: a submission that is none, named with
# Hungarian letters, as genv-grade.exe and genv-run.exe say it.
console_852 console.out "$wine_run" "$(winname "$grade_exe") --script hw.txt --expect ref nincs_őű.cpp"
grep -qF "submissionnincs_őű.cppisnot" console.out ||
  fail "genv-grade.exe's message in a code-page-852 console: $(cat console.out)"
console_852 console_run.out "$wine_run" "$(winname "$run_exe") --script nincs_őű.txt -- x.exe"
grep -qF "nincs_őű.txt:cannotreadthescript" console_run.out ||
  fail "genv-run.exe's message in a code-page-852 console: $(cat console_run.out)"

if (( failed )); then
  cat grade.out folders.out
  exit 1
fi
echo "genv-grade.exe graded the class as on Linux"
