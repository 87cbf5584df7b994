// screen_test.cpp - the screen: before it is opened, the video mode, frames on the X server.
//
// Runs on a 1000 x 700 X server. Tests run in order: the first looks at the screen
// before any video mode is set.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>     // SDL_Surface, SDL_LoadBMP
#include <unistd.h>  // getpid
#include <chrono>    // std::chrono::seconds, milliseconds
#include <cstdio>    // std::remove
#include <sstream>   // std::ostringstream
#include <thread>    // std::this_thread::sleep_for

#include "graphics.hpp"
#include "probe.hpp"
#include "xserver.hpp"

using namespace genv;
using genv_test::probe;
using genv_test::pt;
using genv_test::rgb;

namespace {

TEST(Screen, BeforeOpenNothingIsDrawnAndNothingBreaks)
{
    EXPECT_FALSE(probe::has_surface(gout));
    EXPECT_EQ((pt{gout.x(), gout.y()}), (pt{0, 0}));
    EXPECT_EQ(rgb(probe::colour(gout)), rgb(0xffffff));
    EXPECT_FALSE(probe::antialias(gout));
    EXPECT_EQ(probe::font_size(gout), 0);
    gout << move_to(1, 1) << dot << line_to(5, 5) << box(3, 3) << text("x") << refresh;
    gout.showmouse(false);
    gout.movemouse(3, 4);
    gout.set_title("before");
    EXPECT_FALSE(gout.save("/tmp/genv_screen_none.bmp"));
}

TEST(Screen, PrimarySizeIsTheDesktopBeforeAndAfterAMode)
{
    const screen_size before = primary_screen_size();
    EXPECT_EQ(before.width, 1000);
    EXPECT_EQ(before.height, 700);
    ASSERT_TRUE(gout.open(640, 480, false));
    const screen_size after = primary_screen_size();
    EXPECT_EQ(after.width, 1000);
    EXPECT_EQ(after.height, 700);
}

TEST(Screen, OpenSetsA32BitModeAndCentresThePen)
{
    struct {
        unsigned w, h;
        pt pen;
    } cases[] = {{800, 600, {400, 300}}, {801, 601, {400, 300}}, {7, 5, {3, 2}}};
    for (const auto& k : cases) {
        ASSERT_TRUE(gout.open(k.w, k.h, false)) << k.w << "x" << k.h;
        SDL_Surface* s = probe::surface(gout);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, int(k.w));
        EXPECT_EQ(s->h, int(k.h));
        EXPECT_EQ(s->format->BitsPerPixel, 32);
        EXPECT_EQ(s->format->Rmask, 0xff0000u);
        EXPECT_EQ(s->format->Bmask, 0x0000ffu);
        EXPECT_EQ((pt{gout.x(), gout.y()}), k.pen);
    }
}

TEST(Screen, TooLargeAModeIsRefused)
{
    EXPECT_FALSE(gout.open(70000, 10, false));
    EXPECT_FALSE(probe::has_surface(gout));
    EXPECT_EQ(gout.x(), 35000);
    gout << dot << refresh;  // no surface: nothing happens
    ASSERT_TRUE(gout.open(800, 600, false));
}

TEST(Screen, RefreshPutsTheFrameOnTheDisplay)
{
    ASSERT_TRUE(gout.open(800, 600, false));
    gout << color(0, 0, 255) << move_to(0, 0) << box(800, 600);
    gout << color(255, 0, 0) << move_to(10, 20) << dot;
    gout << color(0, 255, 0) << move_to(799, 599) << dot;
    gout << color(255, 255, 0) << move_to(100, 50) << box(30, 7);
    gout << refresh;

    // The classic SDL 1.2 puts the window at the screen's top-left corner. SDL 2
    // (sdl12-compat) centres the first window and keeps its corner when a later mode
    // resizes it, so this one may reach past the screen's edge: it is moved to the
    // corner, as a user would drag it there, and the frame shown again.
    genv_test::xserver x;
    auto win = x.wait_for_client_window(0, std::chrono::seconds(10));
    ASSERT_TRUE(win.has_value());
    if (win->x + win->width > x.screen_width() || win->y + win->height > x.screen_height()) {
        ASSERT_TRUE(x.move_window(win->id, 0, 0));
        gout << refresh;
        win = x.wait_for_client_window(0, std::chrono::seconds(10));
        ASSERT_TRUE(win.has_value());
    }
    const genv_test::screen_image img = x.root_pixels();
    ASSERT_EQ(img.width, 1000);
    const int ox = win->x, oy = win->y;
    EXPECT_EQ(rgb(img.at(ox + 10, oy + 20)), rgb(255, 0, 0));
    EXPECT_EQ(rgb(img.at(ox + 799, oy + 599)), rgb(0, 255, 0));
    EXPECT_EQ(rgb(img.at(ox + 11, oy + 20)), rgb(0, 0, 255));
    EXPECT_EQ(rgb(img.at(ox + 100, oy + 50)), rgb(255, 255, 0));
    EXPECT_EQ(rgb(img.at(ox + 129, oy + 56)), rgb(255, 255, 0));
    EXPECT_EQ(rgb(img.at(ox + 130, oy + 56)), rgb(0, 0, 255));
    EXPECT_EQ(rgb(img.at(ox + 129, oy + 57)), rgb(0, 0, 255));
}

// Empty when the window at (ox, oy) on the X server shows the screen's pixels;
// otherwise names the first pixel that differs. Polls for a while, as the X server
// draws in its own time.
std::string window_shows_screen(genv_test::xserver& x, int ox, int oy)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const genv_test::screen_image img = x.root_pixels();
        std::string diff;
        for (int y = 0; y < gout.height() && diff.empty(); ++y)
            for (int px = 0; px < gout.width() && diff.empty(); ++px) {
                const rgb shown(img.at(ox + px, oy + y) & 0xffffff),
                    drawn(probe::pixel(gout, px, y) & 0xffffff);
                if (shown != drawn) {
                    std::ostringstream os;
                    os << "pixel " << pt{px, y} << ": shown " << shown << ", drawn " << drawn;
                    diff = os.str();
                }
            }
        if (diff.empty() || std::chrono::steady_clock::now() > give_up) return diff;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(Screen, EachRefreshShowsWhatChangedSinceTheLastOne)
{
    // Changes that touch few pixels, in rows and columns at the edges, on an odd-sized
    // window: each refresh must show them, and nothing stale may stay behind.
    constexpr int w = 301, h = 203;
    struct {
        const char* what;
        int x, y, bw, bh;
        int r, g, b;
    } steps[] = {
        {"the first frame", 0, 0, w, h, 0, 0, 255},
        {"a few pixels of one row", 150, 101, 3, 1, 255, 255, 0},
        {"the last row only", 37, h - 1, 1, 1, 0, 255, 0},
        {"the first column only", 0, 40, 1, 5, 255, 255, 255},
        {"the last column, every row", w - 1, 0, 1, h, 255, 0, 0},
        {"the top-left pixel", 0, 0, 1, 1, 0, 255, 255},
        {"nothing", 0, 0, 0, 0, 0, 0, 0},
        {"a pixel back as it was two frames ago", 0, 0, 1, 1, 0, 0, 255},
    };
    ASSERT_TRUE(gout.open(w, h, false));
    genv_test::xserver x;
    auto win = x.wait_for_client_window(0, std::chrono::seconds(10));
    ASSERT_TRUE(win.has_value());
    if (win->x < 0 || win->y < 0 || win->x + w > x.screen_width() || win->y + h > x.screen_height()) {
        ASSERT_TRUE(x.move_window(win->id, 0, 0));
        win = x.wait_for_client_window(0, std::chrono::seconds(10));
        ASSERT_TRUE(win.has_value());
    }
    const auto draw = [&](const auto& k) {
        if (k.bw > 0) gout << color(k.r, k.g, k.b) << move_to(k.x, k.y) << box(k.bw, k.bh);
    };
    for (const auto& k : steps) {
        draw(k);
        gout << refresh;
        EXPECT_EQ(window_shows_screen(x, win->x, win->y), "") << "after " << k.what;
    }
    // A new mode of the same size, drawn as the last frame was, is shown whole.
    ASSERT_TRUE(gout.open(w, h, false));
    for (const auto& k : steps) draw(k);
    gout << refresh;
    win = x.wait_for_client_window(0, std::chrono::seconds(10));
    ASSERT_TRUE(win.has_value());
    EXPECT_EQ(window_shows_screen(x, win->x, win->y), "") << "after a new mode";
}

TEST(Screen, SavesWhatItShows)
{
    ASSERT_TRUE(gout.open(9, 7, false));
    gout << color(255, 0, 0) << move_to(8, 0) << dot;
    const std::string file = "/tmp/genv_screen_test_" + std::to_string(getpid()) + ".bmp";
    ASSERT_TRUE(gout.save(file));
    SDL_Surface* loaded = SDL_LoadBMP(file.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->w, 9);
    EXPECT_EQ(loaded->h, 7);
    SDL_FreeSurface(loaded);
    std::remove(file.c_str());
}

TEST(Screen, CopyOfTheScreenIsAnOffscreenCanvas)
{
    ASSERT_TRUE(gout.open(9, 7, false));
    gout << color(0, 0, 255) << move_to(0, 0) << box(9, 7) << color(255, 0, 0) << move_to(2, 1) << dot;
    canvas copy(gout);
    EXPECT_EQ(genv_test::first_difference(copy, gout), "");
    copy << move_to(3, 3) << dot;
    EXPECT_EQ(rgb(probe::pixel(gout, 3, 3)), rgb(0, 0, 255));
}

}  // namespace
