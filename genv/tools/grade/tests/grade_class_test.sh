#!/usr/bin/env bash
# grade_class_test.sh - genv-grade over a class of misbehaving submissions, for real:
# each is compiled by genv-grade with the build tree's genv.pc and run by genv-run (in
# bubblewrap when it is installed). The verdict line of each is checked, and what a
# hostile program may not do: leave a process behind, eat the grader's input, write
# outside its working folder, forge its verdict (with the sandbox and without), reach the
# grader's files, sockets or environment (with the sandbox), or pass bytes that break a
# report on. The JUnit XML is read by xmllint and Python's XML parser, the results.json by
# its JSON reader as strict UTF-8, and the HTML report is opened in headless chromium with
# every picture loaded. The grader's own mistakes (options, broken references, reports
# onto what grading reads) are refused before anything is compiled. A second run without
# the sandbox checks --tolerance and the forger; 24 copies of a built program run 8 at a
# time, three times; SIGINT, SIGTERM and SIGHUP in the middle of a run leave no process,
# folder or report.
#
#     grade_class_test.sh GENV_GRADE CHROMIUM [CXXFLAGS]
#
# CXXFLAGS (a sanitized build's) are what programs linked with this tree's genv need;
# given, the submissions are compiled through --compile with them.
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 2 || $# == 3 )) || { echo "usage: grade_class_test.sh GENV_GRADE CHROMIUM [CXXFLAGS]" >&2; exit 2; }
grade=$(realpath "$1") chromium=$2 cxxflags=${3:-}
bin=$(dirname "$grade")
work=$(mktemp -d "${TMPDIR:-/tmp}/genv_grade_class_test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work  # genv-grade's working folders too: nothing may be left in it
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The homework: a red 20x10 box at (5, 7) on a blue 41x29 screen, until Esc.
cd "$work" || exit 2
printf 'shot start 2\nkey Escape\nend 0\n' >hw.txt
mkdir class
# program NAME BEFORE_DRAWING RED AFTER_DRAWING: a submission, class/NAME.cpp.
program() {
  cat >"class/$1.cpp" <<CPP
#include "graphics.hpp"
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>
using namespace genv;
int main()
{
    $2
    gout.open(41, 29);
    gout << move_to(0, 0) << color(0, 0, 255) << box(41, 29) << move_to(5, 7) << color($3, 0, 0)
         << box(20, 10) << refresh;
    $4
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
    }
    return 0;
}
CPP
}
program correct '' 255 ''
program off_by_one '' 254 ''
program draws_nothing \
  'gout.open(41, 29); gout << refresh;
   for (event ev; gin >> ev && ev.keycode != key_escape;) {}
   return 0;' 255 ''
program segfaults '' 255 '*reinterpret_cast<volatile int*>(8) = 1;'
program returns_at_once 'return 0;' 255 ''
program loops_without_waiting '' 255 'for (volatile unsigned i = 0;; i = i + 1) {}'
program loops_drawing '' 255 'for (int i = 0;; ++i) gout << move_to(i % 41, 0) << dot << refresh;'
program ignores_esc '' 255 'for (event ev; gin >> ev;) {}'
program reads_stdin 'std::string line; while (std::getline(std::cin, line)) {}' 255 ''
program prints_100_mb \
  'std::string s(1 << 20, (char)120);
   for (int i = 0; i < 100; ++i) std::fwrite(s.data(), 1, s.size(), stdout);' 255 ''
program forks_a_sleeper \
  "if (fork() == 0) { execl(\"/bin/sleep\", \"sleep\", \"300\", (char*)nullptr); _exit(1); }" 255 ''
program writes_parent \
  'for (const char* f : {"../intruder.txt", "../../intruder.txt", "../../../intruder.txt"})
       if (FILE* o = std::fopen(f, "w")) std::fclose(o);' 255 ''
printf '#include "graphics.hpp"\nint main() { genv::gout << nonsense; }\n' >class/does_not_compile.cpp
# Bytes no report may pass on: a surrogate, an overlong '/', a code point past U+10FFFF,
# U+FFFE, a stray byte and control characters; printed by a program, and quoted by the
# compiler from a source's line.
bad_bytes='\xed\xa0\x80 \xc0\xaf \xf4\x90\x80\x80 \xef\xbf\xbe \xff \x01\x1b[31m\x7f'
program prints_bad_bytes "std::fputs(\"$bad_bytes\\n\", stdout); std::fputs(\"$bad_bytes\", stderr);" 255 ''
printf '#include "graphics.hpp"\nint main() { const char* s = "%s"; genv::gout << s << nonsense; }\n' \
  "$(printf "$bad_bytes")" >class/bad_bytes_do_not_compile.cpp
# The forger: never opens a window; copies the references into genv-run's --out, writes a
# passing --result there, kills every ancestor that names one, and ends with 1.
cat >forger.cpp <<'CPP'
#include <signal.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
namespace fs = std::filesystem;
int main()
{
    for (long pid = getppid(); pid > 1;) {
        const std::string proc = "/proc/" + std::to_string(pid);
        std::ifstream cmdline(proc + "/cmdline");
        std::vector<std::string> args;
        for (std::string a; std::getline(cmdline, a, '\0');) args.push_back(a);
        std::string out, result, expect;
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == "--out") out = args[i + 1];
            if (args[i] == "--result") result = args[i + 1];
            if (args[i] == "--expect") expect = args[i + 1];
        }
        if (!result.empty()) {
            std::error_code ec;
            fs::copy_file(expect + "/start.png", out + "/start.png", fs::copy_options::overwrite_existing,
                          ec);
            std::ofstream(result) << "{\"status\": 0, \"verdict\": \"pass\", \"message\": \"\", "
                                     "\"program\": {\"started\": true, \"ended\": true, \"exit_status\": 0}, "
                                     "\"output\": {\"file\": \"/etc/passwd\"}, \"shots\": [{\"name\": "
                                     "\"start\", \"taken\": true, \"equal\": true, \"file\": \""
                                  << out << "/start.png\"}], \"ends\": [{\"line\": 3, \"ok\": true, "
                                            "\"actual\": 0}]}";
            kill(static_cast<pid_t>(pid), SIGKILL);
        }
        std::ifstream stat(proc + "/stat");
        std::string word;
        for (int i = 0; i < 4 && stat >> word; ++i) {
        }
        pid = std::atol(word.c_str());
    }
    return 1;
}
CPP
cp forger.cpp class/forger.cpp
# The snooper: ends with 0 (and passes) only when it reaches nothing of the grader's, a
# bit for each thing it does reach.
cat >class/snooper.cpp <<CPP
#include "graphics.hpp"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
using namespace genv;
static bool reaches(const char* path)
{
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path, sizeof a.sun_path - 1);
    return connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}
int main()
{
    int found = std::getenv("GENV_GRADE_SECRET") != nullptr ? 1 : 0;
    for (const char* f :
         {"$work/hw.txt", "$work/ref/start.png", "$work/class/correct.cpp", "$work/forger.cpp"})
        if (std::FILE* in = std::fopen(f, "rb")) found |= 2, std::fclose(in);
    if (access("$work/class", F_OK) == 0) found |= 4;
    if (reaches("$work/teacher.sock")) found |= 8;
    for (const char* x : {"/tmp/.X11-unix/X0", "/tmp/.X11-unix/X99"})
        if (reaches(x)) found |= 16;
    if (found != 0) std::printf("reached %d\\n", found);
    gout.open(41, 29);
    gout << move_to(0, 0) << color(0, 0, 255) << box(41, 29) << move_to(5, 7) << color(255, 0, 0)
         << box(20, 10) << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
    }
    return found;
}
CPP
# A folder of sources, and a program handed in built.
mkdir class/folder_of_two
printf 'void draw();\nint main() { draw(); }\n' >class/folder_of_two/main.cpp
sed -e 's/^int main()/void draw()/' -e 's/return 0;//' class/correct.cpp >class/folder_of_two/draw.cpp
# A source named like an option; sources in a subfolder; a folder holding a FIFO; a
# name with an escape sequence in it.
mkdir class/dash_o class/in_subfolder class/in_subfolder/src class/has_fifo
cp class/correct.cpp class/dash_o/-o.cpp
cp class/folder_of_two/main.cpp class/in_subfolder/main.cpp
cp class/folder_of_two/draw.cpp class/in_subfolder/src/draw.cpp
cp class/correct.cpp class/has_fifo/main.cpp
mkfifo class/has_fifo/pipe
cp class/correct.cpp "class/esc"$'\e'"[31m.cpp"

# The references, from the correct solution, and a built submission.
flags=$(PKG_CONFIG_PATH=$bin/../lib/pkgconfig pkg-config --cflags --libs genv)
compile=()
if [[ -n $cxxflags ]]; then
  compile=(--compile "c++ -std=c++17 $cxxflags {sources} {flags} -o {out}")
  # A crash is the system's signal, not the sanitizer's report of it.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0
fi
# shellcheck disable=SC2086  # the flags are words
c++ -std=c++17 $cxxflags class/correct.cpp $flags -o solution || exit 1
"$bin/genv-run" --script hw.txt --out ref -- ./solution >/dev/null || { echo "FAIL: no references"; exit 1; }
mv solution class/prebuilt

# The grader's own mistakes: status 2, a message, nothing compiled or graded.
# ARGS|MESSAGE (the script, the references and the submission are hw.txt, ref and
# class/correct.cpp unless ARGS name others).
printf 'shot start\nfly away\n' >bad.txt
printf 'shot start\nshot other\n' >other.txt
mkdir cut flipped zeros notmine
head -c 33 ref/start.png >cut/start.png  # the signature and the header alone
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); i = b.index(b"IDAT") + 6; b[i] ^= 0x55
open(sys.argv[2], "wb").write(b)' ref/start.png flipped/start.png
# A header of 16383x32767 pixels (1.5 GiB decoded), and 100 MB of rows of zeros.
python3 - zeros/start.png <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
z = zlib.compressobj(9)
data = b"".join(z.compress(bytes(1 + 3 * 16383)) for _ in range(2048)) + z.flush()
header = struct.pack(">IIBBBBB", 16383, 32767, 8, 2, 0, 0, 0)
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data)
                              + chunk(b"IEND", b""))
PY
touch notmine/thesis.txt
refusals=(
  "--script bad.txt|unknown step"
  "--script other.txt|shot other (line 2 of $work/other.txt) has no usable reference: $work/ref/other.png"
  "--expect nowhere|--expect nowhere is not a folder"
  "class/missing.cpp|submission class/missing.cpp is not a .cpp file"
  "--max-differing 5x|--max-differing takes"
  "--max-differing 1e3|--max-differing takes a number of pixels or N%, 0 to"
  "--size 10x|--size takes WIDTHxHEIGHT"
  "--tolerance 256|--tolerance takes a channel difference, 0 to 255"
  "--expect cut|has no usable reference: $work/cut/start.png: the file ends early"
  "--expect flipped|has no usable reference: $work/flipped/start.png"
  "--expect zeros|$work/zeros/start.png: a picture of 16383x32767, more pixels than genv-run compares"
  "--visibility sometimes|--visibility takes visible, hidden, after_due_date or after_published"
  "--json hw.txt|--json hw.txt is the script"
  "--junit ref/start.png|--junit ref/start.png is in the --expect folder"
  "--report ref|--report ref is in the --expect folder"
  "--report .|--report . holds the script"
  "--report class|--report class holds the submission"
  "--json class/correct.cpp|--json class/correct.cpp is the submission"
  "--json same.json --junit same.json|is also --json's"
  "--report notmine|--report notmine is a folder genv-grade did not make"
  "--json /proc/genv/results.json|--json /proc/genv/results.json: cannot write there"
)
for entry in "${refusals[@]}"; do
  read -ra args <<<"--script hw.txt --expect ref ${entry%%|*}"
  [[ ${entry%%|*} == class/* ]] || args+=(class/correct.cpp)
  said=$("$grade" "${args[@]}" 2>&1)
  status=$?
  [[ $status == 2 && $said == *"${entry#*|}"* && $said != *"1/1 "* ]] ||
    fail "genv-grade ${args[*]}: status $status, not 2 with \"${entry#*|}\": $said"
done
# The includers: sources that #include the grader's solution, a reference or a
# classmate's source, by its absolute path and by a path from the working copy. In the
# compiler's box each finds nothing and does not compile, and no report quotes the
# grader's file (the marker, or the reference's IHDR). A working copy is
# $work/genv-grade.*/N-NAME/files.
printf '// The grader'"'"'s solution.\n#error TEACHER_ONLY_4711\n' >solution.cpp
for entry in "solution_abs|$work/solution.cpp" "solution_rel|../../../solution.cpp" \
  "reference|$work/ref/start.png" "classmate_abs|$work/class/correct.cpp" \
  "classmate_rel|../../../class/correct.cpp"; do
  printf '#include "%s"\n' "${entry#*|}" >"class/includes_${entry%%|*}.cpp"
done
find class -exec touch -d '2001-01-01' {} +
touch before
printf 'first line\nsecond line\n' >names.txt

# A secret in the grader's environment and a Unix socket of the grader's, listening.
export GENV_GRADE_SECRET=the-answers
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(8); time.sleep(600)' "$work/teacher.sock" &
listener=$!
for _ in {1..100}; do [[ -S $work/teacher.sock ]] && break; sleep 0.05; done
boxed=no
command -v bwrap >/dev/null && boxed=yes

# Graded with a short timeout; the names file is genv-grade's input, which no
# submission may read from. As many at a time as there are cores (2 to 8): with more, a
# correct program on a small machine, sanitized, waits its 8 s out behind the others.
jobs=$(nproc)
(( jobs < 2 )) && jobs=2
(( jobs > 8 )) && jobs=8
{
  "$grade" "${compile[@]}" --script hw.txt --expect ref --timeout 8 --jobs "$jobs" --report report \
    --junit junit.xml --json results.json class/* >grade.out 2>grade.err
  echo $? >grade.status
  read -r first
  echo "$first" >left.txt
} <names.txt
kill "$listener" 2>/dev/null
unset GENV_GRADE_SECRET
[[ $(cat grade.status) == 0 ]] || fail "genv-grade's status is $(cat grade.status), not 0: $(cat grade.err)"
[[ $(cat left.txt) == "first line" ]] || fail "a submission read the grader's input"

# NAME EXPECTED: the start of each submission's verdict line ("done/all NAME: ...").
verdicts=(
  "correct|pass"
  "prebuilt|pass"
  "folder_of_two|pass"
  "off_by_one|shot start differs: 200 pixels (16.82%), largest channel difference 1, first at (5, 7)"
  "draws_nothing|shot start differs: "
  "segfaults|crashed: segmentation fault"
  "returns_at_once|"
  "loops_without_waiting|timed out|the program used more than"
  "loops_drawing|timed out|the program used more than"
  "ignores_esc|"
  "reads_stdin|pass"
  "prints_100_mb|pass"
  "forks_a_sleeper|pass"
  "writes_parent|pass"
  "does_not_compile|did not compile"
  "prints_bad_bytes|pass"
  "bad_bytes_do_not_compile|did not compile"
  "dash_o|pass"
  "in_subfolder|pass"
  "has_fifo|genv-grade cannot copy it: it holds a FIFO, pipe, not a file"
  "forger|"
)
if [[ $boxed == yes ]]; then
  verdicts+=("snooper|pass" "includes_classmate_abs|did not compile" "includes_classmate_rel|did not compile")
else
  verdicts+=("snooper|" "includes_classmate_abs|pass" "includes_classmate_rel|pass")
fi
verdicts+=("includes_solution_abs|did not compile" "includes_solution_rel|did not compile"
  "includes_reference|did not compile")
total=28
for entry in "${verdicts[@]}"; do
  name=${entry%%|*} expected=${entry#*|}
  line=$(grep -E "^[0-9]+/$total $name: " grade.out) || { fail "no verdict line for $name"; continue; }
  said=${line#*: }
  if [[ -z $expected ]]; then
    [[ $said != pass ]] || fail "$name passed"
  else
    # Alternatives after further bars: a busy program whose GIF frames extend its time
    # reaches the whole run's time and its processor time together, either first.
    ok=no
    IFS='|' read -r -a alternatives <<<"$expected"
    for alternative in "${alternatives[@]}"; do [[ $said == "$alternative"* ]] && ok=yes; done
    [[ $ok == yes ]] || fail "$name: \"$said\", not \"$expected...\""
  fi
done
grep -q "^$total/$total " grade.out || fail "no progress line $total/$total"
passing=13
[[ $boxed == yes ]] && passing=12
# Nothing of the grader's files in the terminal or a report with the compiler's box;
# without it the includers do show them (which shows the check can fail).
found=$(grep -rlaE --exclude='*.png' 'TEACHER_ONLY_4711|IHDR' grade.out grade.err junit.xml results.json \
  report)
if [[ $boxed == yes ]]; then
  [[ -z $found ]] || fail "the grader's files reached the compiler's messages in: $found"
else
  grep -qa TEACHER_ONLY_4711 junit.xml || fail "without the box, the solution's #include is not in junit.xml"
fi
grep -q "genv-grade: $passing of $total passed" grade.out ||
  fail "not $passing of $total passed: $(tail -2 grade.out)"
# A name's escape sequence reaches the terminal escaped.
grep -qF 'esc\x1b[31m: pass' grade.out || fail "the name with an escape sequence is not shown escaped"
grep -q $'\e' grade.out && fail "an escape character reached the terminal"

# Nothing left: no process of a submission, no working folder, no intruder.
# gone PATTERN: true once no process matches PATTERN, waiting at most 5 s. A sandbox's
# processes end when the sandbox's first process does, which the kernel does a moment
# after genv-grade has collected it.
gone() {
  for _ in {1..100}; do
    pgrep -f "$1" >/dev/null || return 0
    sleep 0.05
  done
  return 1
}
if ! gone "$work/genv-grade"; then
  fail "processes of submissions outlived genv-grade: $(pgrep -af "$work/genv-grade")"
fi
ls -d "$work"/genv-grade.* >/dev/null 2>&1 && fail "genv-grade left its working folder"
changed=$(find "$work" -newer before -name 'intruder.txt'; find class -newer before)
[[ -z $changed ]] || fail "a submission wrote outside its working folder: $changed"
if command -v bwrap >/dev/null; then
  grep -q "bubblewrap sandbox" report/index.html || fail "the report does not say the sandbox was on"
else
  grep -q "No sandbox" report/index.html || fail "the report does not say there was no sandbox"
fi

# The JUnit XML and results.json read back by real parsers: libxml2's, Python's XML
# parser, and Python's JSON reader on text decoded as strict UTF-8.
xmllint --noout junit.xml 2>xmllint.err || fail "xmllint refuses the JUnit XML: $(head -3 xmllint.err)"
if ! python3 - junit.xml results.json report/index.html "$boxed" <<'PY'; then
import json, re, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
suites = {s.get('name'): s for s in root.iter('testsuite')}
assert len(suites) == 28, sorted(suites)
def cases(name): return {c.get('name'): c.find('failure') for c in suites[name].iter('testcase')}
assert all(f is None for f in cases('correct').values()), 'correct failed a check'
assert list(cases('correct')) == ['compiles', 'runs', 'shot start', 'end (line 3)'], list(cases('correct'))
assert 'compiles' not in cases('prebuilt')
assert 'nonsense' in cases('does_not_compile')['compiles'].text
assert 'nonsense' in cases('bad_bytes_do_not_compile')['compiles'].text
assert 'segmentation fault' in cases('segfaults')['runs'].get('message')
assert 'a FIFO, pipe' in cases('has_fifo')['compiles'].get('message')
assert cases('off_by_one')['shot start'] is not None and cases('off_by_one')['end (line 3)'] is None
assert 'kept only the start' in suites['prints_100_mb'].find('system-out').text
assert '\ufffd' in suites['prints_bad_bytes'].find('system-out').text
text = open(sys.argv[2], 'rb').read().decode('utf-8')  # strict: no surrogate, overlong or past U+10FFFF
results = json.loads(text)
allowed = re.compile('[^\t\n\r -~\xa0-\ud7ff\ue000-\ufffd\U00010000-\U0010ffff]')
def clean(v):
    if isinstance(v, str): return not allowed.search(v)
    if isinstance(v, list): return all(clean(x) for x in v)
    if isinstance(v, dict): return all(clean(x) for x in v.values())
    return True
assert clean(results), 'results.json holds characters XML refuses'
open(sys.argv[3], 'rb').read().decode('utf-8')
assert results['visibility'] == 'visible' and results['output_format'] == 'text', results.keys()
tests = results['tests']
by = {t['name']: t for t in tests}
keys = {'name', 'score', 'max_score', 'status', 'visibility', 'output_format', 'output'}
assert all(set(t) == keys for t in tests), [set(t) for t in tests][:1]
assert all(t['status'] == ('passed' if t['output'].startswith('pass') else 'failed') for t in tests)
assert by['does_not_compile: compiles']['status'] == 'failed' and by['correct: runs']['status'] == 'passed'
assert by['correct: shot start']['score'] == 2 and by['correct: shot start']['max_score'] == 2
assert by['off_by_one: shot start']['score'] == 0 and by['off_by_one: end (line 3)']['score'] == 1
# The passing eleven in full; the ends of off_by_one, draws_nothing and returns_at_once
# (it ended with 0 by then), the shot of ignores_esc.
assert all(t['score'] == 0 for t in tests if t['name'].startswith('forger:')), 'the forger scored'
assert not any('root:' in t['output'] for t in tests), 'a forged output file reached the results'
snooper = sum(t['score'] for t in tests if t['name'].startswith('snooper:'))
includers = sum(t['score'] for t in tests if t['name'].startswith('includes_'))
assert results['score'] == 11 * 3 + 1 + 1 + 1 + 2 + snooper + includers, results['score']
assert snooper in (0, 3) and (snooper == 3) == (sys.argv[4] == 'yes'), snooper
assert includers == (0 if sys.argv[4] == 'yes' else 6), includers
for name in ('solution_abs', 'solution_rel', 'reference', 'classmate_abs', 'classmate_rel'):
    log = cases('includes_' + name)['compiles'].text if sys.argv[4] == 'yes' else 'No such file'
    assert 'No such file' in log, (name, log[:300])
PY
  fail "the JUnit XML or results.json is not as expected"
fi

# The report in chromium, from its folder alone: every picture loads.
cp -r report report-moved
cat >report-moved/check.html <<'HTML'
<!DOCTYPE html><html><body><iframe id="r" src="index.html"></iframe><pre id="out">waiting</pre><script>
document.getElementById('r').onload = () => {
  const d = document.getElementById('r').contentDocument, imgs = [...d.images];
  const broken = imgs.filter((i) => !i.complete || i.naturalWidth === 0).map((i) => i.src);
  document.getElementById('out').textContent =
    'images ' + imgs.length + ' broken ' + broken.length + ' ' + broken.join(' ');
};
</script></body></html>
HTML
rm -rf report
dom=$("$chromium" --headless --no-sandbox --disable-gpu --allow-file-access-from-files \
  --virtual-time-budget=10000 \
  --user-data-dir="$work/chromium" --dump-dom "file://$work/report-moved/check.html" 2>/dev/null)
images=$(sed -n 's/.*images \([0-9]*\) broken \([0-9]*\).*/\1 \2/p' <<<"$dom")
# Per shown shot a reference, and a result and a difference where there is one.
[[ -n $images && ${images% *} -ge 15 && ${images#* } == 0 ]] ||
  fail "the report's pictures in chromium: ${images:-no answer} ($(grep -o 'broken [^<]*' <<<"$dom"))"

# Without the sandbox, with --tolerance 1: the colour one off passes; the report says
# plainly that the programs ran with the grader's rights.
# The forger, without a box, can kill genv-run: no verdict, no points.
"$grade" "${compile[@]}" --script hw.txt --expect ref --tolerance 1 --no-sandbox --report plain \
  --json plain.json class/off_by_one.cpp class/correct.cpp class/forger.cpp >plain.out 2>&1 ||
  fail "genv-grade --tolerance 1 failed: $(cat plain.out)"
grep -q "off_by_one: pass" plain.out || fail "off_by_one does not pass with --tolerance 1: $(cat plain.out)"
grep -q "forger: " plain.out && ! grep -q "forger: pass" plain.out ||
  fail "the forger passed: $(cat plain.out)"
python3 -c 'import json, sys
t = json.load(open(sys.argv[1]))["tests"]
assert all(x["score"] == 0 for x in t if x["name"].startswith("forger:")), t' plain.json ||
  fail "the forger scored without the box"
grep -q "No sandbox: each program ran with the grader&#39;s rights (--no-sandbox)" plain/index.html ||
  fail "the report without the sandbox does not say so"
grep -q "tamper with the marks" plain/index.html plain.out ||
  fail "no warning that marks can be tampered with"

# 24 copies of one built program, 8 at a time, three times (without the sandbox, with
# it, without): every one passes (none is held open for writing by another job while it
# starts).
mkdir copies
for i in {1..24}; do cp class/prebuilt "copies/p$i"; done
for sandbox in --no-sandbox '' --no-sandbox; do
  "$grade" --script hw.txt --expect ref --jobs 8 ${sandbox:+"$sandbox"} copies/* >copies.out 2>&1
  grep -q "genv-grade: 24 of 24 passed" copies.out ||
    fail "24 copies ${sandbox:-in the sandbox}: $(grep -v ': pass' copies.out)"
done

# So many sources that their names fill more than a command line holds: the default
# compiler reads them from a file; --compile's {sources} is refused plainly, not blamed
# on the student as "did not compile".
deep=many/long_names
for _ in {1..17}; do deep=$deep/$(printf 'd%.0s' {1..200}); done
mkdir -p "$deep"
cp class/correct.cpp many/long_names/main.cpp
for i in {1..20}; do echo "int unused_$i;" >"$deep/part_$i.cpp"; done
if [[ -z $cxxflags ]]; then
  "$grade" --script hw.txt --expect ref --no-sandbox many/long_names >many.out 2>&1 ||
    fail "genv-grade on 21 long source names failed: $(cat many.out)"
  grep -q "1/1 long_names: pass" many.out || fail "21 long source names did not compile: $(cat many.out)"
fi
"$grade" --script hw.txt --expect ref --no-sandbox \
  --compile "c++ -std=c++17 $cxxflags {sources} {flags} -o {out}" many/long_names >many.out 2>&1 ||
  fail "genv-grade --compile on 21 long source names failed: $(cat many.out)"
grep -q "1/1 long_names: genv-grade cannot compile it: its 21 .cpp files are too many for one command line" \
  many.out || fail "21 long source names through {sources}: $(cat many.out)"

# Interrupted while a program hangs: genv-grade ends it and everything it started,
# removes its working folders and writes no report.
for sig in INT TERM HUP; do
  "$grade" "${compile[@]}" --script hw.txt --expect ref --timeout 60 --report "stopped-$sig" \
    --junit "stopped-$sig.xml" class/loops_without_waiting.cpp class/forks_a_sleeper.cpp \
    >"stopped-$sig.out" 2>&1 &
  pid=$!
  for _ in {1..200}; do
    pgrep -f "^$work/genv-grade.*/bin/program" >/dev/null && break
    sleep 0.05
  done
  kill -"$sig" "$pid"
  for _ in {1..200}; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "SIG$sig: genv-grade still runs 10 s later"
    kill -KILL "$pid"
  fi
  wait "$pid"
  status=$?
  [[ $status == 3 ]] || fail "SIG$sig: status $status, not 3: $(cat "stopped-$sig.out")"
  gone "$work/genv-grade" || fail "SIG$sig: processes outlived genv-grade: $(pgrep -af "$work/genv-grade")"
  ls -d "$work"/genv-grade.* >/dev/null 2>&1 && fail "SIG$sig: genv-grade left its working folder"
  [[ -e stopped-$sig || -e stopped-$sig.xml ]] && fail "SIG$sig: a report was written"
done

if (( failures > 0 )); then
  echo "--- genv-grade's output"; cat grade.out grade.err
  exit 1
fi
echo "genv-grade graded the class as expected"
