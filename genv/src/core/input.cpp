// input.cpp - the input: keyboard, mouse, window close and the periodic timer's ticks,
// as the backend delivers them, turned into genv's events.
//
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

#include <SDL.h>  // SDL_Event, SDL_keysym, SDLK_*

#include <cstddef>  // std::size_t

#include "codepages.hpp"
#include "platform/platform.hpp"  // current_backend, keyboard_lost

namespace genv {

namespace {

using internal::key_row;

// SDL 1.2 key symbol -> key code, for the keys that type no character (and Delete,
// which would type 127). Sorted by symbol.
constexpr key_row keysym_tbl[] = {
    {SDLK_DELETE, key_delete},  {SDLK_UP, key_up},         {SDLK_DOWN, key_down},
    {SDLK_RIGHT, key_right},    {SDLK_LEFT, key_left},     {SDLK_INSERT, key_insert},
    {SDLK_HOME, key_home},      {SDLK_END, key_end},       {SDLK_PAGEUP, key_pgup},
    {SDLK_PAGEDOWN, key_pgdn},  {SDLK_F1, key_f1},         {SDLK_F2, key_f2},
    {SDLK_F3, key_f3},          {SDLK_F4, key_f4},         {SDLK_F5, key_f5},
    {SDLK_F6, key_f6},          {SDLK_F7, key_f7},         {SDLK_F8, key_f8},
    {SDLK_F9, key_f9},          {SDLK_F10, key_f10},       {SDLK_F11, key_f11},
    {SDLK_F12, key_f12},        {SDLK_F13, key_f13},       {SDLK_F14, key_f14},
    {SDLK_F15, key_f15},        {SDLK_NUMLOCK, key_numl},  {SDLK_CAPSLOCK, key_capsl},
    {SDLK_SCROLLOCK, key_scrl}, {SDLK_RSHIFT, key_rshift}, {SDLK_LSHIFT, key_lshift},
    {SDLK_RCTRL, key_rctrl},    {SDLK_LCTRL, key_lctrl},   {SDLK_RALT, key_ralt},
    {SDLK_LALT, key_lalt},      {SDLK_LSUPER, key_lwin},   {SDLK_RSUPER, key_rwin},
    {SDLK_MENU, key_menu},
};
static_assert(sizeof keysym_tbl / sizeof keysym_tbl[0] == 37, "one row per special key");

using internal::charcode_tbl;

template <std::size_t N>
constexpr bool sorted(const key_row (&tbl)[N])
{
    for (std::size_t i = 1; i < N; ++i)
        if (tbl[i - 1].key >= tbl[i].key) return false;
    return true;
}
static_assert(sorted(keysym_tbl) && sorted(charcode_tbl), "binary search needs sorted keys");

// Exact-match binary search; false when the key has no row.
template <std::size_t N>
bool lookup(const key_row (&tbl)[N], int key, int& value)
{
    std::size_t first = 0, last = N;
    while (first < last) {
        const std::size_t mid = first + (last - first) / 2;
        if (tbl[mid].key == key) {
            value = tbl[mid].value;
            return true;
        }
        if (tbl[mid].key < key) first = mid + 1;
        else last = mid;
    }
    return false;
}

// The key code of a key event (0: the key reports nothing).
int translate(const SDL_keysym& k)
{
    int code = 0;
    if (lookup(keysym_tbl, k.sym, code)) return code;
    if (k.unicode == 0) return 0;
    if (lookup(charcode_tbl, k.unicode, code)) return code;
    return k.unicode;
}

}  // namespace

grinput::grinput() : quit(false)
{
    groutput::instance();  // the video and timer services start with the screen
}

grinput& grinput::instance()
{
    static grinput single_inst;
    return single_inst;
}

grinput& grinput::wait_event(event& ev)
{
    ev = nullev;
    if (quit) return *this;
    // Without a screen no key can reach the program, nor the window's close: the input
    // ends rather than wait for ever.
    if (gout.width() == 0) {
        quit = true;
        return *this;
    }
    SDL_Event e;
    for (;;) {
        if (!platform::current_backend().next_event(e)) {
            quit = true;
            return *this;
        }
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = translate(e.key.keysym);
            if (code == 0) continue;
            ev.type = ev_key;
            ev.keycode = e.type == SDL_KEYDOWN ? code : -code;
            return *this;
        }
        case SDL_MOUSEMOTION:
            ev.type = ev_mouse;
            ev.pos_x = e.motion.x;
            ev.pos_y = e.motion.y;
            return *this;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ev.type = ev_mouse;
            ev.button = e.button.state != SDL_RELEASED ? e.button.button : -e.button.button;
            ev.pos_x = e.button.x;
            ev.pos_y = e.button.y;
            return *this;
        case SDL_QUIT: quit = true; return *this;
        case SDL_USEREVENT:
            ev.type = ev_timer;
            ev.time = e.user.code;
            return *this;
        case SDL_ACTIVEEVENT:
            if (e.active.gain == 0 && (e.active.state & SDL_APPINPUTFOCUS) != 0) platform::keyboard_lost();
            continue;
        default: continue;  // expose, resize, joystick, other user events
        }
    }
}

void grinput::timer(int ms) { platform::current_backend().set_timer(ms); }

grinput::operator const void*() const { return quit ? nullptr : this; }

grinput& gin = grinput::instance();

}  // namespace genv
