// main.cpp - the damped-spring demo: opens the full screen, then draws one frame per
// 40 ms timer tick and applies the key commands until Esc or the window is closed.
//
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"  // genv::gout, gin, event, refresh, primary_screen_size
#include "spring.hpp"    // Demo, start_demo, step

int main()
{
    using namespace genv;

    // Start-up. Without a display there is nothing to draw on: stop in an orderly way
    // (genv has said why on stderr).
    const screen_size screen = primary_screen_size();
    if (!gout.open(screen.width, screen.height, true)) return 1;
    gin.timer(40);
    Demo demo = start_demo(screen.width, screen.height);

    // The loop: one event at a time; a frame is drawn and shown before the next is read.
    event ev;
    while (gin >> ev) {
        if (ev.type == ev_key && ev.keycode == key_escape) break;
        if (step(demo, ev)) gout << refresh;
    }

    // Shutdown: the history and the ball are released; the screen closes at exit.
    return 0;
}
