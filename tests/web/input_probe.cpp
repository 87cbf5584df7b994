// input_probe.cpp - a genv program for the browser tests: it prints every event it
// reads, one line each ("key 245", "mouse 10 20 1", "timer 1234"), and ends on Esc.
// Its caption is "input probe ő". The key o opens the screen again, at 150x90, green.
//
// SPDX-License-Identifier: Zlib
#include <cstdio>  // std::printf

#include "graphics.hpp"  // genv::gout, gin, event

int main()
{
    using namespace genv;
    const screen_size screen = primary_screen_size();
    std::printf("screen %d %d\n", screen.width, screen.height);
    if (!gout.open(320, 200)) return 1;
    gout.set_title("input probe \xC5\x91");  // UTF-8, as the window caption takes it
    gout << move_to(0, 0) << color(0, 0, 255) << box(320, 200) << refresh;
    gin.timer(40);
    event ev;
    while (gin >> ev) {
        if (ev.type == ev_key) std::printf("key %d\n", ev.keycode);
        if (ev.type == ev_key && ev.keycode == 'o') {
            std::printf("open %d\n", gout.open(150, 90) ? 1 : 0);
            gout << move_to(0, 0) << color(0, 160, 0) << box(150, 90) << refresh;
        }
        if (ev.type == ev_mouse) std::printf("mouse %d %d %d\n", ev.pos_x, ev.pos_y, ev.button);
        if (ev.type == ev_timer) std::printf("timer %d\n", ev.time);
        if (ev.type == ev_key && ev.keycode == key_escape) break;
    }
    return 0;
}
