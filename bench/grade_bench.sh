#!/usr/bin/env bash
# grade_bench.sh - what grading a class costs with genv-grade: 30 submissions of a small
# homework (each compiled, then run for 50 timer ticks and two shots) graded with
# --jobs at the machine's cores and with one job, and the speed-up; then what one hung
# submission (it never waits for an event) costs against its --timeout.
#
#   bench/grade_bench.sh GENV_GRADE
#
# SPDX-License-Identifier: Zlib
set -euo pipefail
(( $# == 1 )) || { echo "usage: grade_bench.sh GENV_GRADE" >&2; exit 2; }
grade=$(realpath "$1")
bin=$(dirname "$grade")
work=$(mktemp -d "${TMPDIR:-/tmp}/genv-grade-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# homework RED: a ball that falls one pixel a tick on a 160x120 screen, until Esc.
homework() {
  cat <<CPP
#include "graphics.hpp"
using namespace genv;
int main()
{
    gout.open(160, 120);
    gin.timer(40);
    int y = 0;
    for (event ev; gin >> ev && ev.keycode != key_escape;) {
        if (ev.type != ev_timer) continue;
        gout << move_to(0, 0) << color(0, 0, 80) << box(160, 120) << move_to(75, y++ % 110)
             << color($1, 40, 40) << box(10, 10) << refresh;
    }
}
CPP
}
printf 'ticks 20\nshot falling\nticks 30\nshot later\nkey Escape\nend 0\n' >hw.txt
mkdir class
homework 220 >solution.cpp
for i in $(seq -w 1 30); do homework $(( 10#$i % 3 == 0 ? 221 : 220 )) >"class/student$i.cpp"; done
flags=$(PKG_CONFIG_PATH=$bin/../lib/pkgconfig pkg-config --cflags --libs genv)
# shellcheck disable=SC2086  # the flags are words
c++ -std=c++17 -O1 solution.cpp $flags -o solution
"$bin/genv-run" --script hw.txt --out ref -- ./solution >/dev/null

# seconds COMMAND...: how long the command took, wall-clock.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }'
}
cores=$(nproc)
parallel=$(seconds "$grade" --script hw.txt --expect ref --jobs "$cores" class/*)
serial=$(seconds "$grade" --script hw.txt --expect ref --jobs 1 class/*)
printf 'genv-grade, 30 submissions: %.2f s with --jobs %d, %.2f s with --jobs 1: %.1f times as fast\n' \
  "$parallel" "$cores" "$serial" "$(awk -v s="$serial" -v p="$parallel" 'BEGIN { print s / p }')"

# A hung submission beside a correct one: the whole grading against its --timeout.
cat >hung.cpp <<'CPP'
#include "graphics.hpp"
int main() { genv::gout.open(160, 120); for (volatile unsigned i = 0;; i = i + 1) {} }
CPP
c++ -std=c++17 -O1 hung.cpp $flags -o hung
cp solution.cpp correct.cpp
c++ -std=c++17 -O1 correct.cpp $flags -o correct
timeout=3
hung=$(seconds "$grade" --script hw.txt --expect ref --timeout "$timeout" ./hung ./correct)
printf 'genv-grade, a hung program with --timeout %d: the grading took %.2f s\n' "$timeout" "$hung"
