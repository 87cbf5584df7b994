// fail_probe.cpp - a genv program for the browser tests that fails on a key, after it
// has waited: t throws an exception no one catches, v reads past a vector's end with
// at(), i throws an int, a calls abort(), m allocates until the memory runs out, u
// reaches a trap (as a function without its return does), o asks for a 12000x9000 screen
// and ends with status 1 when it cannot have it. Other keys are printed ("key 97").
//
// SPDX-License-Identifier: Zlib
#include <cstdio>     // std::printf
#include <cstdlib>    // std::abort
#include <memory>     // std::unique_ptr
#include <stdexcept>  // std::runtime_error
#include <vector>     // std::vector

#include "graphics.hpp"  // genv::gout, gin, event

int main()
{
    using namespace genv;
    if (!gout.open(200, 120)) return 1;
    gout << move_to(0, 0) << color(0, 0, 160) << box(200, 120) << refresh;
    std::vector<std::unique_ptr<char[]>> hoard;
    event ev;
    while (gin >> ev) {
        if (ev.type != ev_key || ev.keycode <= 0) continue;
        std::printf("key %d\n", ev.keycode);
        std::fflush(stdout);
        if (ev.keycode == 't') throw std::runtime_error("the fail probe's own error");
        if (ev.keycode == 'v') std::printf("%d\n", std::vector<int>(3).at(5));
        if (ev.keycode == 'i') throw 42;
        if (ev.keycode == 'a') std::abort();
        if (ev.keycode == 'u') __builtin_trap();
        if (ev.keycode == 'o' && !gout.open(12000, 9000)) return 1;
        if (ev.keycode == 'm') {
            for (;;) {
                hoard.emplace_back(new char[64 << 20]);
                hoard.back()[0] = 1;
            }
        }
        if (ev.keycode == key_escape) break;
    }
    return 0;
}
