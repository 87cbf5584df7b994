// oracle.hpp - the straightforward trace plots, kept as the reference the bounded
// history must match pixel for pixel: every sample ever appended, walked three times
// per frame, with both difference series built in full.
//
// SPDX-License-Identifier: Zlib
#ifndef SPRING_TESTS_ORACLE_HPP
#define SPRING_TESTS_ORACLE_HPP

#include <vector>  // std::vector

#include "spring.hpp"

// paint_wave over a plain sequence of every sample.
void oracle_paint_wave(std::vector<Coord>& wave);

// A ball and its full history, drawn frame by frame the straightforward way.
struct oracle_run {
    Ball ball;
    std::vector<Coord> wave;
    Wave unused;  // Ball::moving appends here too; the oracle keeps its own copy
    explicit oracle_run(const Ball& b) : ball(b) {}
    // One frame, as frame() draws it: clear, plots, step, ball, panel.
    void frame();
    // The demo's key command for this key code, on the ball.
    void key(int keycode);
};

#endif
