// input_test.cpp - events as the input delivers them: key translation, mouse, timer, quit.
//
// Events are posted into SDL's queue exactly as the video driver would post them,
// so every translation case runs through the real wait loop. Tests run in order;
// the last one ends the input for good.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>    // SDL_PushEvent, SDL_Delay, SDL_PeepEvents
#include <climits>  // INT_MAX
#include <cstdint>  // std::uint32_t
#include <ostream>  // std::ostream

#include "graphics.hpp"
#include "core/timer.hpp"  // internal::longest_timer_interval

using namespace genv;

namespace genv {
std::ostream& operator<<(std::ostream& os, const event& e)
{
    return os << "{type " << e.type << ", keycode " << e.keycode << ", pos (" << e.pos_x << ", " << e.pos_y
              << "), button " << e.button << ", time " << e.time << "}";
}
}  // namespace genv

namespace {

constexpr int marker_time = 777777;

bool same(const event& a, const event& b)
{
    return a.type == b.type && a.keycode == b.keycode && a.pos_x == b.pos_x && a.pos_y == b.pos_y
           && a.button == b.button && a.time == b.time;
}

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }

void push_key(bool down, int sym, int unicode)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(sym);
    e.key.keysym.unicode = static_cast<Uint16>(unicode);
    push(e);
}

// A tick with a time no real tick has, to show that nothing came before it.
void push_marker()
{
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    e.user.code = marker_time;
    push(e);
}

event next()
{
    event ev = nullev;
    gin >> ev;
    return ev;
}

void drain()
{
    SDL_Event e;
    while (SDL_PollEvent(&e)) {}
}

class Input : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gout.open(320, 240, false)); }
    void SetUp() override { drain(); }
};

struct key_case {
    const char* name;
    bool down;
    int sym;
    int unicode;
    int want;  // 0: the event is passed over
};

TEST_F(Input, KeysTranslateToCodes)
{
    const key_case cases[] = {
        {"a press", true, SDLK_a, 'a', 97},
        {"a release", false, SDLK_a, 0, 0},
        {"A with shift", true, SDLK_a, 'A', 65},
        {"o double acute", true, 0, 0x151, 245},
        {"O double acute", true, 0, 0x150, 213},
        {"u double acute", true, 0, 0x171, 251},
        {"euro", true, SDLK_WORLD_0, 0x20ac, 128},
        {"e acute", true, SDLK_WORLD_73, 0xe9, 233},
        {"A grave (not in cp1250)", true, 0, 0xc0, 0xc0},
        {"cyrillic zhe", true, 0, 0x416, 1046},
        {"trademark", true, 0, 0x2122, 0x99},
        {"A breve", true, 0, 0x102, 0xc3},
        {"escape", true, SDLK_ESCAPE, 27, key_escape},
        {"escape release", false, SDLK_ESCAPE, 0, 0},
        {"return", true, SDLK_RETURN, 13, key_enter},
        {"backspace", true, SDLK_BACKSPACE, 8, key_backspace},
        {"tab", true, SDLK_TAB, 9, key_tab},
        {"space", true, SDLK_SPACE, 32, key_space},
        {"space release", false, SDLK_SPACE, 0, 0},
        {"delete", true, SDLK_DELETE, 127, key_delete},
        {"delete release", false, SDLK_DELETE, 0, -key_delete},
        {"left shift", true, SDLK_LSHIFT, 0, key_lshift},
        {"left shift release", false, SDLK_LSHIFT, 0, -65546},
        {"right ctrl", true, SDLK_RCTRL, 0, key_rctrl},
        {"F1", true, SDLK_F1, 0, 131073},
        {"F15", true, SDLK_F15, 0, key_f15},
        {"up", true, SDLK_UP, 0, key_up},
        {"menu", true, SDLK_MENU, 0, key_menu},
        {"print (no row, no character)", true, SDLK_PRINT, 0, 0},
        {"print release", false, SDLK_PRINT, 0, 0},
        {"keypad 5 types 5", true, SDLK_KP5, '5', '5'},
    };
    for (const key_case& k : cases) {
        push_key(k.down, k.sym, k.unicode);
        push_marker();
        const event got = next();
        event want = nullev;
        if (k.want != 0) {
            want.type = ev_key;
            want.keycode = k.want;
        } else {
            want.type = ev_timer;
            want.time = marker_time;
        }
        EXPECT_TRUE(same(got, want)) << k.name << ": got " << got << ", want " << want;
        if (k.want != 0) {
            EXPECT_EQ(next().time, marker_time) << k.name;
        }
    }
}

TEST_F(Input, MouseEventsCarryPositionAndSignedButton)
{
    struct {
        const char* name;
        Uint8 type, state, button;
        Uint16 x, y;
        event want;
    } cases[] = {
        {"motion", SDL_MOUSEMOTION, 0, 0, 100, 50, {0, 100, 50, 0, 0, ev_mouse}},
        {"left press", SDL_MOUSEBUTTONDOWN, SDL_PRESSED, 1, 3, 4, {0, 3, 4, 1, 0, ev_mouse}},
        {"left release", SDL_MOUSEBUTTONUP, SDL_RELEASED, 1, 3, 4, {0, 3, 4, -1, 0, ev_mouse}},
        {"wheel up", SDL_MOUSEBUTTONDOWN, SDL_PRESSED, 4, 9, 8, {0, 9, 8, 4, 0, ev_mouse}},
        {"wheel up end", SDL_MOUSEBUTTONUP, SDL_RELEASED, 4, 9, 8, {0, 9, 8, -4, 0, ev_mouse}},
        {"right press", SDL_MOUSEBUTTONDOWN, SDL_PRESSED, 3, 319, 239, {0, 319, 239, 3, 0, ev_mouse}},
        {"state decides the sign", SDL_MOUSEBUTTONUP, SDL_PRESSED, 2, 0, 0, {0, 0, 0, 2, 0, ev_mouse}},
        {"far position", SDL_MOUSEMOTION, 0, 0, 65535, 40000, {0, 65535, 40000, 0, 0, ev_mouse}},
    };
    for (const auto& k : cases) {
        SDL_Event e{};
        e.type = k.type;
        if (k.type == SDL_MOUSEMOTION) {
            e.motion.x = k.x;
            e.motion.y = k.y;
        } else {
            e.button.state = k.state;
            e.button.button = k.button;
            e.button.x = k.x;
            e.button.y = k.y;
        }
        push(e);
        const event got = next();
        EXPECT_TRUE(same(got, k.want)) << k.name << ": got " << got << ", want " << k.want;
    }
}

TEST_F(Input, OtherEventTypesArePassedOver)
{
    for (Uint8 type : {Uint8(SDL_ACTIVEEVENT), Uint8(SDL_VIDEOEXPOSE), Uint8(SDL_VIDEORESIZE),
                       Uint8(SDL_JOYAXISMOTION), Uint8(SDL_USEREVENT + 1), Uint8(SDL_NUMEVENTS - 1)}) {
        SDL_Event e{};
        e.type = type;
        push(e);
        push_marker();
        EXPECT_EQ(next().time, marker_time) << "type " << int(type);
    }
}

TEST_F(Input, TimerTicksArriveWithRisingTimes)
{
    gin.timer(40);
    int last = -1;
    for (int i = 0; i < 5; ++i) {
        const event ev = next();
        ASSERT_EQ(ev.type, ev_timer);
        EXPECT_GT(ev.time, last);
        EXPECT_EQ(ev.keycode | ev.pos_x | ev.pos_y | ev.button, 0);
        last = ev.time;
    }
    gin.timer(0);
}

TEST_F(Input, StoppingKeepsQueuedTicksAndPostsNoMore)
{
    for (int stop : {0, -5}) {
        drain();
        gin.timer(20);
        SDL_Delay(200);
        gin.timer(stop);
        SDL_Delay(100);
        push_marker();
        int queued = 0;
        for (event ev = next(); ev.time != marker_time; ev = next()) {
            ASSERT_EQ(ev.type, ev_timer);
            ++queued;
        }
        EXPECT_GT(queued, 0) << "stop with " << stop;
        SDL_Delay(200);
        push_marker();
        EXPECT_EQ(next().time, marker_time) << "a tick came after stopping with " << stop;
    }
}

TEST_F(Input, TicksLeaveRoomForInputWhenNobodyReads)
{
    // Nobody reads for a second while a 10 ms timer runs: without a cap, 100 ticks
    // would crowd the queue, and key presses pushed into a full queue are lost.
    gin.timer(10);
    SDL_Delay(1000);
    SDL_Event peek[128];
    const int ticks = SDL_PeepEvents(peek, 128, SDL_PEEKEVENT, SDL_EVENTMASK(SDL_USEREVENT));
    EXPECT_GT(ticks, 0);
    EXPECT_LE(ticks, 32);
    for (int i = 0; i < 64; ++i) push_key(true, SDLK_a, 'a');
    gin.timer(0);
    int keys = 0;
    push_marker();
    for (event ev = next(); ev.time != marker_time; ev = next())
        if (ev.type == ev_key) ++keys;
    EXPECT_EQ(keys, 64);
}

TEST_F(Input, TimerAcceptsAnyPeriod)
{
    // A tick in 24 days: none in the next second (sdl12-compat, handed INT_MAX as it is,
    // ticked at once and then without pause).
    for (int period : {INT_MAX, INT_MAX - 5, (1 << 30) + 1}) {
        gin.timer(period);
        SDL_Delay(period == INT_MAX ? 1000 : 50);
        push_marker();
        EXPECT_EQ(next().time, marker_time) << "timer(" << period << ")";
    }
    gin.timer(1);
    EXPECT_EQ(next().type, ev_timer);
    gin.timer(0);
}

TEST_F(Input, PeriodsLongerThanOneTimerIntervalAreCountedDown)
{
    // With the longest interval lowered to 30 ms, a 100 ms period runs as pieces of
    // 30 ms: the k-th tick still comes no earlier than k periods after the start, and
    // each is a tick of the period, not of a piece.
    const std::uint32_t longest = internal::longest_timer_interval;
    internal::longest_timer_interval = 30;
    const int start = static_cast<int>(SDL_GetTicks());
    gin.timer(100);
    for (int k = 1; k <= 4; ++k) {
        const event ev = next();
        ASSERT_EQ(ev.type, ev_timer);
        EXPECT_GE(ev.time, start + 100 * k) << "tick " << k;
    }
    gin.timer(0);
    internal::longest_timer_interval = longest;
}

// Must stay last: the end of the input is final.
TEST_F(Input, QuitEndsTheInputForGood)
{
    EXPECT_NE(static_cast<const void*>(gin), nullptr);
    SDL_Event q{};
    q.type = SDL_QUIT;
    push(q);
    push_marker();
    event ev = next();
    EXPECT_EQ(static_cast<const void*>(gin), nullptr);
    EXPECT_TRUE(same(ev, nullev)) << ev;
    for (int i = 0; i < 3; ++i) {
        ev.keycode = 5;
        EXPECT_FALSE(gin >> ev);
        EXPECT_TRUE(same(ev, nullev)) << ev;
    }
    SDL_Event left;
    EXPECT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_ALLEVENTS), 1) << "the marker is not read";
}

}  // namespace
