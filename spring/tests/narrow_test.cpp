// narrow_test.cpp - the panel on an upright phone's screen (run at 390x844 and 1170x2532): the
// legend and the commands apart, and neither the spring nor the ball under them.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST

#include <algorithm>  // std::min, std::max
#include <climits>    // INT_MAX
#include <string>     // std::string, std::to_string

#include "graphics.hpp"  // genv::gout, primary_screen_size
#include "probe.hpp"     // probe
#include "spring.hpp"    // Demo, start_demo, blankscr, paint_wave, narrow_screen

namespace {

using genv::gout;

// The smallest rectangle holding every pixel added; empty until one is.
struct bounds {
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;
    void add(int x, int y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool empty() const { return x1 < 0; }
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    std::string str() const
    {
        return "(" + std::to_string(x0) + ", " + std::to_string(y0) + ")-(" + std::to_string(x1) + ", "
               + std::to_string(y1) + ")";
    }
};

std::string at(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

unsigned pixel(int x, int y) { return genv_test::probe::pixel(gout, x, y) & 0xffffffu; }

// The panel alone on a black screen: the commands are white, the legend is in its plots' colours.
struct panel_bounds {
    bounds commands, legend, whole;
};

panel_bounds draw_panel(const genv::screen_size& s)
{
    Demo d = start_demo(s.width, s.height);
    blankscr();
    d.ball.sz_ki();
    panel_bounds b;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const unsigned p = pixel(x, y);
            if (p == 0) continue;
            (p == 0xffffffu ? b.commands : b.legend).add(x, y);
            b.whole.add(x, y);
        }
    return b;
}

class Narrow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const genv::screen_size s = genv::primary_screen_size();
        ASSERT_TRUE(gout.open(s.width, s.height, false));
    }
    const genv::screen_size s = genv::primary_screen_size();
};

TEST_F(Narrow, TheScreenIsUpright)
{
    EXPECT_TRUE(narrow_screen(s.width, s.height)) << s.width << "x" << s.height;
}

TEST_F(Narrow, LegendAndCommandsDoNotOverlap)
{
    const panel_bounds b = draw_panel(s);
    ASSERT_FALSE(b.commands.empty());
    ASSERT_FALSE(b.legend.empty());
    // Every glyph whole on the screen: the widest line (a key line, 25 cells) ends inside it,
    // and no line is cut at the bottom edge (a glyph reaches 3 rows below its pen row).
    EXPECT_LE(b.commands.x1 - b.commands.x0 + 1, 25 * 8 + 20) << b.commands.str();
    EXPECT_LT(b.whole.x1, s.width - 1) << b.whole.str();
    EXPECT_LT(b.whole.y1, s.height - 1) << b.whole.str();
    // The first lit pixel inside both rectangles, if any.
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (b.commands.holds(x, y) && b.legend.holds(x, y) && pixel(x, y) != 0)
                FAIL() << "commands " << b.commands.str() << " and legend " << b.legend.str() << " meet at "
                       << at(x, y);
}

TEST_F(Narrow, SpringAndBallStayOutOfThePanel)
{
    const bounds panel = draw_panel(s).whole;
    Demo d = start_demo(s.width, s.height);
    // Over several swings. (The plots' dots scroll across the whole width, as on a wide screen; the
    // first frames' differences may cross the panel's rows.)
    for (int f = 0; f < 300; ++f) {
        paint_wave(d.wave);
        d.ball.moving(d.wave);
        blankscr();
        d.ball.paint();
        ASSERT_EQ(pixel(s.width / 2, 0), 0xffffffu) << "no spring at frame " << f;
        for (int y = panel.y0; y <= panel.y1; ++y)
            for (int x = panel.x0; x <= panel.x1; ++x)
                if (pixel(x, y) != 0)
                    FAIL() << "frame " << f << " lights " << at(x, y) << " in the panel " << panel.str();
    }
}

}  // namespace
