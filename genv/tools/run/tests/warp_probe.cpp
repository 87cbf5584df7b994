// warp_probe.cpp - a genv program for genv-run's tests: it prints every mouse event it
// reads ("mouse 10 20 1"), moves the pointer to (33, 44) on the key m, and ends on Esc.
//
// SPDX-License-Identifier: Zlib
#include <cstdio>  // std::printf

#include "graphics.hpp"  // genv::gout, gin, event

int main()
{
    using namespace genv;
    if (!gout.open(100, 100)) return 1;
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type == ev_mouse) std::printf("mouse %d %d %d\n", ev.pos_x, ev.pos_y, ev.button);
        if (ev.type == ev_key && ev.keycode == 'm') gout.movemouse(33, 44);
    }
    return 0;
}
