// window_test.cpp - the real spring program on a 1920x1080 screen of its own:
// it fills the screen with a full-screen window, Esc and a window-manager close
// request end it with status 0, and other input (a click, an upper-case W) does not.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST_F, TEST_P

#include <chrono>    // std::chrono_literals
#include <optional>  // std::optional
#include <string>    // std::string
#include <thread>    // std::this_thread::sleep_for
#include <vector>    // std::vector

#include "process.hpp"  // child_process
#include "xserver.hpp"  // xserver, xdotool

#ifndef SPRING_BINARY
#error "SPRING_BINARY must name the spring executable"
#endif

namespace {

using namespace std::chrono_literals;
using genv_test::child_process;
using genv_test::window_info;
using genv_test::xdotool;
using genv_test::xserver;

// Bounds that only catch a hang; a sanitized build starts slowly.
constexpr auto start_bound = 30s;
constexpr auto exit_bound = 30s;

// True when the screen shows anything but black.
bool screen_shows_something(xserver& x)
{
    const genv_test::screen_image img = x.root_pixels();
    for (std::uint32_t p : img.pixels)
        if (p != 0) return true;
    return false;
}

// Starts spring and waits until its window is mapped and it has drawn a frame.
class SpringProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        spring.emplace(std::vector<std::string>{SPRING_BINARY});
        window = x.wait_for_client_window(spring->pid(), start_bound);
        ASSERT_TRUE(window) << "spring mapped no window within the bound";
        const auto deadline = std::chrono::steady_clock::now() + start_bound;
        while (!(drawn = screen_shows_something(x)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        // sdl12-compat maps a first window and replaces it while it sets the mode: the
        // window that shows the frame is the one to talk to.
        window = x.wait_for_client_window(spring->pid(), start_bound);
        ASSERT_TRUE(window) << "spring's window went away";
    }

    // Presses Esc and expects spring to end with status 0.
    void quit_with_escape()
    {
        ASSERT_EQ(xdotool({"key", "Escape"}), 0);
        EXPECT_EQ(spring->wait_exit(exit_bound), std::optional<int>(0));
    }

    xserver x;
    std::optional<child_process> spring;
    std::optional<window_info> window;  // spring's managed top-level window
    bool drawn = false;                 // a frame reached the screen
};

TEST_F(SpringProgram, FillsTheScreenWithAFullScreenWindow)
{
    ASSERT_EQ(x.screen_width(), 1920);
    ASSERT_EQ(x.screen_height(), 1080);
    EXPECT_EQ(window->wm_class, "spring");
    EXPECT_EQ(window->width, 1920);
    EXPECT_EQ(window->height, 1080);

    // Full screen as the user sees it: the window on top of everything covers the whole
    // screen and shows the frame, and the keys reach the program (Esc ends it). How the
    // libraries get there differs: the classic SDL 1.2 maps an override-redirect window
    // over the screen and grabs the keyboard; sdl12-compat (SDL 2) asks for full screen
    // through _NET_WM_STATE and, with no window manager to grant it, places and sizes
    // its managed window over the screen itself, without a grab.
    const std::vector<window_info> mapped = x.mapped_windows();
    ASSERT_FALSE(mapped.empty());
    const window_info& top = mapped.back();
    EXPECT_EQ(top.x, 0);
    EXPECT_EQ(top.y, 0);
    EXPECT_EQ(top.width, 1920);
    EXPECT_EQ(top.height, 1080);
    if (top.override_redirect) EXPECT_TRUE(x.keyboard_grabbed_elsewhere());
    else EXPECT_EQ(top.id, window->id) << "the window on top is neither spring's nor a full-screen one";

    EXPECT_TRUE(drawn) << "the screen stayed black";
    quit_with_escape();
}

// A way of asking spring to end; each must end it with status 0.
struct ending {
    const char* name;
    void (*ask)(xserver& x, const window_info& w);
};

class SpringEnds : public SpringProgram, public ::testing::WithParamInterface<ending> {};

TEST_P(SpringEnds, WithStatusZero)
{
    GetParam().ask(x, *window);
    EXPECT_EQ(spring->wait_exit(exit_bound), std::optional<int>(0));
    EXPECT_TRUE(x.wait_until_no_window(exit_bound));
}

INSTANTIATE_TEST_SUITE_P(Requests, SpringEnds,
                         ::testing::Values(ending{"EscapeKey",
                                                  [](xserver&, const window_info&) {
                                                      ASSERT_EQ(xdotool({"key", "Escape"}), 0);
                                                  }},
                                           ending{"WindowClose",
                                                  [](xserver& x, const window_info& w) {
                                                      ASSERT_TRUE(x.send_delete_window(w.id));
                                                  }}),
                         [](const ::testing::TestParamInfo<ending>& i) { return std::string(i.param.name); });

// Input that must leave spring running.
struct harmless_input {
    const char* name;
    std::vector<std::string> xdotool_args;
};

class SpringKeepsRunning : public SpringProgram, public ::testing::WithParamInterface<harmless_input> {};

TEST_P(SpringKeepsRunning, After)
{
    ASSERT_EQ(xdotool(GetParam().xdotool_args), 0);
    EXPECT_EQ(spring->wait_exit(1s), std::nullopt) << "spring ended";
    if (spring->running()) quit_with_escape();
}

INSTANTIATE_TEST_SUITE_P(
    Input, SpringKeepsRunning,
    ::testing::Values(harmless_input{"MouseClick", {"mousemove", "700", "300", "click", "1"}},
                      harmless_input{"UpperCaseW", {"key", "shift+w"}}),
    [](const ::testing::TestParamInfo<harmless_input>& i) { return std::string(i.param.name); });

}  // namespace
