// oracle.cpp - the straightforward trace plots (see oracle.hpp).
// SPDX-License-Identifier: Zlib
#include "oracle.hpp"

#include "graphics.hpp"  // genv::gout, move_to, color, dot, primary_screen_size

namespace {

// True when truncating row toward zero gives an int: -2147483648.5 passes, 2147483648.0 does not.
// A NaN fails both comparisons.
bool has_row(double row) { return row > -2147483649.0 && row < 2147483648.0; }

void dot_pair(double column, double row, const genv::color& colour, int screen_w)
{
    using namespace genv;
    if (!has_row(row)) return;
    gout << move_to(column, row) << colour << dot;
    gout << move_to(screen_w - column, row) << color(255, 255, 255) << dot;
}

// seed enters as the point before the first of in and leaves as the last of in, so a later call
// given the same seed takes its first difference from there.
void plot_and_differentiate(const std::vector<Coord>& in, double offset, const genv::color& colour,
                            int screen_w, Coord& seed, std::vector<Coord>& out)
{
    for (const Coord& e : in) {
        dot_pair(e.x, offset + e.y, colour, screen_w);
        const double dx = e.x - seed.x;
        const double dy = e.y - seed.y;
        out.push_back(Coord(e.x, dy / dx));
        seed = e;
    }
}

}  // namespace

void oracle_paint_wave(std::vector<Coord>& wave)
{
    using namespace genv;
    const screen_size s = primary_screen_size();
    for (Coord& sample : wave) sample.x = sample.x - 1;
    Coord c0(s.width / 2, s.height / 2);
    std::vector<Coord> ki, ki2;
    plot_and_differentiate(wave, 0, color(255, 100, 100), s.width, c0, ki);
    // c0 now holds the last position sample, not the screen's middle. With one sample in wave, dx
    // is 0 here and the quotient infinite or NaN, which has_row keeps from being drawn.
    plot_and_differentiate(ki, velocity_axis(s.height), color(100, 255, 100), s.width, c0, ki2);
    for (const Coord& e : ki2)
        dot_pair(e.x, acceleration_axis(s.height) + e.y, color(100, 100, 255), s.width);
}

void oracle_run::frame()
{
    blankscr();
    // Runs before the step, so the sample appended below is first plotted next frame, one column
    // further left.
    oracle_paint_wave(wave);
    ball.moving(unused);
    wave.push_back(Coord(ball.pos_x(), ball.pos_y()));
    ball.paint();
    ball.sz_ki();
}

void oracle_run::key(int keycode)
{
    Demo d = start_demo(1, 1);  // for its key commands only: the ball is the oracle's
    d.ball = ball;
    key_command(d, keycode);
    ball = d.ball;
}
