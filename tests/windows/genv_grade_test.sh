#!/usr/bin/env bash
# genv_grade_test.sh - genv-grade.exe under Wine grades prebuilt submissions as the Linux
# genv-grade does: a correct program passes, one a colour off fails on its shot (and
# passes with --tolerance 1), one that crashes is named an access violation, one that
# returns at once has its shot not taken. The submissions sit in a folder with accented
# letters (Unicode arguments); the JUnit XML is read by Python's parser, and the report
# says that the programs ran without a sandbox.
#
#     genv_grade_test.sh WINE_RUN GENV_GRADE.exe HOMEWORK.exe CRASH.exe
#
# genv-run.exe is beside GENV_GRADE.exe, as in the package's bin folder.
set -uo pipefail
usage="usage: genv_grade_test.sh WINE_RUN GENV_GRADE.exe HOMEWORK.exe CRASH.exe"
(( $# == 4 )) || { echo "$usage" >&2; exit 2; }
wine_run=$1 grade_exe=$2 homework=$3 crash=$4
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
  --report report "$class"/*.exe </dev/null 2>&1 | tr -d '\r' >grade.out
status=${PIPESTATUS[0]}
[[ $status == 0 ]] || fail "genv-grade.exe: status $status, not 0: $(cat grade.out)"
verdicts=(
  "correct|pass"
  "off_by_one|shot start differs: 200 pixels"
  "crashes|crashed: access violation \\(0xC0000005\\)"
  "returns|shot start was not taken"
)
for entry in "${verdicts[@]}"; do
  name=${entry%%|*} expected=${entry#*|}
  grep -qE "^[0-9]/4 $name: $expected" grade.out ||
    fail "$name: not \"$expected\": $(grep " $name: " grade.out)"
done
grep -q "No sandbox" report/index.html || fail "the report does not say that there was no sandbox"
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

if (( failed )); then
  cat grade.out
  exit 1
fi
echo "genv-grade.exe graded the class as on Linux"
