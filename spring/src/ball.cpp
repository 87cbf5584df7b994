// ball.cpp - drawing the ball and its spring: a white line from the top edge down to
// the centre, then a disc of radius r shaded by each pixel's distance from the centre.
//
// SPDX-License-Identifier: Zlib
#include "spring.hpp"

#include <climits>  // INT_MIN, INT_MAX
#include <cmath>    // std::hypot

#include "graphics.hpp"  // genv::gout, move_to, line_to, color, dot

namespace {

// Whether a loop counter can run from trunc(centre - r) to past centre + r as an int:
// both ends finite and inside the int range, one step beyond the last value included.
bool counter_fits(double centre, double r) { return centre - r >= INT_MIN && centre + r + 1 <= INT_MAX; }

// One channel of a disc pixel: (k * (d - r)) / r, the product first, truncated toward
// zero. It lies between -k and 0; only a channel at the int range's ends could round
// past it, and that saturates.
int shade(int k, double d, double r)
{
    const double v = k * (d - r) / r;
    if (v >= INT_MAX) return INT_MAX;
    if (v <= INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void Ball::paint() const
{
    using namespace genv;

    // The line's end goes through the operators' saturating conversion: a centre below
    // the screen (even +inf) ends it on the bottom row, one above the screen (or NaN)
    // leaves the single pixel at row 0.
    gout << move_to(x, 0) << color(255, 255, 255) << line_to(x, y);

    // A centre so far away (or not a number) that a counter would leave the int range
    // has no pixel on the screen: the disc is left out. Without this the row loop
    // could never pass its bound, and truncating such a value is undefined. A radius
    // that is not positive has no disc either (the shade would divide 0 by 0).
    if (!(r > 0) || !counter_fits(x, r) || !counter_fits(y, r)) return;

    // Column by column, each from the top; pixels at exactly distance r belong to the
    // disc. The channels use d - r (0 or negative), which the colour keeps modulo 256:
    // almost black at the centre, white just inside the edge, black on the edge.
    for (int x0 = static_cast<int>(x - r); x0 <= x + r; ++x0) {
        for (int y0 = static_cast<int>(y - r); y0 <= y + r; ++y0) {
            const double d = std::hypot(x - x0, y - y0);
            if (d <= r) {
                gout << color(shade(c.r, d, r), shade(c.g, d, r), shade(c.b, d, r)) << move_to(x0, y0) << dot;
            }
        }
    }
}
