// plots.cpp - clearing the screen, the position history, and the three trace plots of
// the ball's history: the position q, its first difference Dq/Dt and its second
// difference DDq/DDt.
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
//
// SPDX-License-Identifier: Zlib
#include "spring.hpp"

#include <algorithm>  // std::copy
#include <cassert>    // assert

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

// The difference quotient of e against the point before it.
Coord difference(const Coord& e, const Coord& before)
{
    const double dx = e.x - before.x;
    const double dy = e.y - before.y;
    return Coord(e.x, dy / dx);
}

// Plots one element of a series at `offset` + its value, and gives its difference
// against `seed`, the element before it, which then becomes this element.
Coord plot_and_differentiate(const Coord& e, double offset, const genv::color& colour, int screen_w,
                             Coord& seed)
{
    dot_pair(e.x, offset + e.y, colour, screen_w);
    const Coord d = difference(e, seed);
    seed = e;
    return d;
}

// A dot for a run of samples left of the screen: it lands on the pen's pixel, in the
// colour and then in white, as each of theirs would.
void left_of_screen_dot(const genv::color& colour, int screen_w) { dot_pair(-1, 0, colour, screen_w); }

}  // namespace

int velocity_axis(int h) { return (2 * h) / 3; }

int acceleration_axis(int h) { return h - h / 4; }

void blankscr()
{
    using namespace genv;
    const screen_size s = primary_screen_size();
    gout << color(0, 0, 0) << move_to(0, 0) << box(s.width, s.height);
}

Wave::Wave(std::initializer_list<Coord> samples)
{
    for (const Coord& c : samples) push_back(c);
}

void Wave::push_back(const Coord& sample)
{
    if (total_ < 2) {
        head_[total_] = sample;
    } else {
        if (start_ > 0 && start_ == tail_.size() - start_) {
            // Half the storage is dead: move the live half down, without allocating.
            std::copy(tail_.begin() + start_, tail_.end(), tail_.begin());
            tail_.erase(tail_.end() - start_, tail_.end());
            start_ = 0;
        }
        tail_.push_back(sample);
    }
    ++total_;
    // The oldest sample of the tail can go once it is left of the screen: columns only
    // decrease. The newest stays, for the differences.
    while (tail_.size() - start_ > 1 && tail_[start_].x < 0) drop_oldest_tail();
}

void Wave::drop_oldest_tail()
{
    // What the straightforward plots would compute for this sample on every later
    // frame, at whatever column: its value, its first and its second difference.
    const genv::screen_size s = genv::primary_screen_size();
    const Coord& e = tail_[start_];
    const Coord& b1 = dropped_ > 0 ? before_[0] : head_[1];
    const Coord& b2 = dropped_ > 0 ? before_[1] : head_[0];
    const Coord ki = difference(e, b1);
    const Coord ki_before = difference(b1, b2);
    const Coord ki2 = difference(ki, ki_before);
    reaches_[0] = reaches_[0] || has_row(0.0 + e.y);
    reaches_[1] = reaches_[1] || has_row(velocity_axis(s.height) + ki.y);
    reaches_[2] = reaches_[2] || has_row(acceleration_axis(s.height) + ki2.y);
    before_[1] = b1;
    before_[0] = e;
    ++dropped_;
    ++start_;
}

void Wave::shift()
{
    for (std::size_t i = 0; i < heads(); ++i) head_[i].x = head_[i].x - 1;
    if (dropped_ > 0)
        for (Coord& c : before_) c.x = c.x - 1;
    for (std::size_t i = start_; i < tail_.size(); ++i) tail_[i].x = tail_[i].x - 1;
}

void Wave::clear() { *this = Wave(); }

const Coord& Wave::operator[](std::size_t k) const
{
    assert(holds(k));
    return k < 2 ? head_[k] : tail_[start_ + (k - first_tail())];
}

void paint_wave(Wave& wave)
{
    using namespace genv;
    const screen_size s = primary_screen_size();
    const int w = s.width;
    const double q_axis = 0;
    const double v_axis = velocity_axis(s.height);
    const double a_axis = acceleration_axis(s.height);
    const color q_colour(255, 100, 100), dq_colour(100, 255, 100), ddq_colour(100, 100, 255);
    wave.shift();

    // Each series runs: samples 0 and 1, then the dropped samples (all left of the
    // screen, so only whether any of them has a row matters), then the tail.
    const std::size_t heads = wave.heads();
    const bool dropped = wave.dropped_ > 0;
    const Coord* tail = wave.tail_.data() + wave.start_;
    const std::size_t tails = wave.tail_.size() - wave.start_;
    wave.ki_.resize(tails, Coord(0, 0));  // both keep their storage from frame to frame
    wave.ki2_.resize(tails, Coord(0, 0));
    Coord ki_head[2] = {Coord(0, 0), Coord(0, 0)}, ki2_head[2] = {Coord(0, 0), Coord(0, 0)};

    // The seed stands before the first point of each series; it is not reset between
    // the passes, so the second one is differenced against the newest sample.
    Coord c0(w / 2, s.height / 2);
    for (std::size_t i = 0; i < heads; ++i)
        ki_head[i] = plot_and_differentiate(wave.head_[i], q_axis, q_colour, w, c0);
    if (dropped) {
        if (wave.reaches_[0]) left_of_screen_dot(q_colour, w);
        c0 = wave.before_[0];
    }
    for (std::size_t i = 0; i < tails; ++i)
        wave.ki_[i] = plot_and_differentiate(tail[i], q_axis, q_colour, w, c0);

    for (std::size_t i = 0; i < heads; ++i)
        ki2_head[i] = plot_and_differentiate(ki_head[i], v_axis, dq_colour, w, c0);
    if (dropped) {
        if (wave.reaches_[1]) left_of_screen_dot(dq_colour, w);
        c0 = difference(wave.before_[0], wave.before_[1]);
    }
    for (std::size_t i = 0; i < tails; ++i)
        wave.ki2_[i] = plot_and_differentiate(wave.ki_[i], v_axis, dq_colour, w, c0);

    for (std::size_t i = 0; i < heads; ++i) dot_pair(ki2_head[i].x, a_axis + ki2_head[i].y, ddq_colour, w);
    if (dropped && wave.reaches_[2]) left_of_screen_dot(ddq_colour, w);
    for (std::size_t i = 0; i < tails; ++i) dot_pair(wave.ki2_[i].x, a_axis + wave.ki2_[i].y, ddq_colour, w);
}
