#!/usr/bin/env bash
# starter_test.sh - the package as a student uses it, its zip unpacked into a folder
# whose path has spaces and Hungarian letters (…/Felhasználó Név/Első félév/), and
# README.txt's "Start here" followed:
#   - README.txt opens with the three steps; their zip and folder are the package's,
#     their pacman line brings g++ and gdb of the environment whose bin folder goes on
#     the PATH, and their starter has what step 3 opens;
#   - guide.html opens with the same steps: its first chapter and contents entry are
#     "Installing on Windows", with "Start here" and the pacman line, and nothing
#     before it speaks of Linux;
#   - the debug route (build.cmd debug, VS Code's F5: its pre-launch task) links with
#     -g and without -s; built so by build.sh debug, main.exe has its debugging
#     information, and gdb (MinGW-w64's, through gdbserver.exe under Wine) stops in
#     main;
#   - the starter built by its CMakeLists.txt with the package's toolchain file
#     (MinGW-w64's g++), and by build.sh (as in MSYS2's shell) with clang for the
#     x86_64-w64-mingw32 target: genv's sources compiled by that compiler; both
#     programs run under Wine (a window, Esc gives 0) and stay small;
#   - the package's CMake package stops a compiler that is not MinGW-w64's;
#   - under Wine's cmd, build.cmd and the README's cmd.exe lines with a stand-in
#     g++.exe that checks every path it gets exists; the README's MSYS2 line with the
#     real g++;
#   - first.cbp's settings are the README's Code::Blocks settings, VS Code's build
#     task is build.cmd;
#   - guide.html's links within the page and its pictures resolve, and its command
#     lines are the README's.
#
#     starter_test.sh WINE_RUN PACKAGE_DIR STANDIN_GXX.exe
#
# PACKAGE_DIR.zip is the zip. Runs on $DISPLAY, the X server Wine draws on.
#
# SPDX-License-Identifier: Zlib
set -uo pipefail
(( $# == 3 )) || { echo "usage: starter_test.sh WINE_RUN PACKAGE_DIR STANDIN_GXX.exe" >&2; exit 2; }
wine_run=$(realpath "$1") pkg=$(realpath "$2") standin=$(realpath "$3")
work=$(mktemp -d "${TMPDIR:-/tmp}/starter_test.XXXXXX") || exit 2
pid=
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
# shellcheck source=test_lib.sh
. "$(dirname "$0")/test_lib.sh"

course="$work/Felhasználó Név/Első félév"
folder=$(basename "$pkg")
genv="$course/$folder"
mkdir -p "$course"
# Step 1: the zip unpacked.
unzip -q "$pkg.zip" -d "$course" && [[ -f $genv/README.txt ]] ||
  { echo "FAIL: $pkg.zip does not unpack into $folder/" >&2; exit 1; }
readme=$genv/README.txt

# README.txt's first section is "Start here": its three steps name the zip and the folder,
# install g++ and gdb of one MSYS2 environment and put that environment's bin folder on
# the PATH, and open what the starter holds.
python3 - "$readme" "$folder" "$genv/starter" <<'PY' || fail "README.txt's Start here"
import json, os, re, sys
text = open(sys.argv[1], encoding="utf-8").read().replace("\r", "")
folder, starter = sys.argv[2], sys.argv[3]
sections = re.findall(r"^(\S.*)\n-+\n", text, re.M)
if not sections or sections[0] != "Start here":
    sys.exit("README.txt: the first section is %r, not Start here" % sections[:1])
body = text[text.index("Start here"):text.index(sections[1])]
steps = re.split(r"^(\d)\. ", body, flags=re.M)
numbers = steps[1::2]
if numbers != ["1", "2", "3"]:
    sys.exit("README.txt: Start here has the steps %s, not 1 2 3" % numbers)
unpack, install, start = steps[2::2]
if folder + ".zip" not in unpack or not re.search(r"\\" + re.escape(folder) + r"\s*$", unpack):
    sys.exit("README.txt: step 1 does not unpack %s.zip into %s" % (folder, folder))
pacman = re.search(r"^ +pacman -S (.*)$", install, re.M)
path = re.search(r"C:\\msys64\\(\w+)\\bin", install)
if not pacman or not path:
    sys.exit("README.txt: step 2 has no pacman line or no bin folder for the PATH")
prefix = {"ucrt64": "mingw-w64-ucrt-x86_64-", "mingw64": "mingw-w64-x86_64-"}.get(path.group(1), "?")
packages = pacman.group(1).split()
for tool in ("gcc", "gdb"):
    if prefix + tool not in packages:
        sys.exit("README.txt: step 2's pacman line %s lacks %s%s" % (packages, prefix, tool))
for name in ("first.cbp", "build.cmd", "main.cpp"):
    if name not in start or not os.path.isfile(os.path.join(starter, name)):
        sys.exit("README.txt: step 3 does not open the starter's %s" % name)
# VS Code's F5: the launch's pre-launch task builds for gdb, and gdb.exe debugs.
load = lambda f: json.load(open(os.path.join(starter, ".vscode", f), encoding="utf-8"))
launch = load("launch.json")["configurations"][0]
task = [t for t in load("tasks.json")["tasks"] if t["label"] == launch["preLaunchTask"]]
if not task or not task[0]["command"].endswith("\\build.cmd") or task[0].get("args") != ["debug"]:
    sys.exit("README.txt: VS Code's F5 does not build with build.cmd debug: %s" % task)
if launch["miDebuggerPath"] != "gdb.exe":
    sys.exit("README.txt: VS Code's F5 does not debug with gdb.exe")
PY

# A line for Linux alone: its package tools, a pkg-config line the shell runs, Debian's
# font package, the system's folders, a program built or run without .exe. None is in
# README.txt.
linux_only='apt-get|apt install|\bsudo\b|\$\(pkg-config|fonts-dejavu|/usr/(lib|share|include|local)\b'
linux_only+='|(^|\s)\./(?![^\s]*\.(exe|sh|cmd)\b)[\w./-]+|\s-o\s+(?![^\s]*\.(exe|o|obj)\b)[\w./\\-]+'
if bad=$(tr -d '\r' <"$readme" | grep -nP "$linux_only"); then
  fail "README.txt has lines for Linux alone: $bad"
fi

# Compilers under the name the scripts call: Debian's MinGW-w64 g++, and clang 14 for
# the MinGW-w64 target, which needs GCC's C++ headers and libraries named (it does not
# take Debian's folder name 12-posix for a GCC version) and -pthread for the posix
# threads of its run-time.
gcc_dir=$(compgen -G "/usr/lib/gcc/x86_64-w64-mingw32/*-posix" | head -n 1)
mkdir -p "$work/gcc" "$work/clang"
printf '#!/bin/sh\nexec x86_64-w64-mingw32-g++-posix "$@"\n' >"$work/gcc/g++"
printf '#!/bin/sh\nexec clang++ --target=x86_64-w64-mingw32 %s -pthread -Wno-unused-command-line-argument "$@"\n' \
  "-isystem $gcc_dir/include/c++ -isystem $gcc_dir/include/c++/x86_64-w64-mingw32 -L$gcc_dir" >"$work/clang/g++"
chmod +x "$work/gcc/g++" "$work/clang/g++"

# run_program LABEL EXE: the program under Wine shows its window; Esc ends it with 0.
run_program() {
  local label=$1 exe=$2
  (cd "$(dirname "$exe")" && exec "$wine_run" "$exe" </dev/null >"$work/run.out" 2>&1) &
  pid=$!
  await_window "4[0-1][0-9]"
  [[ -n $win ]] || fail "$label: no window within 15 s: $(cat "$work/run.out")"
  xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key Escape
  await_exit "$label after Esc"
  [[ $status == 0 ]] || fail "$label: status $status after Esc, not 0"
  local size
  size=$(stat -c %s "$exe")
  echo "$label: $(basename "$exe") is $size bytes"
  (( size <= 1600000 )) || fail "$label: $(basename "$exe") is $size bytes, more than 1.6 MB"
}

# The starter with CMake and the package's own toolchain file.
cp -r "$genv/starter" "$genv/starter-cmake"
if cmake -S "$genv/starter-cmake" -B "$genv/starter-cmake/build" \
     -DCMAKE_TOOLCHAIN_FILE="$genv/lib/cmake/genv/mingw-w64-x86_64.cmake" >"$work/cmake.log" 2>&1 &&
   cmake --build "$genv/starter-cmake/build" -j2 >>"$work/cmake.log" 2>&1; then
  run_program "CMake, MinGW-w64 g++" "$genv/starter-cmake/build/main.exe"
else
  fail "the starter does not build with CMake:"; tail -n 20 "$work/cmake.log" >&2
fi

# The starter's build.sh with clang; a second run compiles main.cpp alone.
if PATH=$work/clang:$PATH "$genv/starter/build.sh" >"$work/build_sh.log" 2>&1; then
  run_program "build.sh, clang" "$genv/starter/main.exe"
  PATH=$work/clang:$PATH "$genv/starter/build.sh" >"$work/build_sh.log" 2>&1 ||
    fail "build.sh fails the second time"
  grep -q '^genv: ' "$work/build_sh.log" &&
    fail "build.sh compiles genv's sources again: $(cat "$work/build_sh.log")"
else
  fail "the starter does not build with build.sh and clang:"; tail -n 20 "$work/build_sh.log" >&2
fi

# The debug route: build.sh debug relinks main.exe with its debugging information, and
# gdb stops in main: MinGW-w64's gdb on Linux, its gdbserver.exe running the program
# under Wine.
gdbserver=/usr/share/win64/gdbserver.exe
if [[ ! -f $gdbserver ]] || ! command -v x86_64-w64-mingw32-gdb >/dev/null; then
  fail "no gdbserver.exe or x86_64-w64-mingw32-gdb (scripts/setup-deps windows)"
elif PATH=$work/clang:$PATH "$genv/starter/build.sh" debug >"$work/build_sh.log" 2>&1; then
  exe=$genv/starter/main.exe
  debug=$(x86_64-w64-mingw32-objdump -h "$exe" | awk '$2 ~ /^\.debug_/ {printf "%s ", $2}')
  echo "build.sh debug: main.exe's debugging sections: $debug"
  [[ $debug == *.debug_info* && $debug == *.debug_line* ]] ||
    fail "build.sh debug: main.exe has no debugging information (sections: $debug)"
  port=$(( 20000 + $$ % 20000 ))
  (cd "$genv/starter" && exec "$wine_run" "$gdbserver" "localhost:$port" "$exe" </dev/null \
     >"$work/gdbserver.log" 2>&1) &
  pid=$!
  for _ in $(seq 60); do grep -q "Listening on port" "$work/gdbserver.log" && break; sleep 0.5; done
  timeout 120 x86_64-w64-mingw32-gdb -batch -nx -ex "target remote localhost:$port" -ex "break main" \
    -ex continue -ex kill "$exe" </dev/null >"$work/gdb.log" 2>&1
  grep -q "Breakpoint 1, main () at .*main\.cpp" "$work/gdb.log" ||
    fail "gdb does not stop in main: $(tail -n 5 "$work/gdb.log") (gdbserver: $(tail -n 3 "$work/gdbserver.log"))"
  # gdb's kill ends the program and so gdbserver.exe; one that stays is stopped.
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  pid=
else
  fail "the starter does not build with build.sh debug:"; tail -n 20 "$work/build_sh.log" >&2
fi
rm -rf "$genv/starter/build" "$genv/starter/main.exe"

# A compiler for Linux is stopped with the message that says what to use.
if cmake -S "$genv/starter" -B "$work/native" >"$work/native.log" 2>&1; then
  fail "the CMake package accepts a compiler for Linux"
else
  grep -q "for 64-bit MinGW-w64 compilers" "$work/native.log" ||
    { fail "the CMake package stops a compiler for Linux without its message:"; tail -n 20 "$work/native.log" >&2
    }
fi

# readme_block HEADING: the indented lines after the paragraph that starts HEADING.
readme_block() {
  tr -d '\r' <"$readme" | awk -v h="$1" 'index($0, h) == 1 {on = 1; next}
    on && /^    / {print substr($0, 5); got = 1; next}
    got {exit}'
}

# The README's MSYS2 line, in bash, with the folder's path and the real g++.
msys=$(readme_block "In MSYS2's shell" | grep -v '^\./') || true
msys=${msys//\/c\/Users\/Felhasználó Név\/Első félév\/$folder/$genv}
cp "$genv/starter/main.cpp" "$work/"
(cd "$work" && PATH=$work/gcc:$PATH bash -euc "$msys") >"$work/msys.log" 2>&1 && [[ -s $work/main.exe ]] ||
  { fail "the README's MSYS2 line does not build:"; tail -n 20 "$work/msys.log" >&2; }

# Under Wine's cmd, with the stand-in g++.exe first on the PATH and the Windows name of
# the folder (drive Z: is /).
mkdir -p "$work/bin"
cp "$standin" "$work/bin/g++.exe"
winname() { sed 's|/|\\|g; s|^|Z:|' <<<"$1"; }
# standin_run LOG CMD-FILE [ARGS...]: runs the batch file, its output in $work/cmd.out; the
# stand-in's record of its calls, in the ANSI code page (Windows-1250), goes to LOG in
# UTF-8.
standin_run() {
  local status
  STANDIN_GXX_LOG=$(winname "$1.ansi") WINEPATH=$(winname "$work/bin") "$wine_run" cmd /c "$(winname "$2")" "${@:3}" \
    </dev/null 2>&1 | iconv -f CP852 -t UTF-8 >"$work/cmd.out"  # the console's code page
  status=${PIPESTATUS[0]}
  iconv -f CP1250 -t UTF-8 "$1.ansi" >"$1" 2>/dev/null
  rm -f "$1.ansi"
  return $status
}
# (Wine's cmd does not always pass on the status of `exit /b` in a block: the program
# made, which the stand-in does last, shows that every step found its paths.)
standin_run "$work/first.log" "$genv/starter/build.cmd" && [[ -e $genv/starter/main.exe ]] ||
  fail "build.cmd under cmd: $(tr -d '\r' <"$work/cmd.out" | tail -n 5)"
rm -f "$genv/starter/main.exe"
grep -qF "$(winname "$genv")\\src\\genv\\core\\canvas.cpp" "$work/first.log" ||
  fail "build.cmd did not compile genv's sources from the folder: $(head -n 20 "$work/first.log")"
standin_run "$work/second.log" "$genv/starter/build.cmd" && [[ -e $genv/starter/main.exe ]] ||
  fail "build.cmd under cmd, the second time"
[[ $(grep -c '^-c$' "$work/second.log") == 0 ]] || fail "build.cmd compiles genv's sources again"
# build.cmd strips main.exe; build.cmd debug (VS Code's F5) keeps its debugging information.
last_call() { awk 'BEGIN { RS = "" } END { print }' "$1"; }
last_call "$work/second.log" | grep -qx -- -s || fail "build.cmd does not link with -s"
last_call "$work/second.log" | grep -qx -- -g && fail "build.cmd links with -g"
standin_run "$work/debug.log" "$genv/starter/build.cmd" debug && [[ -e $genv/starter/main.exe ]] ||
  fail "build.cmd debug under cmd: $(tr -d '\r' <"$work/cmd.out" | tail -n 5)"
last_call "$work/debug.log" | grep -qx -- -g || fail "build.cmd debug does not link with -g"
last_call "$work/debug.log" | grep -qx -- -s && fail "build.cmd debug links with -s"

# The README's cmd.exe lines, as typed into a console: in its code page (852 on a
# Hungarian Windows), run from the course folder.
lines=$(readme_block "A path with spaces must be quoted. In cmd.exe" | grep -v '^main\.exe')
lines=${lines//"C:\\Users\\Felhasználó Név\\Első félév\\$folder"/$(winname "$genv")}
sed 's/$/\r/' <<<"$lines" | iconv -f UTF-8 -t CP852 >"$course/readme_lines.cmd"
cp "$genv/starter/main.cpp" "$course/"
(cd "$course" && standin_run "$work/readme.log" "$course/readme_lines.cmd") && [[ -e $course/main.exe ]] ||
  fail "the README's cmd.exe lines: $(tr -d '\r' <"$work/cmd.out" | tail -n 5)"
grep -q '^-lgenv$' "$work/readme.log" ||
  fail "the README's cmd.exe lines did not reach g++: $(cat "$work/cmd.out")"

# One set of flags: first.cbp's are the README's Code::Blocks settings.
setting() { tr -d '\r' <"$readme" | sed -n "s/^  $1: *//p"; }
cbp=$genv/starter/first.cbp
words() { tr '\n' ' ' | sed 's/ $//'; }
# same WHAT README_WORDS CBP_WORDS
same() {
  [[ -n $2 && $2 == "$3" ]] || fail "first.cbp's $1 \"$3\" are not the README's \"$2\""
}
same "include folders" "$(setting "Search directories > Compiler" | sed 's/%GENV%/../g')" \
  "$(sed -n '/<Compiler>/,/<\/Compiler>/s/.*<Add directory="\([^"]*\)".*/\1/p' "$cbp" | words)"
same "linker options" "$(setting "Linker settings > Other linker options")" \
  "$(sed -n '/^\t\t<Linker>/,/<\/Linker>/s/.*<Add option="\([^"]*\)".*/\1/p' "$cbp" | words)"
same "genv sources" "$(setting "genv's sources (in src\\\\genv\\\\)")" \
  "$(sed -n 's/.*<Unit filename="\.\.\\src\\genv\\\([^"]*\)".*/\1/p' "$cbp" | words)"
grep -q '"command": "${workspaceFolder}\\\\build.cmd"' "$genv/starter/.vscode/tasks.json" ||
  fail "VS Code's build task is not build.cmd"

# guide.html: every link within the page has its target, every picture its file, its
# cmd.exe and PowerShell lines and its pacman line are the README's, its Examples chapter
# has the README's lines for the examples, and it opens with Windows: the first chapter
# and the first entry of the contents are "Installing on Windows", which starts with
# "Start here"; nothing before it speaks of Linux, and no line of it, of "Your first
# program" or of "Examples" is one for Linux alone.
for block in "A path with spaces must be quoted. In cmd.exe" "In PowerShell"; do readme_block "$block"; done \
  >"$work/readme_lines.txt"
tr -d '\r' <"$readme" | sed -n '/^Start here$/,/^3\. /s/^ *\(pacman -S .*\)$/\1/p' >>"$work/readme_lines.txt"
for block in "examples\\ holds eight" "typing.exe and text_layout.exe load"; do readme_block "$block"; done \
  >"$work/readme_examples.txt"
[[ $(wc -l <"$work/readme_examples.txt") -ge 4 ]] ||
  fail "README.txt's Examples: no lines that start and build an example ($(cat "$work/readme_examples.txt"))"
python3 - "$genv/guide.html" "$work/readme_lines.txt" "$work/readme_examples.txt" "$linux_only" <<'PY' ||
import html, os, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
text = html.unescape(page)
for line in open(sys.argv[2], encoding="utf-8").read().splitlines():
    if line not in text:
        sys.exit("guide.html: no line %r of the README" % line)
def chapter(id):
    start = page.find('<h2 id="%s"' % id)
    if start < 0:
        sys.exit("guide.html: no chapter %s" % id)
    end = page.find("<h2", start + 1)
    return page[start:end if end > 0 else len(page)]
examples = html.unescape(chapter("examples"))
for line in open(sys.argv[3], encoding="utf-8").read().splitlines():
    if line not in examples:
        sys.exit("guide.html: the Examples chapter has no line %r of the README's Examples" % line)
for id in ["installing-on-windows", "your-first-program", "examples"]:
    for line in html.unescape(re.sub(r"<[^>]+>", "", chapter(id))).splitlines():
        if re.search(sys.argv[4], line):
            sys.exit("guide.html: %s has a line for Linux alone: %r" % (id, line.strip()))
ids = set(re.findall(r' id="([^"]+)"', page))
bad = [h for h in re.findall(r'href="#([^"]+)"', page) if h not in ids]
bad += [s for s in re.findall(r'<img src="([^"]+)"', page)
        if not os.path.isfile(os.path.join(os.path.dirname(sys.argv[1]), s))]
if bad or "<h2" not in page:
    sys.exit("guide.html: missing targets or pictures: %s" % bad)
chapters = [m.start() for m in re.finditer(r"<h2[ >]", page)]
first = re.match(r'<h2 id="([^"]+)"', page[chapters[0]:])
if not first or first.group(1) != "installing-on-windows":
    sys.exit("guide.html: the first chapter is %r, not Installing on Windows" % page[chapters[0]:chapters[0] + 60])
entries = re.findall(r'<li><a href="#([^"]+)"', page[:chapters[0]])
if not entries or entries[0] != "installing-on-windows":
    sys.exit("guide.html: the contents start with %s, not Installing on Windows" % entries[:1])
sub_headings = re.findall(r"<h3[^>]*>(.*?)</h3>", page[chapters[0]:chapters[1]])
if not sub_headings or sub_headings[0] != "Start here":
    sys.exit("guide.html: Installing on Windows opens with %s, not Start here" % sub_headings[:1])
linux = re.search(r"Linux|apt-get|sudo", re.sub(r"<[^>]+>", "", page[:chapters[0]]))
if linux:
    sys.exit("guide.html: %r before the Windows chapter" % linux.group(0))
PY
  fail "guide.html"
# guide-hu.html, the guide in Hungarian: its pictures are there, and the two guides link
# each other.
python3 - "$genv" <<'PY' || fail "guide-hu.html"
import os, re, sys
folder = sys.argv[1]
hu = open(os.path.join(folder, "guide-hu.html"), encoding="utf-8").read()
en = open(os.path.join(folder, "guide.html"), encoding="utf-8").read()
bad = [s for s in re.findall(r'<img src="([^"]+)"', hu) if not os.path.isfile(os.path.join(folder, s))]
if bad or 'href="guide.html' not in hu or 'href="guide-hu.html' not in en or "<h2" not in hu:
    sys.exit("guide-hu.html: missing pictures %s, or the guides do not link each other" % bad)
PY
exit $failed
