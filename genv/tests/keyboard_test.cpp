// keyboard_test.cpp - real key presses and mouse actions, typed by xdotool into a real window.
#include <gtest/gtest.h>

#include <algorithm>  // std::find
#include <string>   // std::string
#include <vector>   // std::vector

#include "graphics.hpp"
#include "xserver.hpp"

using namespace genv;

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

class Keyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(gout.open(320, 240, false));
        genv_test::xserver x;
        ASSERT_TRUE(x.wait_for_client_window(0, std::chrono::seconds(10)).has_value());
        // Bound to spare keycodes, as a Hungarian or Cyrillic layout would.
        ASSERT_TRUE(x.bind_keysym_pairs({{"odoubleacute", "Odoubleacute"}, {"udoubleacute", "Udoubleacute"},
                                         {"EuroSign", "EuroSign"}, {"eacute", "Eacute"},
                                         {"Cyrillic_zhe", "Cyrillic_ZHE"}}))
            << "not enough free keycodes";
        // The pointer rests inside the window, so without a window manager it has the focus.
        ASSERT_EQ(genv_test::xdotool({"mousemove", "160", "120"}), 0);
        ASSERT_EQ(genv_test::xdotool({"key", "F12"}), 0);
        events_until(key_f12);
        events_until(-key_f12);
    }
};

TEST_F(Keyboard, KeyNamesArriveAsCodes)
{
    struct { const char* key; std::vector<int> codes; } cases[] = {
        {"a", {97}},
        {"odoubleacute", {245}},
        {"shift+Odoubleacute", {key_lshift, 213, -key_lshift}},
        {"udoubleacute", {251}},
        {"EuroSign", {128}},
        {"eacute", {233}},
        {"Cyrillic_zhe", {0x436}},
        {"shift+Cyrillic_zhe", {key_lshift, 0x416, -key_lshift}},
        {"shift+udoubleacute", {key_lshift, 0xdb, -key_lshift}},
        {"shift+w", {key_lshift, 'W', -key_lshift}},
        {"plus", {key_lshift, '+', -key_lshift}},  // shifted on the US layout
        {"Escape", {key_escape}},
        {"Return", {key_enter}},
        {"BackSpace", {key_backspace}},
        {"Tab", {key_tab}},
        {"space", {key_space}},
        {"Delete", {key_delete, -key_delete}},
        {"Shift_L", {key_lshift, -key_lshift}},
        {"F1", {key_f1, -key_f1}},
        {"Up", {key_up, -key_up}},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(genv_test::xdotool({"key", k.key, "F12"}), 0);
        EXPECT_EQ(keycodes(events_until(key_f12)), k.codes) << k.key;
        events_until(-key_f12);
    }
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
