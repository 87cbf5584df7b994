// operators_test.cpp - the drawing operators streamed into a canvas.
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cmath>   // NAN, INFINITY
#include <limits>  // std::numeric_limits
#include <string>  // std::string

#include "graphics.hpp"
#include "probe.hpp"

using namespace genv;
using genv_test::painted;
using genv_test::probe;
using genv_test::pt;
using genv_test::rgb;

namespace {

// The ground that fill lays under a test's drawing, so that painted(c, blue) can tell pixels drawn
// black from pixels never touched.
constexpr std::uint32_t blue = 0x0000ff;

// Each value goes through x of move_to and y of line_to, so both types must convert alike. The
// fraction is dropped before the range matters: 2147483647.9 is INT_MAX either way, and -0.5 is 0,
// not -1. NaN has no nearest int and is expected as INT_MIN, which puts it off every canvas.
TEST(Operators, CoordinatesTruncateTowardZeroAndSaturate)
{
    struct {
        double v;
        int want;
    } cases[] = {
        {-3.7, -3},
        {12.9, 12},
        {250.9, 250},
        {-1.0, -1},
        {-0.5, 0},
        {0.0, 0},
        {2147483647.9, INT_MAX},
        {-2147483648.9, INT_MIN},
        {1e300, INT_MAX},
        {-1e300, INT_MIN},
        {INFINITY, INT_MAX},
        {-INFINITY, INT_MIN},
        {NAN, INT_MIN},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(move_to(k.v, 0).pos_x, k.want) << k.v;
        EXPECT_EQ(line_to(0, k.v).pos_y, k.want) << k.v;
    }
    // An unsigned 4000000000 must clamp to INT_MAX; a plain cast to a 32-bit int would give
    // -294967296. The product in the lines below is formed in long long, -10737418235, so it
    // reaches move_to without overflowing.
    EXPECT_EQ(move_to(4000000000u, -7).pos_x, INT_MAX);
    EXPECT_EQ(move_to(4000000000u, -7).pos_y, -7);
    EXPECT_EQ(move_to(-5LL * INT_MAX, 3.0f).pos_x, INT_MIN);
    EXPECT_EQ(move_to(-5LL * INT_MAX, 3.0f).pos_y, 3);
}

TEST(Operators, MoveToLandsInsideAndStaysOtherwise)
{
    // A 13 x 9 canvas has columns 0 to 12 and rows 0 to 8. Truncation comes before the range test,
    // so (12.99, 8.5) lands on (12, 8) and (-0.9, -0.9) on (0, 0). One bad coordinate refuses the
    // whole move: (-1, 5) leaves the row alone too.
    struct {
        double x, y;
        pt pen;
    } cases[] = {
        {10, 4, {10, 4}},
        {-1, 5, {6, 3}},
        {13, 0, {6, 3}},
        {12, 0, {12, 0}},
        {0, 9, {6, 3}},
        {12.99, 8.5, {12, 8}},
        {-0.9, -0.9, {0, 0}},
        {NAN, 2, {6, 3}},
        {INFINITY, 2, {6, 3}},
        {1e300, -1e300, {6, 3}},
        {INT_MIN, INT_MIN, {6, 3}},
    };
    for (const auto& k : cases) {
        canvas c(13, 9);
        probe::set_pen(c, 6, 3);
        c << move_to(k.x, k.y);
        EXPECT_EQ((pt{c.x(), c.y()}), k.pen) << k.x << "," << k.y;
    }
}

TEST(Operators, DotAfterARefusedMovePaintsTheOldPen)
{
    canvas c(13, 9);
    // The move to column -1 is refused, so the green dot falls on (10, 4) and covers the red one:
    // one painted pixel, and it is green.
    c << color(255, 0, 0) << move_to(10, 4) << dot << move_to(-1, 5) << color(0, 255, 0) << dot;
    EXPECT_EQ(painted(c), (std::vector<pt>{{10, 4}}));
    EXPECT_EQ(rgb(probe::pixel(c, 10, 4)), rgb(0, 255, 0));
}

TEST(Operators, LineToDrawsToTheTarget)
{
    canvas c(20, 20);
    // Five columns for two rows: the row is 5 + 2k/5 with the fraction dropped, so k = 0 to 5
    // gives rows 5, 5, 5, 6, 6, 7.
    c << move_to(5, 5) << line_to(10, 7);
    EXPECT_EQ(painted(c), (std::vector<pt>{{5, 5}, {6, 5}, {7, 5}, {8, 6}, {9, 6}, {10, 7}}));
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{10, 7}));
    canvas d(20, 20);
    d << move_to(3, 0) << line_to(3, INFINITY);  // runs to the bottom edge and stops
    EXPECT_EQ(painted(d).size(), 20u);
    EXPECT_EQ((pt{d.x(), d.y()}), (pt{3, 19}));
    canvas e(20, 20);
    // NaN becomes INT_MIN, so the line heads upwards and leaves the canvas right after row 0.
    e << move_to(3, 0) << line_to(3.0, NAN);  // a target nowhere: only the first pixel
    EXPECT_EQ(painted(e), (std::vector<pt>{{3, 0}}));
}

TEST(Operators, ColorWrapsLikeSetColor)
{
    canvas c(3, 3);
    c << color(256, -1, 0);
    EXPECT_EQ(rgb(probe::colour(c)), rgb(0, 255, 0));
}

TEST(Operators, BoxCoversItsSizeFromThePen)
{
    // The corners are inclusive, and left 1 with right 0 means an empty rectangle. A size counts
    // the pen's own pixel: -3 x 2 from (6, 4) covers columns 4 to 6 and rows 4 to 5 and ends at
    // (4, 5). A single zero acts as 1, but 0 x 0 paints nothing. Width 8 would end in column 13,
    // one past the last.
    struct {
        int w, h;
        int left, top, right, bottom;
        pt pen;
    } cases[] = {
        {0, 0, 1, 0, 0, 0, {6, 4}},  // nothing, pen stays
        {1, 1, 6, 4, 6, 4, {6, 4}},  {0, 5, 6, 4, 6, 8, {6, 8}}, {-3, 2, 4, 4, 6, 5, {4, 5}},
        {4, -3, 6, 2, 9, 4, {9, 2}}, {8, 1, 1, 0, 0, 0, {6, 4}},  // far corner outside: nothing
    };
    for (const auto& k : cases) {
        canvas c(13, 9);
        genv_test::fill(c, blue);
        probe::set_pen(c, 6, 4);
        c << color(255, 0, 0) << box(k.w, k.h);
        std::size_t want = 0;
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 13; ++x)
                if (x >= k.left && x <= k.right && y >= k.top && y <= k.bottom) ++want;
        EXPECT_EQ(painted(c, blue).size(), want) << k.w << "x" << k.h;
        // With nothing expected, left and top are no real corner, so there is no pixel to look at.
        if (want) {
            EXPECT_EQ(rgb(probe::pixel(c, k.left, k.top)), rgb(0xff0000));
        }
        EXPECT_EQ((pt{c.x(), c.y()}), k.pen) << k.w << "x" << k.h;
    }
}

TEST(Operators, ClearingChainPaintsEverythingFromAnywhere)
{
    canvas c(13, 9);
    genv_test::fill(c, blue);
    c << move_to(7, 2) << color(1, 2, 3);
    // The move to (0, 0) has to come before the box: from (7, 2) a 13 x 9 box would reach outside
    // and paint nothing.
    c << color(0, 0, 0) << move_to(0, 0) << box(13, 9);
    EXPECT_TRUE(painted(c).empty());
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{12, 8}));
    genv_test::fill(c, blue);
    c << move_to(0, 0) << box(14, 9);  // one column too wide: nothing
    EXPECT_EQ(painted(c, blue).size(), 0u);
}

TEST(Operators, TextOperatorsDrawLikeDrawText)
{
    canvas a(60, 30), b(60, 30);
    // The second text starts where the first left the pen. Three characters of 8 columns take it
    // from 2 to 26, and the two of the named text below take it on to 42.
    a << move_to(2, 14) << text("Ab") << text('c');
    b << move_to(2, 14);
    b.draw_text("Abc");
    EXPECT_EQ(genv_test::first_difference(a, b), "");
    EXPECT_EQ((pt{a.x(), a.y()}), (pt{26, 14}));
    const text named("Ab");
    a << named;
    EXPECT_EQ(a.x(), 42);
}

TEST(Operators, ANumberIsACharacterCodeZeroIncluded)
{
    // text(0) was ambiguous between the character and a null string pointer.
    EXPECT_EQ(text(0).str, std::string(1, '\0'));
    EXPECT_EQ(text(42).str, "*");
    // 'A' + 2 is an int, not a char, and must still be taken as a character code.
    EXPECT_EQ(text('A' + 2).str, "C");
    // The byte 0 is a blank glyph: nothing is drawn and the pen moves one cell.
    canvas c(30, 20);
    c << move_to(2, 14) << text(0);
    EXPECT_EQ(painted(c).size(), 0u);
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{10, 14}));
}

TEST(Operators, RefreshOnAnOffscreenCanvasDoesNothing)
{
    canvas c(5, 3);
    c << color(255, 0, 0) << dot << refresh;
    EXPECT_EQ(painted(c).size(), 1u);
}

}  // namespace
