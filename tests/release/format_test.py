#!/usr/bin/env python3
# format_test.py - the C++ sources are laid out as .clang-format says, and scripts/format
# finds what is not:
#
#     format_test.py ROOT CLANG_FORMAT WORK_DIR
#
# - `scripts/format --check` passes on the tree (it names each file that does not);
# - on a small tree of its own, --check names exactly the files laid out otherwise
#   (with the first line that differs), leaves out build trees and node_modules, keeps a
#   table between "clang-format off" and "on" as written, and changes nothing; without
#   --check it lays them out, after which --check passes;
# - without clang-format, or with another major version, it stops with a clear message.
# CLANG_FORMAT is the program CMake found ("" or *-NOTFOUND when there is none: the test
# then fails, naming the package to install).
import os
import shutil
import subprocess
import sys

ROOT, CLANG_FORMAT, WORK = sys.argv[1], sys.argv[2], sys.argv[3]
SCRIPT = os.path.join(ROOT, "scripts", "format")
failures = []


def fail(message):
    failures.append(message)
    print("FAILED: " + message)


def run(args, clang_format=CLANG_FORMAT):
    env = dict(os.environ)
    env["CLANG_FORMAT"] = clang_format
    return subprocess.run([SCRIPT] + args, capture_output=True, text=True, env=env)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


if not CLANG_FORMAT or CLANG_FORMAT.endswith("-NOTFOUND"):
    print("FAILED: clang-format was not found when the tree was configured "
          "(Debian: apt-get install clang-format, or scripts/setup-deps test)")
    sys.exit(1)

# --- the tree itself ------------------------------------------------------------------
tree = run(["--check"])
if tree.returncode != 0:
    fail("the tree is not laid out as .clang-format says (exit %d); run scripts/format:\n%s%s"
         % (tree.returncode, tree.stdout, tree.stderr))

# --- a small tree of its own ----------------------------------------------------------
shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
shutil.copy(os.path.join(ROOT, ".clang-format"), os.path.join(WORK, ".clang-format"))
CLEAN = "// clean\nint f(int a) { return a + 1; }\n"
TABLE = ("// a table\n// clang-format off\nconst int t[] = {\n    1,  2,\n    30, 4,\n};\n"
         "// clang-format on\nint g() { return t[0]; }\n")
UNCLEAN = {  # file: its text, and the first line clang-format changes
    "src/spaced.cpp": ("// spaced\nint  h(int a)\n{\n  return a;\n}\n", 2),
    "src/tabbed.hpp": ("// tabbed\nstruct s {\n\tint x;\n};\n", 3),
    "src/table_below.inc": (TABLE + "int   k;\n", 9),
    "tests/long.h": ("// long\nint v = " + " + ".join(["1234567"] * 20) + ";\n", 2),
    "tests/spaced.c": ("// spaced\nint w;\n\nint   z;\n", 4),
}
cases = {"src/clean.cpp": CLEAN, "src/table.cpp": TABLE, "build/x.cpp": "int  a;\n",
         "build-web/y.cpp": "int  a;\n", "tests/web/node_modules/z.cpp": "int  a;\n",
         "docs/notes.txt": "int  a;\n"}
cases.update({name: text for name, (text, _) in UNCLEAN.items()})
for name, text in cases.items():
    write(os.path.join(WORK, name), text)

check = run(["--check", "--root", WORK])
if check.returncode != 1:
    fail("--check on a tree with unclean files exited %d, not 1:\n%s%s"
         % (check.returncode, check.stdout, check.stderr))
named = sorted(line.split(":")[0] for line in check.stdout.splitlines() if not line.startswith("format:"))
if named != sorted(UNCLEAN):
    fail("--check named %s, not %s" % (named, sorted(UNCLEAN)))
for name, (_, line) in UNCLEAN.items():
    if "%s:%d:" % (name, line) not in check.stdout:
        fail("--check does not name %s's line %d, the first that differs:\n%s" % (name, line, check.stdout))
for name, text in cases.items():
    if read(os.path.join(WORK, name)) != text:
        fail("--check changed %s" % name)

laid = run(["--root", WORK])
if laid.returncode != 0:
    fail("scripts/format exited %d:\n%s%s" % (laid.returncode, laid.stdout, laid.stderr))
again = run(["--check", "--root", WORK])
if again.returncode != 0:
    fail("after scripts/format, --check still fails:\n%s%s" % (again.stdout, again.stderr))
for name in ("src/clean.cpp", "src/table.cpp", "build/x.cpp", "build-web/y.cpp",
             "tests/web/node_modules/z.cpp", "docs/notes.txt"):
    if read(os.path.join(WORK, name)) != cases[name]:
        fail("scripts/format changed %s, which is clean, hand-laid or not one of its files" % name)
if not read(os.path.join(WORK, "src/table_below.inc")).startswith(TABLE):
    fail("scripts/format changed the table between clang-format off and on")
if read(os.path.join(WORK, "src/spaced.cpp")) != "// spaced\nint h(int a) { return a; }\n":
    fail("scripts/format laid out src/spaced.cpp as %r" % read(os.path.join(WORK, "src/spaced.cpp")))

# --- no clang-format, or another one ------------------------------------------------
fake = os.path.join(WORK, "clang-format-13")
write(fake, "#!/bin/sh\necho 'Debian clang-format version 13.0.1'\n")
os.chmod(fake, 0o755)
for tool, says in ((os.path.join(WORK, "no-such-clang-format"), "cannot run"),
                   (fake, "is not clang-format 14")):
    r = run(["--check", "--root", WORK], clang_format=tool)
    if r.returncode != 2 or says not in r.stderr or tool not in r.stderr:
        fail("with CLANG_FORMAT=%s: exit %d, %r (wanted 2 and a message saying %r)"
             % (tool, r.returncode, r.stderr, says))

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("the sources are laid out as .clang-format says; scripts/format finds what is not")
