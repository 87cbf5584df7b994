// canvas_test.cpp - the canvas: construction, colour, pen, dots, copies, BMP files.
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>     // SDL_LoadBMP, SDL_ConvertSurface
#include <unistd.h>  // getpid
#include <cstdio>    // std::remove
#include <string>    // std::string

#include "graphics.hpp"
#include "probe.hpp"

using genv::canvas;
using genv_test::probe;
using genv_test::pt;
using genv_test::rgb;

namespace {

constexpr std::uint32_t red = 0xff0000, blue = 0x0000ff;

// An odd-sized asymmetric fixture: blue everywhere, a red pixel at each of three
// corners, so a flip, a transposition or a channel swap shows.
canvas marked(int w = 7, int h = 5)
{
    // The default 7x5 puts the centre pen at (3, 2), clear of the marked corners, and the unequal
    // odd sides make a swap of width and height show.
    canvas c(w, h);
    genv_test::fill(c, blue);
    probe::set_pixel(c, 0, 0, red);
    probe::set_pixel(c, w - 1, 0, red);
    // Green rather than red, and the bottom right corner stays blue, so no mirror image or
    // transposition of the picture equals it.
    probe::set_pixel(c, 0, h - 1, 0x00ff00);
    return c;
}

std::string temp_path(const std::string& name)
{
    // The process id keeps test programs running at the same time from overwriting each other's
    // files.
    return "/tmp/genv_canvas_test_" + std::to_string(getpid()) + "_" + name;
}

TEST(Canvas, DefaultHasNoSurfaceAndDrawsWhite)
{
    canvas c;
    EXPECT_FALSE(probe::has_surface(c));
    EXPECT_EQ(rgb(probe::colour(c)), rgb(0xffffff));
    EXPECT_FALSE(c.transparent());
    EXPECT_FALSE(probe::has_font(c));
    EXPECT_EQ(c.width(), 0);
}

TEST(Canvas, NewSurfaceIsBlackWithPenInTheCentre)
{
    // The pen starts at (w / 2, h / 2) in whole numbers: 7x5 gives (3, 2), 2x3 gives (1, 1), and a
    // single pixel gives (0, 0).
    struct {
        int w, h;
        pt pen;
    } cases[] = {{7, 5, {3, 2}}, {1, 1, {0, 0}}, {8, 6, {4, 3}}, {2, 3, {1, 1}}};
    for (const auto& k : cases) {
        canvas c(k.w, k.h);
        ASSERT_TRUE(probe::has_surface(c)) << k.w << "x" << k.h;
        EXPECT_EQ((pt{c.x(), c.y()}), k.pen) << k.w << "x" << k.h;
        EXPECT_EQ(c.width(), k.w);
        EXPECT_EQ(c.height(), k.h);
        EXPECT_TRUE(genv_test::painted(c).empty());
    }
}

TEST(Canvas, SetColorWrapsEachChannelToEightBits)
{
    // The low eight bits of each argument count: 300 is 256 + 44 and leaves 0x2c, -1 leaves 0xff,
    // and -256 leaves 0.
    struct {
        int r, g, b;
        std::uint32_t want;
    } cases[] = {
        {256, -1, 300, 0x00ff2c}, {255, 0, 0, 0xff0000},           {0, 255, 0, 0x00ff00},
        {0, 0, 255, 0x0000ff},    {-256, 511, 1024 + 7, 0x00ff07}, {171, 205, 239, 0xabcdef},
    };
    canvas c(3, 3);
    for (const auto& k : cases) {
        c.set_color(k.r, k.g, k.b);
        EXPECT_EQ(rgb(probe::colour(c)), rgb(k.want)) << k.r << "," << k.g << "," << k.b;
        // The colour word's top byte must stay zero, because drawing a dot stores the word as it
        // is.
        EXPECT_EQ(probe::colour(c) >> 24, 0u);
    }
}

TEST(Canvas, DotStoresTheColourWordAtThePen)
{
    canvas c = marked();
    c.set_color(255, 0, 0);
    probe::set_pixel(c, 3, 2, 0x7f123456);  // the whole word is replaced, top byte too
    c.draw_dot();
    // Compared without rgb(), so that a top byte left over from 0x7f123456 fails the test.
    EXPECT_EQ(probe::pixel(c, 3, 2), 0x00ff0000u);
    c.set_color(1, 2, 3);
    // From the centre (3, 2) this goes to (5, 1), another blue pixel, so the second dot adds one
    // to the count below.
    ASSERT_TRUE(c.move_point(2, -1));
    c.draw_dot();
    EXPECT_EQ(rgb(probe::pixel(c, 5, 1)), rgb(1, 2, 3));
    EXPECT_EQ(genv_test::painted(c, blue).size(), 5u);  // 3 corners + 2 dots
}

TEST(Canvas, MovePointStaysInsideTheSurface)
{
    // From (3, 2) on 7x5 the pen may reach x 0 to 6 and y 0 to 4. A step of 4 to the right would
    // give x = 7, so the move is refused as a whole and the pen stays. With INT_MAX the plain sum
    // 3 + INT_MAX overflows an int, so the bounds check must not depend on it.
    struct {
        int dx, dy;
        bool moved;
        pt pen;
    } cases[] = {
        {-3, -2, true, {0, 0}},      {3, 2, true, {6, 4}},
        {4, 0, false, {3, 2}},       {0, 3, false, {3, 2}},
        {-4, 0, false, {3, 2}},      {0, -3, false, {3, 2}},
        {0, 0, true, {3, 2}},        {1, -1, true, {4, 1}},
        {INT_MAX, 0, false, {3, 2}}, {INT_MIN, INT_MIN, false, {3, 2}},
    };
    for (const auto& k : cases) {
        canvas c(7, 5);
        EXPECT_EQ(c.move_point(k.dx, k.dy), k.moved) << k.dx << "," << k.dy;
        EXPECT_EQ((pt{c.x(), c.y()}), k.pen) << k.dx << "," << k.dy;
    }
}

TEST(Canvas, OpenReplacesTheSurfaceAndKeepsTheColour)
{
    canvas c = marked();
    c.set_color(9, 8, 7);
    c.set_transparent(true);
    // Opening again clears the pixels and centres the pen, here at (13 / 2, 9 / 2) = (6, 4), while
    // colour and transparency carry over.
    ASSERT_TRUE(c.open(13, 9));
    EXPECT_EQ(c.width(), 13);
    EXPECT_EQ(c.height(), 9);
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{6, 4}));
    EXPECT_TRUE(genv_test::painted(c).empty());
    EXPECT_EQ(rgb(probe::colour(c)), rgb(9, 8, 7));
    EXPECT_TRUE(c.transparent());
}

TEST(Canvas, SizesNoSurfaceCanHaveAreRefused)
{
    // A row of 16384 four-byte pixels takes 65536 bytes, one more than SDL 1.2's 16-bit pitch can
    // hold. 65536 x 65536 is 2^32, which wraps to 0 in 32-bit arithmetic and could pass for an
    // empty surface.
    struct {
        unsigned w, h;
    } cases[] = {{16384, 1}, {1, 32768}, {4000000000u, 2}, {65536, 65536}};
    for (const auto& k : cases) {
        // Starting with a valid surface shows that a refused open drops the old one instead of
        // keeping it.
        canvas c(3, 3);
        EXPECT_FALSE(c.open(k.w, k.h)) << k.w << "x" << k.h;
        EXPECT_FALSE(probe::has_surface(c));
        // The pen is set to half the requested size even on refusal, so it can lie far from any
        // pixel: 4000000000 / 2 still fits an int.
        EXPECT_EQ((pt{c.x(), c.y()}), (pt{int(k.w / 2), int(k.h / 2)}));
        c.draw_dot();  // nothing to draw on, nothing happens
        c.draw_line(5, 5);
        c.draw_box(-1, -1);
        EXPECT_FALSE(c.move_point(0, 0));
    }
    canvas negative(-5, 4);
    EXPECT_FALSE(probe::has_surface(negative));
}

TEST(Canvas, ZeroSizedSurfaceTakesNoDrawing)
{
    canvas c(0, 0);
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{0, 0}));
    // Even a move by nothing fails, since a surface without pixels has no position inside it.
    EXPECT_FALSE(c.move_point(0, 0));
    c.draw_dot();
    c.draw_line(3, 0);
    c.draw_box(0, 0);
    c.draw_text("A");
    EXPECT_EQ(c.width() * c.height(), 0);
}

TEST(Canvas, CopyOwnsItsPixels)
{
    canvas src = marked();
    src.set_color(10, 20, 30);
    src.set_transparent(true);
    // Moves the pen to (4, 3), off the centre, so a copy that merely reset its pen to (3, 2) would
    // be caught.
    ASSERT_TRUE(src.move_point(1, 1));
    canvas copy(src);
    EXPECT_EQ(genv_test::first_difference(src, copy), "");
    EXPECT_EQ((pt{copy.x(), copy.y()}), (pt{4, 3}));
    EXPECT_EQ(probe::colour(copy), probe::colour(src));
    EXPECT_TRUE(copy.transparent());
    EXPECT_NE(probe::surface(copy), probe::surface(src));
    // Drawing on the copy must leave the source's pixel at the same place blue, which shared
    // pixels would not.
    copy.draw_dot();
    EXPECT_EQ(rgb(probe::pixel(src, 4, 3)), rgb(blue));
    EXPECT_EQ(rgb(probe::pixel(copy, 4, 3)), rgb(10, 20, 30));
}

TEST(Canvas, CopyKeepsBlackPixelsOfAKeyedSource)
{
    // After a transparent blit the source carries a colour key for black; a copy
    // must still be a copy, black pixels included.
    canvas src = marked();
    probe::set_pixel(src, 2, 2, 0);
    src.set_transparent(true);
    canvas dst(7, 5);
    genv_test::fill(dst, 0x123456);
    dst.blitfrom(src, -1, -1, -1, -1, 0, 0);
    canvas copy(src);
    EXPECT_EQ(genv_test::first_difference(src, copy), "");
}

TEST(Canvas, CopyOfCanvasWithoutSurfaceHasNone)
{
    canvas empty;
    canvas copy(empty);
    EXPECT_FALSE(probe::has_surface(copy));
}

TEST(Canvas, AssignmentIsADeepCopy)
{
    canvas src = marked(9, 3);
    // A different size from the source, so assignment has to replace the surface and not just fill
    // the existing one.
    canvas dst(2, 2);
    dst = src;
    EXPECT_EQ(genv_test::first_difference(src, dst), "");
    EXPECT_NE(probe::surface(dst), probe::surface(src));
    // An assignment that released its own surface before copying would lose the picture here.
    dst = dst;  // self-assignment keeps the pixels
    EXPECT_EQ(genv_test::first_difference(src, dst), "");
    canvas none;
    // Assigning from a canvas without a surface must also take away the one the target had.
    dst = none;
    EXPECT_FALSE(probe::has_surface(dst));
}

TEST(Canvas, SaveWritesABmpThatReadsBackTheSame)
{
    canvas c = marked(7, 5);
    // Three different channel values, so swapped red and blue in the file would show.
    probe::set_pixel(c, 4, 3, 0xabcdef);
    const std::string file = temp_path("saved.bmp");
    ASSERT_TRUE(c.save(file));
    SDL_Surface* loaded = SDL_LoadBMP(file.c_str());
    ASSERT_NE(loaded, nullptr) << SDL_GetError();
    // A loaded BMP may have another pixel layout; converting it to the canvas's format lets the
    // loop read 32-bit words.
    SDL_Surface* rgb32 = SDL_ConvertSurface(loaded, probe::surface(c)->format, 0);
    ASSERT_NE(rgb32, nullptr);
    ASSERT_EQ(rgb32->w, 7);
    ASSERT_EQ(rgb32->h, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            // Rows are pitch bytes apart, which may be more than width times four, so the step is
            // made in bytes before the cast.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(rgb32->pixels) + y * rgb32->pitch);
            ASSERT_EQ(rgb(row[x] & 0xffffff), rgb(probe::pixel(c, x, y))) << pt{x, y};
        }
    SDL_FreeSurface(rgb32);
    SDL_FreeSurface(loaded);
    std::remove(file.c_str());
}

TEST(Canvas, SaveReportsFailure)
{
    canvas c(3, 3);
    EXPECT_FALSE(c.save("/nonexistent-folder-genv/x.bmp"));
    EXPECT_FALSE(c.save("/tmp"));  // a directory
    canvas none;
    EXPECT_FALSE(none.save(temp_path("none.bmp")));
}

TEST(Canvas, RefreshOfAPlainCanvasChangesNothing)
{
    canvas c = marked();
    canvas before(c);
    c.refresh();
    genv::refresh(c);
    EXPECT_EQ(genv_test::first_difference(before, c), "");
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{before.x(), before.y()}));
}

TEST(Canvas, PenLeftOutsideNeverWritesOutside)
{
    // TrueType text can leave the pen beyond the right edge; dots, lines and built-in
    // text must then leave the pixels alone, and so must a box whose far corner is
    // off the canvas too.
    canvas c = marked();
    const canvas before(c);
    // On 7x5, x = 7 is the first column outside. The line by -3 would end at x = 4, inside the
    // canvas, yet must still draw nothing; the box by -8 ends at x = -1, past the opposite edge.
    for (pt p : {pt{7, 2}, pt{100000, 2}, pt{INT_MAX, 4}}) {
        // Set through the probe because move_point refuses to leave the surface.
        probe::set_pen(c, p.x, p.y);
        c.draw_dot();
        c.draw_line(-3, 0);
        c.draw_box(-8, 0);
        c.draw_text("AB");
        EXPECT_EQ(genv_test::first_difference(before, c), "") << p;
    }
}

}  // namespace
