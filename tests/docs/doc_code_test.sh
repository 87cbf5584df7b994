#!/usr/bin/env bash
# doc_code_test.sh - compiles the C++ code of the documentation as written, against a
# genv build tree, so that the examples in README.md, docs/*.md and the opening comment
# of graphics.hpp keep up with the library.
#
#   doc_code_test.sh CXX "CXXFLAGS" INCLUDE_DIR LIBRARY FILE...
#
# What counts as code:
#   - in a Markdown file, every fenced block whose info string starts with `cpp` or `c++`
#     (the fences at the start of a line); other blocks (```sh, ```text, ```) are prose;
#   - in a header, the lines of its opening comment that are indented by four spaces
#     more than the comment's text (`//     code`).
# How a block is built:
#   - a block that defines `main` is a whole program: compiled and linked on its own;
#   - any other block is a fragment: it becomes the body of a function returning int,
#     after `#include "graphics.hpp"` and `using namespace genv;`, so it may declare
#     what it needs but not define functions or types at namespace scope. All fragments
#     of a file are compiled and linked together in one program;
#   - a line ending in `// does not compile` shows a mistake: the block must compile
#     without it, and must fail to compile with that line alone put back.
# Errors point at the documentation's file and line (#line). Warnings are errors, except
# unused variables in fragments. The programs are linked, not run.
#
# SPDX-License-Identifier: Zlib
set -euo pipefail

cxx=$1 cxxflags=$2 include_dir=$3 library=$4
shift 4
work=$(mktemp -d "${TMPDIR:-/tmp}/genv-doc-code.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2206  # the flags are words
common=(-std=c++17 -Wall -Wextra -Werror $cxxflags -I"$include_dir")
link=("$library" "-Wl,-rpath,$(dirname "$library")")

# extract FILE PREFIX: writes PREFIX.blocks, one record per block: a line
# "@@ <kind> <first line> <name>" and then the block's lines. Kind: md or header.
extract() {
  awk -v out="$2.blocks" '
    function start(line) { printf "@@ %d %s\n", line, FILENAME > out }
    FILENAME ~ /\.(h|hpp)$/ {
      if (!/^\/\//) { nextfile }
      if (/^\/\/     /) {
        if (!in_block) { start(FNR); in_block = 1 }
        print substr($0, 8) > out
      } else if (in_block && /^\/\/[ \t]*$/) {
        print "" > out
      } else { in_block = 0 }
      next
    }
    /^```/ {
      if (in_block) { in_block = 0; next }
      if (in_prose) { in_prose = 0; next }
      if (/^```[ \t]*(cpp|c\+\+)([ \t]|$)/) { start(FNR + 1); in_block = 1 }
      else { in_prose = 1 }
      next
    }
    in_block { print > out }
  ' "$1"
}

# split PREFIX: turns PREFIX.blocks into PREFIX.<n>.cpp block files and their first lines.
split_blocks() {
  awk -v prefix="$1" '
    /^@@ / { n++; file = prefix "." n ".cpp"; print $2 > (prefix "." n ".line"); next }
    { print > file }
  ' "$1.blocks"
}

is_program() { grep -Eq '(^|[^[:alnum:]_])main[[:space:]]*\(' "$1"; }
marked='// does not compile[[:space:]]*$'

# source_of BLOCK DOC KEEP: the block as a C++ source, with the lines marked as mistakes
# left out except line KEEP (0: none), prefixed by #line so errors name the document.
source_of() {
  local block=$1 doc=$2 keep=$3 first
  first=$(cat "${block%.cpp}.line")
  printf '#line %d "%s"\n' "$first" "$doc"
  awk -v keep="$keep" -v marked="$marked" '
    $0 ~ marked && FNR != keep { print ""; next }
    { print }
  ' "$block"
}

status=0
programs=()  # the verdict file of each whole program's build
parallel=$(( $(nproc) > 4 ? 4 : $(nproc) ))
failed() { echo "FAILED: $*"; status=1; }

# compile_program NAME SOURCE [EXTRA FLAGS]: compiles and links one program.
compile_program() {
  local name=$1 source=$2; shift 2
  "$cxx" "${common[@]}" "$@" -x c++ "$source" -x none "${link[@]}" -o "$work/$name" 2>"$work/$name.log"
}

for doc in "$@"; do
  base=$work/$(basename "$doc" | tr -c '[:alnum:]\n' '_')
  extract "$doc" "$base"
  [[ -s $base.blocks ]] || { echo "$doc: no code blocks"; continue; }
  split_blocks "$base"
  fragments=$base.fragments.cpp
  printf '#include "graphics.hpp"\nusing namespace genv;\n' >"$fragments"
  n_programs=0 n_fragments=0 n_mistakes=0
  for block in "$base".*.cpp; do
    [[ $block == "$fragments" ]] && continue
    first=$(cat "${block%.cpp}.line")
    id=$(basename "${block%.cpp}")
    if is_program "$block"; then
      n_programs=$((n_programs + 1))
      source_of "$block" "$doc" 0 >"$work/$id.program.cpp"
      # Whole programs build side by side (the guide has dozens); their verdicts are
      # read in order at the end.
      while (( $(jobs -rp | wc -l) >= parallel )); do wait -n || true; done
      ( compile_program "$id" "$work/$id.program.cpp" ||
          { cat "$work/$id.log"; echo "FAILED: $doc:$first: the program does not build"; exit 1; }
      ) >"$work/$id.verdict" 2>&1 &
      programs+=("$work/$id.verdict")
    else
      n_fragments=$((n_fragments + 1))
      { printf 'int fragment_%s()\n{\n' "${id##*.}"; source_of "$block" "$doc" 0
        printf '\nreturn 0;\n}\n'; } >>"$fragments"
    fi
    # Each mistake alone must break the block.
    while IFS=: read -r line _; do
      n_mistakes=$((n_mistakes + 1))
      mistake=$work/$id.mistake$line.cpp
      if is_program "$block"; then
        source_of "$block" "$doc" "$line" >"$mistake"
      else
        { printf '#include "graphics.hpp"\nusing namespace genv;\nint fragment()\n{\n'
          source_of "$block" "$doc" "$line"; printf '\nreturn 0;\n}\n'; } >"$mistake"
      fi
      if "$cxx" "${common[@]}" -fsyntax-only -x c++ "$mistake" 2>"$mistake.log"; then
        failed "$doc:$((first + line - 1)): marked '// does not compile', but it compiles"
      else
        echo "$doc:$((first + line - 1)): does not compile, as marked: $(grep -m1 -E 'error' "$mistake.log" || true)"
      fi
    done < <(grep -n -E "$marked" "$block" || true)
  done
  if ((n_fragments > 0)); then
    printf 'int main() { return 0; }\n' >>"$fragments"
    compile_program "$(basename "$base").fragments" "$fragments" -Wno-unused-variable -Wno-unused-but-set-variable \
      || { cat "$work/$(basename "$base").fragments.log"; failed "$doc: the fragments do not build"; }
  fi
  echo "$doc: $n_programs programs, $n_fragments fragments, $n_mistakes marked mistakes"
done
wait
for verdict in "${programs[@]}"; do
  cat "$verdict"
  if grep -q '^FAILED: ' "$verdict"; then status=1; fi
done
exit "$status"
