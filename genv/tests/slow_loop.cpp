// slow_loop.cpp - a program whose frames take longer than its timer period: every
// 10 ms tick costs 100 ms, so it falls 90 ticks behind each second. Ends with status 0
// on Esc or when its window is closed.
//
// SPDX-License-Identifier: Zlib
#include <chrono>  // std::chrono::milliseconds
#include <thread>  // std::this_thread::sleep_for

#include "graphics.hpp"

using namespace genv;

int main()
{
    if (!gout.open(320, 240, false)) return 2;
    gin.timer(10);
    event ev;
    while (gin >> ev) {
        if (ev.type == ev_key && ev.keycode == key_escape) break;
        if (ev.type == ev_timer) {
            gout << move_to(0, 0) << color(ev.time, ev.time / 3, 0) << box(320, 240) << refresh;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return 0;
}
