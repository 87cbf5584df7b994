#!/usr/bin/env bash
# grading_ci_test.sh - the guide's commands for grading a student's repository in CI,
# run here as a CI job runs them: genv installed into a temporary prefix (so the
# installed genv-grade compiles with the installed genv.pc), a repository with the
# teacher's grading/ folder and a student's program, the commands taken from the guide's
# sh block and run by bash in it. A correct program passes them and leaves the test
# reports; one a colour off makes them fail, with its failure in the JUnit file. The
# GitHub Actions and GitLab CI files in the guide run the same command lines. The
# guide's run_autograder for Gradescope runs in a folder that stands for /autograder.
#
#   grading_ci_test.sh SOURCE_DIR BUILD_DIR CMAKE CXX [CXXFLAGS]
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
usage="usage: grading_ci_test.sh SOURCE_DIR BUILD_DIR CMAKE CXX [CXXFLAGS]"
(( $# == 4 || $# == 5 )) || { echo "$usage" >&2; exit 2; }
source_dir=$1 build_dir=$2 cmake=$3 cxx=$4 cxxflags=${5:-}
guide=$source_dir/docs/guide.md
work=$(mktemp -d "${TMPDIR:-/tmp}/genv-grading-ci.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The first sh block after the heading of the CI section.
commands=$(awk '/^### In CI, for each student.s repository/ { inside = 1; next }
                inside && /^## / { exit }
                inside && $0 == "```sh" { taking = 1; next }
                taking && /^```/ { exit }
                taking { print }' "$guide")
[[ -n $commands ]] || { echo "FAIL: no sh block in the guide's CI section"; exit 1; }
# Each YAML block runs the same lines (a continued line as one line).
joined=$(sed -e ':a' -e '/\\$/N; s/\\\n */ /; ta' <<<"$commands" | sed 's/^ *//')
awk '/^### In CI, for each student.s repository/ { inside = 1; next }
     inside && /^## / { exit }
     inside && /^```yaml/ { taking = 1; n++; next }
     taking && /^```/ { taking = 0; next }
     taking { print > (dir "/ci" n ".yml") }' dir="$work" "$guide"
for file in "$work"/ci1.yml "$work"/ci2.yml; do
  [[ -f $file ]] || { fail "the guide has not two YAML blocks in its CI section"; continue; }
  ran=$(sed -e ':a' -e '/\\$/N; s/\\\n */ /; ta' "$file" | sed 's/^ *//')
  while IFS= read -r line; do
    grep -qxF -- "$line" <<<"$ran" || fail "$(basename "$file") does not run: $line"
  done <<<"$joined"
done

# genv installed, as the job's install step does.
prefix=$work/prefix
"$cmake" --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
[[ -x $prefix/bin/genv-grade ]] || { echo "FAIL: genv-grade is not installed"; exit 1; }
export PATH=$prefix/bin:$PATH

# The handed-out repository: the teacher's grading folder, and main.cpp to write.
solution() {
  cat <<CPP
#include "graphics.hpp"
using namespace genv;
int main()
{
    gout.open(33, 21);
    gout << move_to(0, 0) << color(0, 0, 255) << box(33, 21) << move_to(3, 4) << color($1, 0, 0) << box(9, 5)
         << refresh;
    for (event ev; gin >> ev && ev.keycode != key_escape;) {
    }
}
CPP
}
mkdir -p "$work/teacher/grading"
printf 'shot start\nkey Escape\nend 0\n' >"$work/teacher/grading/homework.txt"
solution 255 >"$work/teacher/solution.cpp"
flags=$(PKG_CONFIG_PATH=$prefix/lib/pkgconfig pkg-config --cflags --libs genv)
# shellcheck disable=SC2086  # the flags are words
"$cxx" -std=c++17 $cxxflags "$work/teacher/solution.cpp" $flags -o "$work/teacher/solution" || exit 1
(cd "$work/teacher" && genv-run --script grading/homework.txt --out grading/ref -- ./solution >/dev/null) ||
  { echo "FAIL: no references"; exit 1; }

# repository NAME RED: a student's repository, its main.cpp drawing with that red.
repository() {
  mkdir -p "$work/$1"
  cp -r "$work/teacher/grading" "$work/$1/"
  solution "$2" >"$work/$1/main.cpp"
}
repository alice 255
repository bob 254
# A sanitized build's genv needs sanitized programs: the compiler takes the flags.
compile="--compile \"$cxx -std=c++17 $cxxflags {sources} {flags} -o {out}\""
[[ -z $cxxflags ]] || commands=${commands//genv-grade /genv-grade $compile }
(cd "$work/alice" && bash -e -c "$commands") >"$work/alice.log" 2>&1 ||
  fail "the commands fail for a correct program: $(cat "$work/alice.log")"
grep -q '<testsuite name="alice"' "$work/alice/junit.xml" || fail "alice's junit.xml does not name her"
[[ -f $work/alice/results.json && -f $work/alice/grade-report/index.html ]] ||
  fail "alice's results.json or report is missing"
(cd "$work/bob" && bash -e -c "$commands") >"$work/bob.log" 2>&1 &&
  fail "the commands pass for a program with a colour off"
grep -q '<testcase name="shot start" classname="bob">' "$work/bob/junit.xml" ||
  fail "bob's junit.xml has no shot start"
grep -q '<failure message="shot start differs' "$work/bob/junit.xml" ||
  fail "bob's shot does not fail in junit.xml"

# The guide's run_autograder for Gradescope, its /autograder a folder here: the
# student's files in submission/, the teacher's in source/, results.json read back.
autograder=$(awk '/^### On Gradescope/ { inside = 1; next }
                  inside && /^##/ { exit }
                  inside && $0 == "```sh" { taking = 1; next }
                  taking && /^```/ { exit }
                  taking { print }' "$guide")
[[ -n $autograder ]] || fail "no sh block in the guide's Gradescope section"
mkdir -p "$work/autograder/source" "$work/autograder/submission" "$work/autograder/results"
cp -r "$work/teacher/grading/homework.txt" "$work/teacher/grading/ref" "$work/autograder/source/"
solution 255 >"$work/autograder/submission/main.cpp"
autograder=${autograder//\/autograder/$work/autograder}
[[ -z $cxxflags ]] || autograder=${autograder//genv-grade /genv-grade $compile }
bash -e -c "$autograder" >"$work/autograder.log" 2>&1 ||
  fail "run_autograder fails: $(cat "$work/autograder.log")"
if ! python3 - "$work/autograder/results/results.json" <<'PY'; then
import json, sys
results = json.loads(open(sys.argv[1], 'rb').read().decode('utf-8'))
names = [t['name'] for t in results['tests']]
assert names == ['compiles', 'runs', 'shot start', 'end (line 3)'], names
assert all(t['status'] == 'passed' and t['visibility'] == 'visible' for t in results['tests']), results
assert results['score'] == 2, results['score']
PY
  fail "run_autograder's results.json is not as expected"
fi

(( failures == 0 )) || exit 1
echo "the guide's CI commands and run_autograder grade a repository as it says"
