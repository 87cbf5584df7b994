// spring_frame.cpp - draws a frame of the demo natively, for the browser tests to
// compare the web page's frames with: run on a screen of the page's size, it replays
// a script of timer ticks and key presses through the demo's own start and loop step
// and saves the screen as a BMP file.
//
//     spring_frame OUT.bmp STEP...     STEP: tN = N timer ticks, kC = a key with code C
//
// SPDX-License-Identifier: Zlib
#include <cstdio>   // std::fprintf
#include <cstdlib>  // std::strtol
#include <string>   // std::string

#include "graphics.hpp"  // genv::gout, event, primary_screen_size
#include "spring.hpp"    // Demo, start_demo, step

int main(int argc, char** argv)
{
    using namespace genv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: spring_frame OUT.bmp [tN | kC]...\n");
        return 2;
    }
    // As the demo starts: the screen's size, the ball below the middle.
    const screen_size screen = primary_screen_size();
    if (!gout.open(screen.width, screen.height)) return 1;
    Demo demo = start_demo(screen.width, screen.height);
    event tick = nullev, key = nullev;
    tick.type = ev_timer;
    key.type = ev_key;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        char* end = nullptr;
        const long n = arg.size() > 1 ? std::strtol(arg.c_str() + 1, &end, 10) : 0;
        if (end == nullptr || *end != '\0' || (arg[0] != 't' && arg[0] != 'k')) {
            std::fprintf(stderr, "spring_frame: bad step '%s'\n", arg.c_str());
            return 2;
        }
        if (arg[0] == 't') {
            for (long t = 0; t < n; ++t) step(demo, tick);
        } else {
            key.keycode = static_cast<int>(n);
            step(demo, key);
        }
    }
    return gout.save(argv[1]) ? 0 : 1;
}
