// keyboard_test.cpp - real key presses and mouse actions, typed by xdotool into a real window.
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <algorithm>  // std::find
#include <chrono>     // std::chrono::seconds
#include <optional>   // std::optional
#include <string>     // std::string
#include <vector>     // std::vector

#include "graphics.hpp"
#include "platform/platform.hpp"  // platform::sdl_over_sdl2
#include "process.hpp"            // run_program
#include "xserver.hpp"            // xserver, xdotool

using namespace genv;
namespace platform = genv::platform;

namespace {

// Waits for the events an action produces, up to and including the first whose
// keycode is `until` (a key press sent after the action as an end mark).
std::vector<event> events_until(int until)
{
    std::vector<event> got;
    event ev;
    while (gin >> ev) {
        if (ev.type == ev_key && ev.keycode == until) break;
        got.push_back(ev);
    }
    return got;
}

std::vector<int> keycodes(const std::vector<event>& evs)
{
    std::vector<int> out;
    for (const event& e : evs)
        if (e.type == ev_key) out.push_back(e.keycode);
    return out;
}

// Switches the test's X server to a keyboard layout ("us", "hu", "ru"), as a user of
// that language has it, and waits until the program has seen the change. (Keys that
// xdotool maps onto spare keycodes on the fly reach the classic SDL 1.2 but never
// SDL 2 under sdl12-compat, so letters of other languages come from their layout.)
void use_layout(const char* layout)
{
    ASSERT_EQ(genv_test::run_program({"setxkbmap", layout}, std::chrono::seconds(30)), std::optional<int>(0))
        << "setxkbmap " << layout;
    ASSERT_EQ(genv_test::xdotool({"key", "F12"}), 0);
    events_until(key_f12);
    events_until(-key_f12);
}

class Keyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(gout.open(320, 240, false));
        genv_test::xserver x;
        ASSERT_TRUE(x.wait_for_client_window(0, std::chrono::seconds(10)).has_value());
        // The pointer rests inside the window, so without a window manager it has the focus.
        ASSERT_EQ(genv_test::xdotool({"mousemove", "160", "120"}), 0);
        ASSERT_EQ(genv_test::xdotool({"key", "F12"}), 0);
        events_until(key_f12);
        events_until(-key_f12);
    }
};

TEST_F(Keyboard, KeyNamesArriveAsCodes)
{
    struct {
        const char* layout;
        const char* key;
        std::vector<int> codes;
    } cases[] = {
        {"us", "a", {97}},
        {"us", "shift+w", {key_lshift, 'W', -key_lshift}},
        {"us", "plus", {key_lshift, '+', -key_lshift}},  // shifted on the US layout
        {"us", "Escape", {key_escape}},
        {"us", "Return", {key_enter}},
        {"us", "BackSpace", {key_backspace}},
        {"us", "Tab", {key_tab}},
        {"us", "space", {key_space}},
        {"us", "Delete", {key_delete, -key_delete}},
        {"us", "Shift_L", {key_lshift, -key_lshift}},
        {"us", "F1", {key_f1, -key_f1}},
        {"us", "Up", {key_up, -key_up}},
        {"hu", "odoubleacute", {245}},
        {"hu", "shift+Odoubleacute", {key_lshift, 213, -key_lshift}},
        {"hu", "udoubleacute", {251}},
        {"hu", "shift+udoubleacute", {key_lshift, 0xdb, -key_lshift}},
        {"hu", "eacute", {233}},
        {"ru", "Cyrillic_zhe", {0x436}},
        {"ru", "shift+Cyrillic_zhe", {key_lshift, 0x416, -key_lshift}},
    };
    std::string layout;
    for (const auto& k : cases) {
        if (k.layout != layout) {
            layout = k.layout;
            use_layout(k.layout);
        }
        ASSERT_EQ(genv_test::xdotool({"key", k.key, "F12"}), 0);
        EXPECT_EQ(keycodes(events_until(key_f12)), k.codes) << k.layout << " " << k.key;
        events_until(-key_f12);
    }
    use_layout("us");
}

TEST_F(Keyboard, EuroSignWithAltGrOnTheHungarianLayout)
{
    // Right Alt (AltGr) and U type the euro sign, 128 in Windows-1250. sdl12-compat
    // 1.2.60 reports AltGr as Right Alt, and it decodes SDL 2's UTF-8 text of three
    // bytes wrongly: the third byte is lost (€, E2 82 AC, arrives as U+2082), so the
    // character cannot be told; its press is only checked on the classic library.
    if (platform::sdl_over_sdl2()) GTEST_SKIP() << "sdl12-compat garbles characters above U+07FF";
    use_layout("hu");
    ASSERT_EQ(genv_test::xdotool(
                  {"keydown", "ISO_Level3_Shift", "key", "u", "keyup", "ISO_Level3_Shift", "key", "F12"}),
              0);
    EXPECT_EQ(keycodes(events_until(key_f12)), std::vector<int>{128});
    events_until(-key_f12);
    use_layout("us");
}

TEST_F(Keyboard, RightControlReportsItsOwnCode)
{
    ASSERT_EQ(genv_test::xdotool({"keydown", "Control_R", "keyup", "Control_R", "key", "F12"}), 0);
    const std::vector<int> codes = keycodes(events_until(key_f12));
    events_until(-key_f12);
    EXPECT_NE(std::find(codes.begin(), codes.end(), int(key_rctrl)), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), -int(key_rctrl)), codes.end());
}

TEST_F(Keyboard, MouseMotionButtonsAndWheel)
{
    ASSERT_EQ(genv_test::xdotool({"mousemove", "100", "50", "click", "1", "click", "4", "key", "F12"}), 0);
    const std::vector<event> evs = events_until(key_f12);
    events_until(-key_f12);
    std::vector<std::pair<int, int>> buttons;
    bool moved = false;
    for (const event& e : evs) {
        ASSERT_EQ(e.type, ev_mouse);
        EXPECT_EQ(e.keycode, 0);
        EXPECT_EQ(e.time, 0);
        if (e.button == 0 && e.pos_x == 100 && e.pos_y == 50) moved = true;
        if (e.button != 0) buttons.push_back({e.button, e.pos_x * 1000 + e.pos_y});
    }
    EXPECT_TRUE(moved);
    const std::vector<std::pair<int, int>> want = {{1, 100050}, {-1, 100050}, {4, 100050}, {-4, 100050}};
    EXPECT_EQ(buttons, want);
}

}  // namespace
