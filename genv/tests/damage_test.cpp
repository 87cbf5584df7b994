// damage_test.cpp - what of the screen may have changed since the frame shown last: every
// pixel a drawing changed lies in the parts the library reports, and a program that
// clears and redraws its screen reports only what it drew (the browser compares and
// shows no more than that).
//
// Runs on a 320 x 240 X server; the screen is 173 x 91, odd in both directions.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cstdint>  // std::uint32_t
#include <random>   // std::mt19937
#include <sstream>  // std::ostringstream
#include <string>   // std::string
#include <vector>   // std::vector

#include "core/damage.hpp"  // take_damage
#include "graphics.hpp"
#include "probe.hpp"

using namespace genv;
using genv_test::probe;
using genv_test::pt;

namespace {

constexpr int W = 173, H = 91;
const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool inside(const std::vector<SDL_Rect>& rects, int x, int y)
{
    for (const SDL_Rect& r : rects)
        if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
}

// The first pixel that differs between two pictures of the screen and lies in none of
// the rectangles, as "(x, y)"; empty when there is none.
std::string first_unreported(const std::vector<std::uint32_t>& before,
                             const std::vector<std::uint32_t>& after, const std::vector<SDL_Rect>& rects)
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x);
            if (before[at] != after[at] && !inside(rects, x, y)) {
                std::ostringstream out;
                out << pt{x, y};
                return out.str();
            }
        }
    return "";
}

std::string describe(const std::vector<SDL_Rect>& rects)
{
    std::ostringstream out;
    for (const SDL_Rect& r : rects) out << "{" << r.x << "," << r.y << " " << r.w << "x" << r.h << "} ";
    return out.str();
}

class Damage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gout.open(W, H, false)); }
    void SetUp() override
    {
        gout.load_font("", 0);  // the built-in font
        gout << color(0, 0, 0) << move_to(0, 0) << box(W, H);
        take_damage();
    }
    static std::vector<SDL_Rect> take_damage() { return internal::take_damage(); }
};

TEST_F(Damage, AClearAndRedrawReportsOnlyWhatWasDrawnInEitherFrame)
{
    gout << color(200, 10, 10) << move_to(20, 30) << box(10, 5);
    take_damage();
    // The same clear, and the box five pixels to the right: its rows, from the old box's
    // left to the new one's right.
    gout << color(0, 0, 0) << move_to(0, 0) << box(W, H) << color(200, 10, 10) << move_to(25, 30)
         << box(10, 5);
    const std::vector<SDL_Rect> rects = take_damage();
    ASSERT_EQ(rects.size(), 1u) << describe(rects);
    EXPECT_EQ((std::vector<int>{rects[0].x, rects[0].y, rects[0].w, rects[0].h}),
              (std::vector<int>{20, 30, 15, 5}));
    EXPECT_TRUE(take_damage().empty()) << "a frame shown again, with nothing drawn";
}

TEST_F(Damage, WhatReportsAllOfTheScreen)
{
    struct {
        const char* what;
        void (*draw)();
    } cases[] = {
        {"a clear in another colour", [] { gout << color(0, 0, 1) << move_to(0, 0) << box(W, H); }},
        {"a screen opened again", [] { ASSERT_TRUE(gout.open(W, H, false)); }},
        {"a box over all of it", [] { gout << color(9, 9, 9) << move_to(W - 1, H - 1) << box(-W, -H); }},
    };
    for (const auto& k : cases) {
        SetUp();
        k.draw();
        const std::vector<SDL_Rect> rects = take_damage();
        ASSERT_EQ(rects.size(), 1u) << k.what << ": " << describe(rects);
        EXPECT_EQ((std::vector<int>{rects[0].x, rects[0].y, rects[0].w, rects[0].h}),
                  (std::vector<int>{0, 0, W, H}))
            << k.what;
    }
}

// Seeded rounds of random drawing, each round a frame: clears in one of two colours,
// dots, lines that run off the screen, boxes, copies (transparent or not, cut at the
// edges), built-in and TrueType text. Every pixel that changed in a frame must lie in
// what that frame reports.
TEST_F(Damage, EveryChangedPixelIsReported)
{
    canvas sprite(13, 7);
    sprite << color(255, 255, 0) << move_to(0, 0) << box(13, 7) << color(0, 0, 0) << move_to(3, 2)
           << box(5, 3);
    const bool has_font = gout.load_font(dejavu, 11);
    gout.load_font("", 0);
    std::mt19937 rng(20270105);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        const std::vector<std::uint32_t> before = probe::pixels(gout);
        std::ostringstream ops;
        for (int n = pick(1, 6); n > 0; --n) {
            const int x = pick(-20, W + 20), y = pick(-20, H + 20);
            gout << color(pick(0, 2) * 120, pick(0, 255), pick(0, 255));
            probe::set_pen(gout, x, y);  // off the screen too
            switch (pick(0, 7)) {
            case 0:
                ops << "clear ";
                gout << color(0, 0, pick(0, 3) == 0 ? 60 : 0) << move_to(0, 0) << box(W, H);
                break;
            case 1:
                ops << "dot(" << x << "," << y << ") ";
                gout << dot;
                break;
            case 2: {
                const int dx = pick(-300, 300), dy = pick(-300, 300);
                ops << "line(" << x << "," << y << " by " << dx << "," << dy << ") ";
                gout.draw_line(dx, dy);
                break;
            }
            case 3: {
                const int dx = pick(-60, 60), dy = pick(-60, 60);
                ops << "box(" << x << "," << y << " by " << dx << "," << dy << ") ";
                gout.draw_box(dx, dy);
                break;
            }
            case 4:
            case 5: {
                const bool key = pick(0, 1) == 1;
                ops << "copy(" << x << "," << y << (key ? " keyed" : "") << ") ";
                sprite.set_transparent(key);
                gout.blitfrom(sprite, pick(0, 5), pick(0, 3), pick(1, 13), pick(1, 7), x, y);
                break;
            }
            case 6:
                ops << "text(" << x << "," << y << ") ";
                gout << text("Ég\nxy");
                break;
            default:
                if (!has_font) break;
                ops << "ttf(" << x << "," << y << ") ";
                gout.load_font(dejavu, pick(8, 30), pick(0, 1) == 1);
                gout << text("Ágy");
                gout.load_font("", 0);
                break;
            }
        }
        const std::vector<SDL_Rect> rects = take_damage();
        const std::string missed = first_unreported(before, probe::pixels(gout), rects);
        ASSERT_EQ(missed, "") << "round " << round << ": " << ops.str() << "\nreported: " << describe(rects);
    }
}

}  // namespace
