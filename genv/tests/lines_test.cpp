// lines_test.cpp - lines, boxes, blits and the size-to-step helper.
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>      // SDL_RLEACCEL
#include <algorithm>  // std::sort
#include <climits>    // INT_MAX, INT_MIN
#include <vector>     // std::vector

#include "graphics.hpp"
#include "probe.hpp"

using genv::canvas;
using genv_test::painted;
using genv_test::probe;
using genv_test::pt;
using genv_test::rgb;

namespace {

// Pixel values as 0xRRGGBB. Each comparison of single pixels below passes both sides through
// rgb().
constexpr std::uint32_t red = 0xff0000, blue = 0x0000ff, white = 0xffffff;

// One line to draw: canvas size, absolute starting pen, the vector handed to draw_line, and the
// expected result. The pixels may be listed in drawing order, because the test sorts them before
// comparing.
struct line_case {
    const char* name;
    int w, h;
    pt from;
    int dx, dy;
    std::vector<pt> pixels;
    pt pen;
};

// The pixels a white line paints on a black canvas, in row-major order.
std::vector<pt> visited(canvas& c, int dx, int dy)
{
    // White differs from the black background, so painted() can tell drawn pixels apart. The
    // canvas must be blank on entry, or older drawing would be counted as part of the line.
    c.set_color(255, 255, 255);
    c.draw_line(dx, dy);
    return painted(c);
}

class Line : public ::testing::TestWithParam<line_case> {};

// Compares the set of pixels and the final pen, not the order of drawing. An extra pixel fails the
// test just as a missing one does.
TEST_P(Line, VisitsExactlyThesePixels)
{
    const line_case& k = GetParam();
    canvas c(k.w, k.h);
    // move_point takes a step, so the absolute start is turned into a difference from wherever the
    // new canvas put its pen. If the move is refused, the case stops here instead of checking a
    // line from the wrong place.
    ASSERT_TRUE(c.move_point(k.from.x - c.x(), k.from.y - c.y()));
    std::vector<pt> got = visited(c, k.dx, k.dy);
    std::vector<pt> want = k.pixels;
    // painted() reports row by row, while upward cases such as "up" list their pixels from the
    // bottom. Sorting brings both into the same order.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ((pt{c.x(), c.y()}), k.pen);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Bresenham, Line,
    ::testing::Values(
        line_case{"single", 20, 20, {5, 5}, 0, 0, {{5, 5}}, {5, 5}},
        line_case{
            "x_major", 20, 20, {5, 5}, 5, 2, {{5, 5}, {6, 5}, {7, 5}, {8, 6}, {9, 6}, {10, 7}}, {10, 7}},
        line_case{"late_step", 20, 20, {5, 5}, 4, 1, {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 6}}, {9, 6}},
        line_case{"y_major", 20, 20, {5, 5}, 2, 5, {{5, 5}, {5, 6}, {5, 7}, {6, 8}, {6, 9}, {7, 10}},
                  {7, 10}},
        line_case{"up_right", 20, 20, {5, 5}, 6, -4,
                  {{5, 5}, {6, 5}, {7, 4}, {8, 3}, {9, 3}, {10, 2}, {11, 1}}, {11, 1}},
        line_case{"down_left", 20, 20, {12, 5}, -5, 2, {{12, 5}, {11, 5}, {10, 5}, {9, 6}, {8, 6}, {7, 7}},
                  {7, 7}},
        line_case{"diagonal", 20, 20, {5, 5}, 3, 3, {{5, 5}, {6, 6}, {7, 7}, {8, 8}}, {8, 8}},
        line_case{"up", 20, 20, {5, 5}, 0, -3, {{5, 5}, {5, 4}, {5, 3}, {5, 2}}, {5, 2}},
        line_case{"clipped_right", 20, 20, {5, 5}, 20, 1,
                  {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5},
                   {15, 5}, {16, 5}, {17, 5}, {18, 5}, {19, 5}},
                  {19, 5}},
        line_case{"clipped_top", 9, 7, {4, 2}, 1, -10, {{4, 2}, {4, 1}, {4, 0}}, {4, 0}},
        line_case{
            "huge_vector", 9, 7, {4, 3}, INT_MIN, INT_MAX, {{4, 3}, {3, 3}, {2, 4}, {1, 5}, {0, 6}}, {0, 6}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Line, DrawsInTheCurrentColourOnly)
{
    canvas c(9, 7);
    genv_test::fill(c, blue);
    c.set_color(255, 0, 0);
    c.draw_line(-4, -3);
    EXPECT_EQ(rgb(probe::pixel(c, 4, 3)), rgb(red));
    EXPECT_EQ(rgb(probe::pixel(c, 0, 0)), rgb(red));
    // Counted against the blue background: the longer side of the vector is 4, which gives 4 + 1
    // pixels, both ends included.
    EXPECT_EQ(painted(c, blue).size(), 5u);
}

// One box to fill on a 13 x 9 canvas. Cases that must draw nothing use the rectangle 1, 0, 0, 0,
// which no pixel can satisfy.
struct box_case {
    const char* name;
    pt from;
    int dx, dy;
    int left, top, right, bottom;  // filled rectangle, inclusive; left > right: nothing
    pt pen;
};

class Box : public ::testing::TestWithParam<box_case> {};

TEST_P(Box, FillsBetweenPenAndCorner)
{
    const box_case& k = GetParam();
    canvas c(13, 9);
    genv_test::fill(c, blue);
    // Setting the pen through the probe lets a case start off the canvas, such as (20, 3) on a
    // width of 13.
    probe::set_pen(c, k.from.x, k.from.y);
    c.set_color(255, 0, 0);
    c.draw_box(k.dx, k.dy);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            const bool in = x >= k.left && x <= k.right && y >= k.top && y <= k.bottom;
            ASSERT_EQ(rgb(probe::pixel(c, x, y)), rgb(in ? red : blue)) << pt{x, y};
        }
    EXPECT_EQ((pt{c.x(), c.y()}), k.pen);
}

// The far corner decides whether anything is filled. "pen_past_right" ends at column 20 - 10 = 10,
// so columns 10 to 20 are cut to 10 to 12. "corner_past_right" ends at 5 + 8 = 13, one past the
// last column, and fills nothing. With the pen at INT_MAX, adding -(INT_MAX - 5) gives column 5,
// while adding INT_MIN gives -1, left of the canvas.
INSTANTIATE_TEST_SUITE_P(
    Corners, Box,
    ::testing::Values(box_case{"single", {5, 5}, 0, 0, 5, 5, 5, 5, {5, 5}},
                      box_case{"left_down", {5, 5}, -2, 1, 3, 5, 5, 6, {3, 6}},
                      box_case{"right_up", {2, 6}, 4, -3, 2, 3, 6, 6, {6, 3}},
                      box_case{"whole", {0, 0}, 12, 8, 0, 0, 12, 8, {12, 8}},
                      box_case{"corner_past_right", {5, 5}, 8, 0, 1, 0, 0, 0, {5, 5}},
                      box_case{"corner_past_top", {5, 5}, 0, -6, 1, 0, 0, 0, {5, 5}},
                      // A pen off the canvas, as TrueType text leaves it: the part on the
                      // canvas is filled when the far corner lies on it.
                      box_case{"pen_past_right", {20, 3}, -10, 2, 10, 3, 12, 5, {10, 5}},
                      box_case{"pen_past_right_corner_too", {40, 3}, -20, 0, 1, 0, 0, 0, {40, 3}},
                      box_case{"pen_above", {4, -3}, 2, 5, 4, 0, 6, 2, {6, 2}},
                      box_case{"pen_at_int_max", {INT_MAX, 2}, -(INT_MAX - 5), 1, 5, 2, 12, 3, {5, 3}},
                      box_case{
                          "pen_at_int_max_corner_wraps", {INT_MAX, 2}, INT_MIN, 0, 1, 0, 0, 0, {INT_MAX, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Box, FromPenPastTheRightEdgeFillsTheVisiblePart)
{
    // From (192, 10), the corner (-102, 5) away is (90, 15): columns 90 to 192 of rows
    // 10 to 15, of which the canvas holds columns 90 up to its right edge.
    struct {
        int w, h;
        std::size_t filled;
    } cases[] = {{100, 50, 60}, {101, 51, 66}};
    for (const auto& k : cases) {
        canvas c(k.w, k.h), want(k.w, k.h);
        genv_test::fill(c, blue);
        genv_test::fill(want, blue);
        for (int y = 10; y <= 15; ++y)
            for (int x = 90; x < k.w; ++x) probe::set_pixel(want, x, y, red);
        probe::set_pen(c, 192, 10);
        c.set_color(255, 0, 0);
        c.draw_box(-102, 5);
        EXPECT_EQ(genv_test::first_difference(c, want), "") << k.w << "x" << k.h;
        EXPECT_EQ(painted(c, blue).size(), k.filled);
        EXPECT_EQ((pt{c.x(), c.y()}), (pt{90, 15}));
    }
}

// Deriving from canvas gives access to its sgn. The separate double overload matters: passed as an
// int, -0.5 would become 0 and lose its sign.
struct sign_probe : canvas {
    static int sign(int v) { return sgn(v); }
    static int sign(double v) { return sgn(v); }
};

TEST(CallWithRel, ShortensEachNonZeroSizeByOne)
{
    // move_point shows the step it was called with: the pen moves by it.
    struct {
        int w, h;
        pt pen;
    } cases[] = {
        {0, 5, {6, 8}}, {-3, 2, {4, 5}}, {5, -4, {10, 1}}, {1, 1, {6, 4}}, {-1, 0, {6, 4}}, {2, 0, {7, 4}},
    };
    for (const auto& k : cases) {
        canvas c(13, 9);
        probe::set_pen(c, 6, 4);
        c.call_with_rel(&canvas::move_point, k.w, k.h);
        EXPECT_EQ((pt{c.x(), c.y()}), k.pen) << k.w << "x" << k.h;
    }
    canvas c(13, 9);
    c.call_with_rel(&canvas::draw_box, 0, 0);  // nothing is called, nothing drawn
    EXPECT_TRUE(painted(c).empty());
    EXPECT_EQ(sign_probe::sign(7), 1);
    EXPECT_EQ(sign_probe::sign(-7), -1);
    EXPECT_EQ(sign_probe::sign(0), 0);
    EXPECT_EQ(sign_probe::sign(-0.5), -1);
}

// Size 13 x 9 becomes the step (12, 8), whose corner is the last pixel. Passed on unshortened, the
// corner would lie outside and nothing would be filled. No colour is set, so the test also relies
// on a new canvas drawing in something other than black.
TEST(CallWithRel, FullSizeBoxFillsTheCanvas)
{
    canvas c(13, 9);
    probe::set_pen(c, 0, 0);
    c.call_with_rel(&canvas::draw_box, 13, 9);
    EXPECT_EQ(painted(c).size(), 13u * 9u);
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{12, 8}));
}

// A source with a black hole in its middle, on which a transparent copy shows.
canvas holed_source()
{
    // The green pixel in the far corner makes a shifted or cut copy visible, which plain red would
    // hide.
    canvas s(5, 3);
    genv_test::fill(s, red);
    probe::set_pixel(s, 2, 1, 0);
    probe::set_pixel(s, 4, 2, 0x00ff00);
    return s;
}

// Four times -1 selects the whole 5 x 3 source, which lands on columns 7 to 11 and rows 5 to 7. A
// blit must leave the target's pen alone.
TEST(Blit, WholeSourceByDefaults)
{
    canvas src = holed_source(), dst(13, 9);
    genv_test::fill(dst, blue);
    const pt pen{dst.x(), dst.y()};
    dst.blitfrom(src, -1, -1, -1, -1, 7, 5);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            const bool in = x >= 7 && x < 12 && y >= 5 && y < 8;
            ASSERT_EQ(rgb(probe::pixel(dst, x, y)), rgb(in ? probe::pixel(src, x - 7, y - 5) : blue))
                << pt{x, y};
        }
    EXPECT_EQ((pt{dst.x(), dst.y()}), pen);
}

TEST(Blit, RectanglesAreClippedToBothSurfaces)
{
    struct {
        int x, y, w, h, dx, dy;
        std::vector<pt> copied;
    } cases[] = {
        {3, 1, 2, 2, 0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},        // part of the source
        {-1, -1, -1, -1, 11, 8, {{11, 8}, {12, 8}}},                 // past the far corner
        {-2, 0, 3, 1, 0, 0, {{2, 0}}},                               // left of the source
        {0, 0, 5, 3, -4, -2, {{0, 0}}},                              // above and left of dst
        {0, 0, 100000, 100000, 12, 0, {{12, 0}, {12, 1}, {12, 2}}},  // beyond 16 bits
        {6, 0, 2, 2, 0, 0, {}},                                      // wholly outside
        {0, 0, 0, 3, 0, 0, {}},                                      // zero width
        // Any other negative size is a 16-bit unsigned one: -2 is 65534, the rest of
        // the row; -65535 is 1; -65536 and INT_MIN are 0.
        {3, 1, -2, -2, 6, 0, {{6, 0}, {7, 0}, {6, 1}, {7, 1}}},
        {1, 2, -2, -1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {0, 0, 2, -65535, 0, 0, {{0, 0}, {1, 0}}},
        {0, 0, -65536, 3, 0, 0, {}},
        {0, 0, 2, INT_MIN, 0, 0, {}},
    };
    for (const auto& k : cases) {
        canvas src(5, 3), dst(13, 9);
        genv_test::fill(src, red);
        dst.blitfrom(src, k.x, k.y, k.w, k.h, k.dx, k.dy);
        EXPECT_EQ(painted(dst), k.copied)
            << k.x << "," << k.y << " " << k.w << "x" << k.h << " to " << k.dx << "," << k.dy;
    }
}

// The opaque copy has to come first, while the source has never been keyed; the target is then
// refilled so that blue in the hole can only mean a skipped pixel.
TEST(Blit, TransparentSourceSkipsBlackOpaqueCopiesIt)
{
    canvas src = holed_source(), dst(5, 3);
    genv_test::fill(dst, blue);
    dst.blitfrom(src, -1, -1, -1, -1, 0, 0);
    EXPECT_EQ(rgb(probe::pixel(dst, 2, 1)), rgb(0));  // never keyed: black is a colour
    genv_test::fill(dst, blue);
    src.set_transparent(true);
    dst.blitfrom(src, -1, -1, -1, -1, 0, 0);
    EXPECT_EQ(rgb(probe::pixel(dst, 2, 1)), rgb(blue));
    EXPECT_EQ(rgb(probe::pixel(dst, 4, 2)), rgb(0x00ff00));
    EXPECT_EQ(rgb(probe::pixel(dst, 0, 0)), rgb(red));
}

TEST(Blit, ATransparentBlitKeysTheSourceEvenWhenItCopiesNothing)
{
    // Regression: the key was set only when pixels were copied, so after one of these
    // a later copy with transparency off still copied the black.
    struct {
        const char* what;
        int x, y, w, h, dx, dy;
        bool onto_nothing;
    } cases[] = {
        {"0 x 0", 0, 0, 0, 0, 1, 1, false},
        {"wholly off the canvas", -1, -1, -1, -1, 40, 2, false},
        {"from beyond the source", 9, 0, 2, 2, 0, 0, false},
        {"onto a canvas without a surface", -1, -1, -1, -1, 0, 0, true},
    };
    for (const auto& k : cases) {
        canvas src = holed_source(), none, dst(5, 3);
        src.set_transparent(true);
        (k.onto_nothing ? none : dst).blitfrom(src, k.x, k.y, k.w, k.h, k.dx, k.dy);
        src.set_transparent(false);
        genv_test::fill(dst, blue);
        dst.blitfrom(src, -1, -1, -1, -1, 0, 0);
        EXPECT_EQ(rgb(probe::pixel(dst, 2, 1)), rgb(blue)) << k.what << ": the black was copied";
        EXPECT_EQ(rgb(probe::pixel(dst, 0, 0)), rgb(red)) << k.what;
    }
}

TEST(Blit, OtherNegativeSizesAreSixteenBitSizesClipped)
{
    // w = -65000 is 536 columns; -65536 is 0. Rows likewise.
    struct {
        int w, h;
        int columns, rows;
    } cases[] = {{-65000, 1, 536, 1}, {-65536, 1, 0, 0}, {3, -65534, 3, 2}};
    for (const auto& k : cases) {
        canvas src(1000, 2), dst(1000, 2);
        genv_test::fill(src, red);
        dst.blitfrom(src, 0, 0, k.w, k.h, 0, 0);
        const std::vector<pt> copied = painted(dst);
        EXPECT_EQ(copied.size(), static_cast<std::size_t>(k.columns * k.rows)) << k.w << " x " << k.h;
        if (!copied.empty()) {
            EXPECT_EQ(copied.back(), (pt{k.columns - 1, k.rows - 1})) << k.w << " x " << k.h;
        }
    }
}

TEST(Blit, SourceStaysDrawableAfterATransparentCopy)
{
    // Regression: an RLE-accelerated colour key took the source's pixel memory
    // away on the first blit; drawing on it then hit a null pointer, and later
    // copies showed the old picture.
    canvas src = holed_source(), dst(5, 3);
    src.set_transparent(true);
    dst.blitfrom(src, -1, -1, -1, -1, 0, 0);
    ASSERT_NE(probe::surface(src)->pixels, nullptr);
    EXPECT_EQ(probe::surface(src)->flags & SDL_RLEACCEL, 0u);
    // This pixel was red in the first copy and the target is not refilled, so white at (1, 1) can
    // only come from the new dot.
    probe::set_pen(src, 1, 1);
    src.set_color(255, 255, 255);
    src.draw_dot();
    dst.blitfrom(src, -1, -1, -1, -1, 0, 0);
    EXPECT_EQ(rgb(probe::pixel(dst, 1, 1)), rgb(white));
}

// A default-constructed canvas has no surface. Blitting from it must leave the target as it was,
// and blitting onto it must not create a surface.
TEST(Blit, WithoutSurfacesNothingHappens)
{
    canvas none, dst(5, 3), src = holed_source();
    genv_test::fill(dst, blue);
    dst.blitfrom(none, -1, -1, -1, -1, 0, 0);
    none.blitfrom(src, -1, -1, -1, -1, 0, 0);
    EXPECT_TRUE(painted(dst, blue).empty());
    EXPECT_FALSE(probe::has_surface(none));
}

TEST(Blit, OntoItselfIsSafe)
{
    canvas c = holed_source();
    // Columns 0 to 2 go to columns 2 to 4, so column 2 is both read and written. Copied pixel by
    // pixel from the left, the hole at (2, 1) would be overwritten with red before it was read,
    // and (4, 1) would end up red.
    c.blitfrom(c, 0, 0, 3, 3, 2, 0);
    EXPECT_EQ(rgb(probe::pixel(c, 4, 1)), rgb(0));  // the hole moved two columns right
}

}  // namespace
