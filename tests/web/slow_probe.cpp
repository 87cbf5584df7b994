// slow_probe.cpp - a genv program for the browser tests whose frame takes three times
// its timer's period: every 30 ms tick works for 90 ms, then shows a frame in the next
// of three colours. It prints "tick T" for each tick (T: the tick's time in ms) and
// ends on Esc or the close request.
//
// SPDX-License-Identifier: Zlib
#include <chrono>  // std::chrono::steady_clock, the busy work's clock
#include <cstdio>  // std::printf

#include "graphics.hpp"  // genv::gout, gin, event

int main()
{
    using namespace genv;
    using clock = std::chrono::steady_clock;
    if (!gout.open(161, 97)) return 1;
    gin.timer(30);
    const color colours[] = {color(200, 30, 30), color(30, 200, 30), color(30, 30, 200)};
    int shown = 0;
    event ev;
    while (gin >> ev) {
        if (ev.type == ev_key && ev.keycode == key_escape) break;
        if (ev.type != ev_timer) continue;
        const auto until = clock::now() + std::chrono::milliseconds(90);
        while (clock::now() < until) {}
        std::printf("tick %d\n", ev.time);
        gout << move_to(0, 0) << colours[shown++ % 3] << box(161, 97) << refresh;
    }
    return 0;
}
