// backlog_test.cpp - a program that falls behind its timer still hears the user: after
// 4 s of 100 ms frames on a 10 ms timer (some 360 ticks behind, well past the 127
// events SDL 1.2's queue holds), Esc and a window close still end it.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <chrono>  // std::chrono::seconds
#include <thread>  // std::this_thread::sleep_for

#include "process.hpp"
#include "xserver.hpp"

namespace {

using namespace std::chrono_literals;

// Starts the slow program, lets it fall behind for 4 s, then applies `end_it`.
template <typename End>
std::optional<int> fall_behind_then(End end_it)
{
    genv_test::xserver x;
    genv_test::child_process slow({SLOW_LOOP_BINARY});
    auto win = x.wait_for_client_window(slow.pid(), 20s);
    EXPECT_TRUE(win.has_value());
    if (!win) return std::nullopt;
    genv_test::xdotool({"mousemove", "160", "120"});  // focus follows the pointer
    std::this_thread::sleep_for(4s);
    EXPECT_TRUE(slow.running());
    end_it(x, *win);
    // Ticks still waiting are bounded, so the end comes within a few seconds; the
    // bound only tells a lost event from a slow one.
    return slow.wait_exit(60s);
}

TEST(Backlog, EscapeStillEndsAProgramThatFellBehind)
{
    const auto status = fall_behind_then([](genv_test::xserver&, const genv_test::window_info&) {
        EXPECT_EQ(genv_test::xdotool({"key", "Escape"}), 0);
    });
    EXPECT_EQ(status, std::optional<int>(0));
}

TEST(Backlog, WindowCloseStillEndsAProgramThatFellBehind)
{
    const auto status = fall_behind_then([](genv_test::xserver& x, const genv_test::window_info& w) {
        EXPECT_TRUE(x.send_delete_window(w.id));
    });
    EXPECT_EQ(status, std::optional<int>(0));
}

}  // namespace
