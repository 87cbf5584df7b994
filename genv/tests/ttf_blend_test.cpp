// ttf_blend_test.cpp - how TrueType text's pixels meet the canvas: antialiased text
// mixes by each pixel's alpha, solid text puts its colour, and both are cut off at
// the canvas's edges, with the same result on every SDL 1.2 the program runs on.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>   // SDL_FreeSurface, SDL_LockSurface
#include <set>     // std::set
#include <string>  // std::string

#include "graphics.hpp"
#include "text/truetype.hpp"  // the text service the canvas draws with
#include "probe.hpp"
#include "core/surface.hpp"

using genv::canvas;
using genv_test::probe;
using genv_test::rgb;

namespace {

const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The distinct alpha values strictly between 0 and 255 in a 32-bit image.
std::set<int> partial_alphas(SDL_Surface* img)
{
    std::set<int> out;
    SDL_LockSurface(img);
    for (int y = 0; y < img->h; ++y)
        for (int x = 0; x < img->w; ++x) {
            const int a = static_cast<const std::uint8_t*>(img->pixels)[y * img->pitch + 4 * x + 3];
            if (a > 0 && a < 255) out.insert(a);
        }
    SDL_UnlockSurface(img);
    return out;
}

// A text drawn at (x, y) of a canvas filled with `background`.
struct text_case {
    bool antialias;
    int size;
    rgb colour;
    std::uint32_t background;
    int x, y;
    const char* text;
};

// The text drawn on c must show the text service's image of it laid over what was there.
void expect_drawn_as_its_image(canvas& c, const text_case& k)
{
    genv_test::fill(c, k.background);
    ASSERT_TRUE(c.load_font(dejavu, k.size, k.antialias));
    canvas want = c;
    probe::set_pen(c, k.x, k.y);
    c << genv::color(k.colour.r(), k.colour.g(), k.colour.b()) << genv::text(k.text);

    genv::truetype::font* font = genv::truetype::open(dejavu, k.size);
    ASSERT_NE(font, nullptr);
    const SDL_Color fg{static_cast<Uint8>(k.colour.r()), static_cast<Uint8>(k.colour.g()),
                       static_cast<Uint8>(k.colour.b()), 0};
    SDL_Surface* img = genv::truetype::render(*font, k.text, fg, k.antialias);
    genv::truetype::close(font);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->format->BytesPerPixel, k.antialias ? 4 : 1) << k.text;
    if (k.antialias) {
        EXPECT_GT(partial_alphas(img).size(), 50u) << k.text;  // many edge shades
    }
    genv_test::overlay(want, img, k.x, k.y);
    SDL_FreeSurface(img);
    EXPECT_EQ(genv_test::first_difference(c, want), "")
        << k.text << " size " << k.size << (k.antialias ? " antialiased" : " solid");
}

TEST(TtfBlend, TextMeetsTheCanvasAsItsImageSays)
{
    // An odd-sized canvas; the later cases run off its right and bottom edges. A
    // background top byte is kept under antialiased text and cleared under solid.
    const text_case cases[] = {
        {true, 17, rgb(255, 0, 0), 0x0000ff, 3, 2, "Wag&@%"},
        {false, 17, rgb(255, 0, 0), 0x0000ff, 3, 2, "Wag&@%"},
        {true, 11, rgb(200, 100, 51), 0xab0dfa4d, 1, 9, "rounding?"},
        {false, 11, rgb(200, 100, 51), 0xab0dfa4d, 1, 9, "rounding?"},
        {true, 23, rgb(255, 0, 0), 0x0000ff, 30, 14, "Qjy"},
        {false, 23, rgb(255, 0, 0), 0x0000ff, 30, 14, "Qjy"},
    };
    for (const text_case& k : cases) {
        canvas c(53, 31);
        expect_drawn_as_its_image(c, k);
    }
}

TEST(TtfBlend, ScreenTextMeetsTheScreenAsItsImageSays)
{
    // The display surface is SDL's own, not one the library made.
    ASSERT_TRUE(genv::gout.open(53, 31));
    for (bool antialias : {true, false})
        expect_drawn_as_its_image(genv::gout, {antialias, 23, rgb(255, 0, 0), 0x0000ff, 30, 14, "Qjy"});
}

TEST(TtfBlend, MixRoundsDownAndKeepsTheTopByte)
{
    // {canvas pixel, image pixel 0xAARRGGBB, result}: half alpha rounds 127.5 down,
    // full alpha is the image's colour, zero and near-zero alpha leave the canvas.
    struct {
        std::uint32_t old, over, want;
    } cases[] = {
        {0x000000ff, 0x80ff0000, 0x007f007f}, {0xab123456, 0xff654321, 0xab654321},
        {0xab123456, 0x00ffffff, 0xab123456}, {0x00000000, 0x01ffffff, 0x00000000},
        {0x00ffffff, 0xfe000000, 0x00010101}, {0x00000000, 0xfeffffff, 0x00fdfdfd},
        {0x00102030, 0x40f0e0d0, 0x00485058},
    };
    for (const auto& k : cases)
        EXPECT_EQ(rgb(genv::internal::blend_over(k.old, k.over)), rgb(k.want))
            << std::hex << k.old << " " << k.over;
}

}  // namespace
