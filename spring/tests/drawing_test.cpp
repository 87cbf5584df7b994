// drawing_test.cpp - ball and spring, trace plots and screen clearing, read back from
// the screen canvas on a 1920x1080 display.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST_F, TEST

#include <algorithm>  // std::min, std::max
#include <climits>    // INT_MAX, INT_MIN
#include <cmath>      // INFINITY, NAN, std::isnan
#include <cstdint>    // std::uint32_t
#include <map>        // std::map
#include <ostream>    // std::ostream
#include <string>     // std::string
#include <vector>     // std::vector

#include "graphics.hpp"  // genv::gout
#include "probe.hpp"     // probe, rgb, pt, fill, painted
#include "spring.hpp"    // Ball, Coord, Color, blankscr, paint_wave, frame

namespace {

using genv::gout;
using genv_test::probe;
using genv_test::pt;
using genv_test::rgb;

constexpr int W = 1920, H = 1080;
// No disc pixel (always grey) nor the spring (white) takes this colour.
const std::uint32_t backdrop = rgb(200, 30, 90).v;
const rgb white(255, 255, 255), black(0, 0, 0);

class Drawing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gout.open(W, H, false)); }

    static rgb at(int x, int y) { return rgb(probe::pixel(gout, x, y)); }

    // The pixels that differ from `background`, with their colours.
    static std::map<pt, rgb> changed(std::uint32_t background)
    {
        std::map<pt, rgb> out;
        for (pt p : genv_test::painted(gout, background)) out[p] = at(p.x, p.y);
        return out;
    }
};

Ball white_ball(double x, double y) { return Ball(x, y, 20, Color(255, 255, 255)); }

TEST_F(Drawing, DiscCoversThePixelsWithinTheRadius)
{
    struct disc {
        double x, y;
        int pixels;
        int left, right, top, bottom;
    };
    const disc table[] = {
        {100, 100, 1257, 80, 120, 80, 120},
        {960, 576.81, 1254, 941, 979, 557, 596},
    };
    for (const disc& d : table) {
        SCOPED_TRACE(d.y);
        genv_test::fill(gout, backdrop);
        white_ball(d.x, d.y).paint();
        int in_disc = 0, left = W, right = -1, top = H, bottom = -1;
        for (const auto& [p, colour] : changed(backdrop)) {
            if (p.x == static_cast<int>(d.x) && p.y < d.top) {
                EXPECT_EQ(colour, white) << p;  // the spring above the disc
                continue;
            }
            ++in_disc;
            EXPECT_TRUE(colour.r() == colour.g() && colour.g() == colour.b()) << p << " " << colour;
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        EXPECT_EQ(in_disc, d.pixels);
        EXPECT_EQ(left, d.left);
        EXPECT_EQ(right, d.right);
        EXPECT_EQ(top, d.top);
        EXPECT_EQ(bottom, d.bottom);
        for (int y = 0; y < d.top; ++y) ASSERT_EQ(at(static_cast<int>(d.x), y), white) << y;
    }
}

TEST_F(Drawing, DiscShadingAndOrder)
{
    genv_test::fill(gout, backdrop);
    white_ball(100, 100).paint();
    struct expected {
        int x, y;
        rgb colour;
    };
    const expected table[] = {
        {100, 100, rgb(1, 1, 1)},
        {110, 100, rgb(129, 129, 129)},
        {119, 100, rgb(244, 244, 244)},
        {114, 114, rgb(254, 254, 254)},
        {120, 100, black},
        {80, 100, black},
        {100, 80, black},
        {100, 120, black},
        {121, 100, rgb(backdrop)},
        {115, 115, rgb(backdrop)},
        {100, 79, white},
        {100, 0, white},
    };
    for (const expected& e : table) EXPECT_EQ(at(e.x, e.y), e.colour) << pt{e.x, e.y};

    // The disc is drawn column by column, each from the top: its first pixel is the
    // only one of column 80, its last the only one of column 120.
    for (int y = 80; y <= 120; ++y) {
        if (y == 100) continue;
        EXPECT_EQ(at(80, y), rgb(backdrop)) << y;
        EXPECT_EQ(at(120, y), rgb(backdrop)) << y;
    }
    // Pen and colour after the last pixel.
    EXPECT_EQ(gout.x(), 120);
    EXPECT_EQ(gout.y(), 100);
    EXPECT_EQ(probe::colour(gout), 0u);
}

TEST_F(Drawing, CentreFarOffTheScreen)
{
    // Column 100's spring, and what lands on its end pixel.
    enum class spring { to_bottom, top_pixel };
    struct row {
        double y;
        spring line;
        rgb end;  // the line's last pixel: white, or the last disc pixel's colour
    };
    const row table[] = {
        {3e9, spring::to_bottom, white},
        {INFINITY, spring::to_bottom, white},
        {INT_MAX - 20.0, spring::to_bottom, white},  // a row counter would pass INT_MAX: no disc
        {INT_MAX - 21.0, spring::to_bottom, black},  // the disc still fits: all of it on the pen's pixel
        {-50, spring::top_pixel, black},
        {INT_MIN + 20.0, spring::top_pixel, black},
        {INT_MIN + 19.0, spring::top_pixel, white},
        {-3e9, spring::top_pixel, white},
        {-INFINITY, spring::top_pixel, white},
        {NAN, spring::top_pixel, white},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.y);
        genv_test::fill(gout, backdrop);
        white_ball(100, r.y).paint();
        std::map<pt, rgb> want;
        const int last = r.line == spring::to_bottom ? H - 1 : 0;
        for (int y = 0; y < last; ++y) want[pt{100, y}] = white;
        want[pt{100, last}] = r.end;
        EXPECT_EQ(changed(backdrop), want);
    }
}

TEST_F(Drawing, FirstFrameOfStartUp)
{
    Ball b = white_ball(960, 590);
    Wave wave;
    frame(b, wave);
    EXPECT_EQ(b.pos_y(), 576.81);
    ASSERT_EQ(wave.size(), 1u);
    EXPECT_EQ(wave[0].x, 960.0);
    EXPECT_EQ(wave[0].y, 576.81);

    struct expected {
        int x, y;
        rgb colour;
    };
    const expected table[] = {
        {960, 0, white},
        {960, 556, white},
        {960, 577, rgb(4, 4, 4)},
        {960, 567, rgb(127, 127, 127)},
        {979, 577, rgb(244, 244, 244)},
        {980, 577, black},
        {960, 597, black},
    };
    for (const expected& e : table) EXPECT_EQ(at(e.x, e.y), e.colour) << pt{e.x, e.y};
}

TEST_F(Drawing, BlankscrClearsToBlack)
{
    genv_test::fill(gout, backdrop);
    gout << genv::color(1, 2, 3) << genv::move_to(5, 7);
    blankscr();
    EXPECT_TRUE(genv_test::painted(gout, 0).empty());
    EXPECT_EQ(gout.x(), W - 1);
    EXPECT_EQ(gout.y(), H - 1);
    EXPECT_EQ(probe::colour(gout), 0u);
}

// A history before paint_wave and every pixel the plots paint on a cleared screen.
struct plot_case {
    const char* name;
    std::vector<Coord> history;
    std::map<pt, rgb> pixels;
};

void PrintTo(const plot_case& c, std::ostream* os) { *os << c.name; }

class Plots : public Drawing, public ::testing::WithParamInterface<plot_case> {};

TEST_P(Plots, PaintExactlyTheseDots)
{
    Wave wave(GetParam().history.begin(), GetParam().history.end());
    blankscr();
    paint_wave(wave);
    EXPECT_EQ(changed(0), GetParam().pixels);
    ASSERT_EQ(wave.size(), GetParam().history.size());
    for (std::size_t i = 0; i < wave.size(); ++i) {
        EXPECT_EQ(wave[i].x, GetParam().history[i].x - 1) << i;
        const double y = GetParam().history[i].y;
        EXPECT_TRUE(wave[i].y == y || (std::isnan(wave[i].y) && std::isnan(y))) << i;
    }
}

const rgb q_red(255, 100, 100), dq_green(100, 255, 100), ddq_blue(100, 100, 255);

INSTANTIATE_TEST_SUITE_P(
    Histories, Plots,
    ::testing::Values(
        plot_case{"Empty", {}, {}},
        // Seed (960, 540); first differences (958, -30), (959, 10); second (958, 640), (959, 40).
        // The first second difference lies below the screen: its dots land on the pen's
        // pixel (961, 730), which stays white.
        plot_case{"TwoSamples",
                  {Coord(959, 600), Coord(960, 610)},
                  {{{958, 600}, q_red},
                   {{962, 600}, white},
                   {{959, 610}, q_red},
                   {{961, 610}, white},
                   {{958, 690}, dq_green},
                   {{962, 690}, white},
                   {{959, 730}, dq_green},
                   {{961, 730}, white},
                   {{959, 850}, ddq_blue},
                   {{961, 850}, white}}},
        // One sample: its second difference divides by a zero step and is left out.
        plot_case{"OneSample",
                  {Coord(960, 576.81)},
                  {{{959, 576}, q_red}, {{961, 576}, white}, {{959, 683}, dq_green}, {{961, 683}, white}}},
        // Truncation toward zero after the offset: -0.5 on row 0, 720 - 0.5 on row 719.
        plot_case{"PositionMinusHalf", {Coord(960, -0.5)}, {{{959, 0}, q_red}, {{961, 0}, white}}},
        plot_case{"VelocityMinusHalf",
                  {Coord(960, 540.5)},
                  {{{959, 540}, q_red}, {{961, 540}, white}, {{959, 719}, dq_green}, {{961, 719}, white}}},
        // Values without a row leave no dot at all, not even on the pen's pixel
        // (the bottom-right corner, where the clearing left it).
        plot_case{"Infinite", {Coord(960, INFINITY)}, {}}, plot_case{"NotANumber", {Coord(960, NAN)}, {}},
        plot_case{"BeyondIntBelow", {Coord(960, 3e9)}, {}},
        plot_case{"BeyondIntAbove", {Coord(960, -3e9)}, {}},
        plot_case{"FiniteAfterInfinite",
                  {Coord(959, INFINITY), Coord(960, 600)},
                  {{{959, 600}, q_red}, {{961, 600}, white}}}),
    [](const ::testing::TestParamInfo<plot_case>& i) { return std::string(i.param.name); });

TEST(PlotAxes, RowsOfValueZero)
{
    struct row {
        int h, velocity, acceleration;
    };
    for (const row& r : {row{1080, 720, 810}, row{800, 533, 600}, row{1050, 700, 788}, row{768, 512, 576}}) {
        EXPECT_EQ(velocity_axis(r.h), r.velocity) << r.h;
        EXPECT_EQ(acceleration_axis(r.h), r.acceleration) << r.h;
    }
}

}  // namespace
