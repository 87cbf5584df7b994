// spring_frame.cpp - draws a frame of the demo natively, for the browser tests to
// compare the web page's frames with: run on a screen of the page's size, it replays
// a script of timer ticks and key presses through the demo's own frame and key
// functions and saves the screen as a BMP file.
//
//     spring_frame OUT.bmp STEP...     STEP: tN = N timer ticks, kC = a key with code C
#include <cstdio>   // std::fprintf
#include <cstdlib>  // std::strtol
#include <string>   // std::string

#include "graphics.hpp"  // genv::gout, primary_screen_size
#include "spring.hpp"    // Ball, Color, Wave, frame, key_command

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
    Ball ball(screen.width / 2, screen.height / 2 + 50, 20, Color(255, 255, 255));
    Wave wave;
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        char* end = nullptr;
        const long n = step.size() > 1 ? std::strtol(step.c_str() + 1, &end, 10) : 0;
        if (end == nullptr || *end != '\0' || (step[0] != 't' && step[0] != 'k')) {
            std::fprintf(stderr, "spring_frame: bad step '%s'\n", step.c_str());
            return 2;
        }
        if (step[0] == 't') {
            for (long t = 0; t < n; ++t) frame(ball, wave);  // the demo's tick, key code 0
        } else {
            key_command(ball, static_cast<int>(n));
        }
    }
    return gout.save(argv[1]) ? 0 : 1;
}
