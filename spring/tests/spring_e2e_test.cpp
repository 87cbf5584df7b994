// spring_e2e_test.cpp - the real spring program on a screen of its own, read back from
// the X server: the frame's spring, ball, plots and panel, the key commands' effects,
// and the ways it ends. Registered for 1920x1080 and for 1366x768.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST_F

#include <algorithm>  // std::min, std::max
#include <chrono>     // std::chrono_literals, steady_clock
#include <cstdint>    // std::uint32_t
#include <optional>   // std::optional
#include <sstream>    // std::ostringstream
#include <string>     // std::string
#include <thread>     // std::this_thread::sleep_for
#include <vector>     // std::vector

#include "graphics.hpp"  // genv::canvas, move_to, color, text
#include "probe.hpp"     // probe, rgb
#include "process.hpp"   // child_process
#include "spring.hpp"    // the panel's lines, panel_rows
#include "xserver.hpp"   // xserver, screen_image, xdotool

#ifndef SPRING_BINARY
#error "SPRING_BINARY must name the spring executable"
#endif

namespace {

using namespace std::chrono_literals;
using genv_test::rgb;
using genv_test::screen_image;
using genv_test::xdotool;

// Bounds that only catch a hang; a sanitized build runs slowly.
constexpr auto bound = 60s;

const std::uint32_t white = 0xffffff, q_red = 0xff6464, dq_green = 0x64ff64, ddq_blue = 0x6464ff;

class SpringProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        W = x.screen_width();
        H = x.screen_height();
        spring.emplace(std::vector<std::string>{SPRING_BINARY});
        window = x.wait_for_client_window(spring->pid(), bound);
        ASSERT_TRUE(window) << "spring mapped no window";
        ASSERT_TRUE(wait_for_panel("1", "0")) << panel_difference;
        // sdl12-compat replaces its first window while it sets the mode: the one that
        // shows the frame is the one to close.
        window = x.wait_for_client_window(spring->pid(), bound);
        ASSERT_TRUE(window) << "spring's window went away";
    }

    void TearDown() override
    {
        if (spring && spring->running()) spring->kill();
    }

    // The panel as it must read with these mass and damping texts, on black: spring's
    // own lines (panel_test checks them against their texts).
    genv::canvas expected_panel(const std::string& mass, const std::string& damping) const
    {
        using namespace genv;
        canvas want(W, panel_rows);
        for (const Panel_line& line : panel_lines) {
            const std::string value = line.value == Panel_line::mass      ? mass
                                      : line.value == Panel_line::damping ? damping
                                                                          : "";
            want << move_to(panel_x(line, W), line.y) << color(line.colour.r, line.colour.g, line.colour.b)
                 << text(line.label + value + line.after);
        }
        return want;
    }

    // Whether the screen's top rows show the panel (and nothing but the spring besides);
    // otherwise panel_difference names the first differing pixel.
    bool panel_shows(const screen_image& img, const genv::canvas& want)
    {
        for (int y = 0; y < panel_rows; ++y)
            for (int x = 0; x < W; ++x) {
                if (x == W / 2) continue;  // the spring
                const std::uint32_t want_px = genv_test::probe::pixel(want, x, y) & 0xffffff;
                if (img.at(x, y) != want_px) {
                    std::ostringstream os;
                    os << "panel pixel (" << x << ", " << y << "): " << rgb(img.at(x, y)) << ", want "
                       << rgb(want_px);
                    panel_difference = os.str();
                    return false;
                }
            }
        return true;
    }

    // Polls the screen until it shows a frame with this panel; false after the bound.
    bool wait_for_panel(const std::string& mass, const std::string& damping)
    {
        const genv::canvas want = expected_panel(mass, damping);
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            const screen_image img = x.root_pixels();
            if (img.at(W / 2, 0) == white && panel_shows(img, want)) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
    }

    // The middle row between the highest and the lowest position dot in the columns
    // that hold the last 100 to 21 frames (left of the ball); nullopt before they fill.
    std::optional<double> swing_middle(const screen_image& img) const
    {
        int lo = H, hi = -1, columns = 0;
        for (int x = W / 2 - 100; x <= W / 2 - 21; ++x) {
            bool any = false;
            for (int y = panel_rows; y < H; ++y)
                if (img.at(x, y) == q_red) {
                    lo = std::min(lo, y);
                    hi = std::max(hi, y);
                    any = true;
                }
            columns += any;
        }
        if (columns < 70) return std::nullopt;
        return (lo + hi) / 2.0;
    }

    // Polls until the swing's middle row lies within 3 rows of `rest`; the last value seen.
    std::optional<double> wait_for_swing_about(double rest)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        std::optional<double> middle;
        for (;;) {
            middle = swing_middle(x.root_pixels());
            if (middle && *middle > rest - 3 && *middle < rest + 3) return middle;
            if (std::chrono::steady_clock::now() >= deadline) return middle;
            std::this_thread::sleep_for(100ms);
        }
    }

    // Rest row of the ball for a mass: H / 3 + 98.1 * m.
    double rest_row(double m) const { return H / 3 + 98.1 * m; }

    genv_test::xserver x;
    int W = 0, H = 0;
    std::optional<genv_test::child_process> spring;
    std::optional<genv_test::window_info> window;
    std::string panel_difference;
};

TEST_F(SpringProgram, DrawsSpringBallPlotsAndPanel)
{
    // Once the plots span a hundred frames.
    ASSERT_TRUE(wait_for_swing_about(rest_row(1)));
    const screen_image img = x.root_pixels();
    ASSERT_TRUE(panel_shows(img, expected_panel("1", "0"))) << panel_difference;

    // The spring: white in column W / 2 from the top down to the ball.
    int end = 0;
    while (end < H && img.at(W / 2, end) == white) ++end;
    ASSERT_GT(end, panel_rows);
    ASSERT_LT(end, H - 40);
    // The ball below it: grey, darkest near the centre, some 20 rows further down.
    int darkest = 256;
    for (int y = end; y < end + 40; ++y) {
        const rgb p(img.at(W / 2, y));
        EXPECT_TRUE(p.r() == p.g() && p.g() == p.b()) << y << ": " << p;
        darkest = std::min(darkest, p.r());
    }
    EXPECT_LE(darkest, 20);
    EXPECT_EQ(rgb(img.at(W / 2 - 10, end + 20)).r(), rgb(img.at(W / 2 + 10, end + 20)).r());

    // Each plot in its colour, left of the middle only, in its band of rows.
    const double rest = rest_row(1), swing = H / 2 + 50 - rest;
    struct plot {
        std::uint32_t colour;
        double axis, half_band;
    };
    const plot plots[] = {
        {q_red, rest, 1.1 * swing},
        {dq_green, double((2 * H) / 3), 0.4 * swing},
        {ddq_blue, double(H - H / 4), 0.25 * swing},
    };
    for (const plot& p : plots) {
        SCOPED_TRACE(rgb(p.colour));
        int count = 0;
        for (int y = panel_rows; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (img.at(x, y) == p.colour) {
                    ++count;
                    ASSERT_LT(x, W / 2) << x << ", " << y;
                    ASSERT_GT(y, p.axis - p.half_band) << x << ", " << y;
                    ASSERT_LT(y, p.axis + p.half_band) << x << ", " << y;
                }
        EXPECT_GT(count, 10);
    }
    // Every position dot clear of the ball has its white mirror at W - x.
    int mirrored = 0;
    for (int x = 0; x < W / 2 - 21; ++x)
        for (int y = panel_rows; y < H; ++y)
            if (img.at(x, y) == q_red) {
                ASSERT_EQ(rgb(img.at(W - x, y)), rgb(white)) << x << ", " << y;
                ++mirrored;
            }
    EXPECT_GT(mirrored, 10);

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(spring->wait_exit(bound), std::optional<int>(0));
}

TEST_F(SpringProgram, KeysChangeMassAndDamping)
{
    // Undamped, the ball swings about its rest row; doubling the mass lowers it.
    const std::optional<double> before = wait_for_swing_about(rest_row(1));
    ASSERT_TRUE(before) << "no position plot";
    EXPECT_NEAR(*before, rest_row(1), 3);
    ASSERT_EQ(xdotool({"key", "plus"}), 0);
    ASSERT_TRUE(wait_for_panel("2", "0")) << panel_difference;
    const std::optional<double> middle = wait_for_swing_about(rest_row(2));
    ASSERT_TRUE(middle);
    EXPECT_NEAR(*middle, rest_row(2), 3);

    ASSERT_EQ(xdotool({"key", "w"}), 0);
    ASSERT_TRUE(wait_for_panel("2", "1")) << panel_difference;

    // An upper-case W and mouse input change nothing: once the minus pressed after
    // them shows, the damping still reads 1.
    ASSERT_EQ(xdotool({"key", "shift+w"}), 0);
    ASSERT_EQ(xdotool({"mousemove", "700", "300", "click", "1", "click", "3"}), 0);
    ASSERT_EQ(xdotool({"key", "minus"}), 0);
    ASSERT_TRUE(wait_for_panel("1", "1")) << panel_difference;

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(spring->wait_exit(bound), std::optional<int>(0));
}

TEST_F(SpringProgram, WindowCloseEndsWithStatusZero)
{
    ASSERT_TRUE(x.send_delete_window(window->id));
    EXPECT_EQ(spring->wait_exit(bound), std::optional<int>(0));
    EXPECT_TRUE(x.wait_until_no_window(bound));
}

}  // namespace
