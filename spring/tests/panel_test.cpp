// panel_test.cpp - the text panel on a 1920-pixel-wide screen: the texts, where they
// stand, their colours, and the mass and damping texts after key presses.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST_P, TEST

#include <cmath>    // INFINITY, std::ldexp
#include <cstddef>  // std::size_t
#include <ostream>  // std::ostream
#include <sstream>  // std::ostringstream
#include <string>   // std::string

#include "graphics.hpp"  // genv::gout, canvas, move_to, color, text
#include "probe.hpp"     // first_difference, probe
#include "spring.hpp"    // Ball, Demo, mass_text, damping_text, key_command, blankscr

namespace {

using genv::gout;

constexpr int W = 1920, H = 1080;

std::string repeat(char key, int times) { return std::string(static_cast<std::size_t>(times), key); }

// Key presses and the two value lines they must leave (Windows-1250 bytes).
struct panel_case {
    const char* name;
    std::string keys;
    std::string mass_line;     // drawn at (W - 200, 70)
    std::string damping_line;  // drawn at (W - 200, 120)
};

void PrintTo(const panel_case& c, std::ostream* os) { *os << c.name; }

class Panel : public ::testing::TestWithParam<panel_case> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gout.open(W, H, false)); }
};

TEST_P(Panel, MatchesTheTextsDrawnAtTheirPlaces)
{
    Demo d = start_demo(1920, 1080);
    for (char k : GetParam().keys) key_command(d, k);
    const Ball& b = d.ball;
    blankscr();
    b.sz_ki();

    using namespace genv;
    canvas want(W, H);
    want << move_to(W - 220, 50) << color(255, 255, 255) << text("PARANCSOK:") << move_to(W - 200, 70)
         << text(GetParam().mass_line) << move_to(W - 200, 90) << text("n\xF6vel: '+' cs\xF6kkent: '-'")
         << move_to(W - 200, 120) << text(GetParam().damping_line) << move_to(W - 200, 140)
         << text("n\xF6vel: 'w' cs\xF6kkent: 's'") << move_to(30, 30) << color(255, 100, 100)
         << text("Poz\xED"
                 "ci\xF3    --  q")
         << move_to(30, 60) << color(100, 255, 100) << text("Sebess\xE9g   --  Dq/Dt") << move_to(30, 90)
         << color(100, 100, 255) << text("Gyorsul\xE1s  --  DDq/DDt");
    EXPECT_EQ(genv_test::first_difference(gout, want), "");
    // Nothing of it at or below panel_rows, where the plots scroll (the end-to-end
    // tests take the rows above for the panel's, drawn from panel_lines).
    for (int y = panel_rows; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(genv_test::probe::pixel(gout, x, y) & 0xffffffu, 0u) << "(" << x << ", " << y << ")";

    // The pen ends after the last legend text, in its colour.
    EXPECT_EQ(gout.x(), 30 + 22 * 8);
    EXPECT_EQ(gout.y(), 90);
    EXPECT_EQ(genv_test::probe::colour(gout), 0x6464ffu);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Panel,
    ::testing::Values(
        panel_case{"StartUp", "", "t\xF6meg: 1", "csillap\xEDt\xE1s: 0%"},
        panel_case{"HalfMass", "-", "t\xF6meg: 0.5", "csillap\xEDt\xE1s: 0%"},
        panel_case{"EighthMass", "---", "t\xF6meg: 0.125", "csillap\xEDt\xE1s: 0%"},
        panel_case{"MassTwoToTheTwenty", repeat('+', 20), "t\xF6meg: 1.04858e+06", "csillap\xEDt\xE1s: 0%"},
        panel_case{"ElevenW", repeat('w', 11), "t\xF6meg: 1", "csillap\xEDt\xE1s: 10%"},
        panel_case{"OneS", "s", "t\xF6meg: 1", "csillap\xEDt\xE1s: -1%"},
        panel_case{"InfiniteMass", repeat('+', 1024), "t\xF6meg: inf", "csillap\xEDt\xE1s: 0%"}),
    [](const ::testing::TestParamInfo<panel_case>& i) { return std::string(i.param.name); });

TEST(PanelText, MassReadsAsADefaultFormattedStream)
{
    const double masses[] = {
        1, 0.5, 0.125, 1048576, std::ldexp(1, -17), std::ldexp(1, 1023), std::ldexp(1, -1074), INFINITY, 0};
    for (double m : masses) {
        std::ostringstream os;
        os << m;
        EXPECT_EQ(std::string(mass_text(m).str), os.str());
    }
}

TEST(PanelText, DampingIsTheTruncatedPerCent)
{
    struct row {
        std::string keys;
        const char* text;
    };
    const row table[] = {
        {"", "0"},
        {"www", "3"},  // 100 * 0.030000000000000002 rounds to 3 before the truncation
        {repeat('w', 11), "10"},
        {"s", "-1"},
        {"sss", "-3"},
        {repeat('s', 100), "-100"},
    };
    for (const row& r : table) {
        Demo d = start_demo(W, H);
        for (char k : r.keys) key_command(d, k);
        EXPECT_EQ(std::string(damping_text(d.ball.damping()).str), r.text) << r.keys;
    }
    EXPECT_EQ(std::string(damping_text(1e300).str), "2147483647");
    EXPECT_EQ(std::string(damping_text(-1e300).str), "-2147483648");
}

}  // namespace

// Which screens take the narrow layout, and that every other one keeps each line's wide pen.
TEST(PanelLayout, OnlyUprightScreensAreNarrow)
{
    struct screen_case {
        int w, h;
        bool narrow;
    };
    for (const screen_case c :
         {screen_case{1920, 1080, false}, screen_case{640, 480, false}, screen_case{160, 120, false},
          screen_case{16400, 200, false}, screen_case{480, 480, false}, screen_case{390, 844, true},
          screen_case{1170, 2532, true}, screen_case{100, 101, true}}) {
        EXPECT_EQ(narrow_screen(c.w, c.h), c.narrow) << c.w << "x" << c.h;
        if (c.narrow) continue;
        for (const Panel_line& line : panel_lines) {
            const Panel_pen pen = panel_pen(line, c.w, c.h);
            EXPECT_EQ(pen.x, panel_x(line, c.w)) << c.w << "x" << c.h << " " << line.label;
            EXPECT_EQ(pen.y, line.y) << c.w << "x" << c.h << " " << line.label;
        }
    }
    // Upright: one column at the bottom left, the legend first, 20 rows apart, the last 10 above the edge;
    // a screen too low for all of them starts at row 30.
    const int rows_844[] = {774, 754, 794, 814, 834, 694, 714, 734};
    for (int i = 0; i < panel_line_count; ++i) {
        EXPECT_EQ(panel_pen(panel_lines[i], 390, 844).y, rows_844[i]) << i;
        EXPECT_EQ(panel_pen(panel_lines[i], 390, 844).x, panel_lines[i].from_right ? 10 + 20 * (i != 1) : 10);
        EXPECT_EQ(panel_pen(panel_lines[i], 100, 101).y, rows_844[i] - 694 + 30) << i;
    }
}
