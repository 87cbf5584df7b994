// plots.cpp - clearing the screen and the three trace plots of the ball's history: the
// position q, its first difference Dq/Dt and its second difference DDq/DDt.
//
// A sample's x is its screen column: every paint_wave call moves it one to the left,
// so the plots scroll leftwards one pixel per frame from the middle of the screen,
// each with a white mirror image at column W - x. Every dot is a move_to, a color and
// a dot; a position off the screen leaves the pen where it was, so that dot lands on
// the pixel of the last successful move.
//
// A value that is not finite or whose row (after adding the plot's offset) does not
// fit an int has no row at all: that dot and its white mirror are left out, neither
// moved to nor drawn, and everything else is drawn as usual. This happens on the
// frame whose history holds a single sample (its second difference divides by a zero
// column step) and once the motion diverges.
#include "spring.hpp"

#include <vector>  // std::vector

#include "graphics.hpp"  // genv::gout, move_to, color, box, dot, primary_screen_size

namespace {

// Whether a row truncates to an int: finite and inside the range (false for NaN).
bool has_row(double row) { return row > -2147483649.0 && row < 2147483648.0; }

// A dot at (column, row) in the colour, then its white mirror at (W - column, row).
void dot_pair(double column, double row, const genv::color& colour, int screen_w)
{
    using namespace genv;
    if (!has_row(row)) return;
    gout << move_to(column, row) << colour << dot;
    gout << move_to(screen_w - column, row) << color(255, 255, 255) << dot;
}

// Appends to `out` the difference quotient of every point of `in` against the point
// before it, `seed` standing before the first; `seed` ends as the last point of `in`.
// Each point is plotted at `offset` + its value first.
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

int velocity_axis(int h) { return (2 * h) / 3; }

int acceleration_axis(int h) { return h - h / 4; }

void blankscr()
{
    using namespace genv;
    const screen_size s = primary_screen_size();
    gout << color(0, 0, 0) << move_to(0, 0) << box(s.width, s.height);
}

void paint_wave(std::vector<Coord>& wave)
{
    using namespace genv;
    const screen_size s = primary_screen_size();
    for (Coord& sample : wave) sample.x = sample.x - 1;

    // The seed stands before the first point of each series; it is not reset between
    // the passes, so the second one is differenced against the newest sample.
    Coord c0(s.width / 2, s.height / 2);
    std::vector<Coord> ki;   // first differences, one per sample
    std::vector<Coord> ki2;  // second differences, one per element of ki
    ki.reserve(wave.size());
    ki2.reserve(wave.size());
    plot_and_differentiate(wave, 0, color(255, 100, 100), s.width, c0, ki);
    plot_and_differentiate(ki, velocity_axis(s.height), color(100, 255, 100), s.width, c0, ki2);

    const int a_axis = acceleration_axis(s.height);
    const color ddq_colour(100, 100, 255);
    for (const Coord& e : ki2) dot_pair(e.x, a_axis + e.y, ddq_colour, s.width);
}
