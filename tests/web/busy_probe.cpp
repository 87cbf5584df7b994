// busy_probe.cpp - a genv program for the browser tests that stops waiting for good on a
// key: b saves busy.bmp and then counts for ever, neither waiting nor drawing; d draws
// frames for ever (a box that changes colour) without waiting. Until then it waits, with
// a 40 ms timer whose ticks each draw a frame; Esc ends it. l runs `for (;;) n++;`, a
// loop without side effects, which spins as on the desktop.
//
// SPDX-License-Identifier: Zlib
#include <cstdio>  // std::printf, std::fflush

#include "graphics.hpp"  // genv::gout, gin, event, canvas

int main()
{
    using namespace genv;
    if (!gout.open(301, 203)) return 1;
    gout << move_to(0, 0) << color(200, 0, 0) << box(301, 203) << refresh;
    gin.timer(40);
    event ev;
    int frame = 0;
    while (gin >> ev) {
        if (ev.type == ev_timer) {
            gout << move_to(0, 0) << color(0, 0, (++frame * 7) % 256) << box(30, 20) << refresh;
            continue;
        }
        if (ev.type != ev_key) continue;
        if (ev.keycode == key_escape) break;
        if (ev.keycode == 'b') {
            canvas picture(13, 7);
            picture << move_to(0, 0) << color(0, 0, 200) << box(13, 7);
            std::printf("saved %d\n", picture.save("busy.bmp") ? 1 : 0);
            std::fflush(stdout);
            volatile unsigned long n = 0;
            for (;;) n = n + 1;
        }
        if (ev.keycode == 'l') {
            std::printf("looping\n");
            std::fflush(stdout);
            int n = 0;
            for (;;) n++;
        }
        if (ev.keycode == 'd') {
            for (unsigned n = 0;; ++n)
                gout << move_to(0, 0) << color(n % 256, 90, 0) << box(301, 203) << refresh;
        }
    }
    return 0;
}
