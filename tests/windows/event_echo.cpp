// event_echo.cpp - a genv program that prints what it hears, one line per event, for
// the tests that drive it from outside (keys from xdotool, the window's close): it
// opens a 320 x 240 window titled "event_echo", prints "ready", then
//     key CODE        a key press or release (CODE negative), as genv reports it
//     text UTF-8      the character a press typed (keycode_to_utf8), when it has one
//     timer           a timer tick (with a period in ms as its argument)
// and "end" once the input has ended (the window was closed); Esc ends it too.
//
//     event_echo [TIMER_MS]
//
// SPDX-License-Identifier: Zlib
#include <cstdlib>   // std::atoi
#include <iostream>  // std::cout

#include "graphics.hpp"

int main(int argc, char** argv)
{
    using namespace genv;
    if (!gout.open(320, 240)) return 2;
    gout.set_title("event_echo");
    gout << move_to(0, 0) << color(200, 30, 30) << box(320, 240) << refresh;
    if (argc > 1) gin.timer(std::atoi(argv[1]));
    std::cout << "ready" << std::endl;
    event ev;
    while (gin >> ev) {
        if (ev.type == ev_key) {
            std::cout << "key " << ev.keycode << '\n';
            const std::string typed = keycode_to_utf8(ev.keycode);
            if (!typed.empty()) std::cout << "text " << typed << '\n';
            std::cout.flush();
            if (ev.keycode == key_escape) break;
        } else if (ev.type == ev_timer) {
            std::cout << "timer" << std::endl;
        }
    }
    std::cout << "end" << std::endl;
    return 0;
}
