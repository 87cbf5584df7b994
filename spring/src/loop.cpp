// loop.cpp - the demo's start and what its main loop does per event: one frame per
// timer tick, and the four key commands.
//
// SPDX-License-Identifier: Zlib
#include "spring.hpp"

#include "graphics.hpp"  // genv::event, ev_timer

Ball start_ball(int width, int height) { return Ball(width / 2, height / 2 + 50, 20, Color(255, 255, 255)); }

Demo start_demo(int width, int height) { return Demo(start_ball(width, height), width, height); }

void frame(Ball& b, Wave& wave)
{
    // The plots come before the step, so a sample appended now is first drawn in the
    // next frame; the panel is drawn last, on top of everything.
    blankscr();
    paint_wave(wave);
    b.moving(wave);
    b.paint();
    b.sz_ki();
}

void key_command(Demo& d, int keycode)
{
    Ball& b = d.ball;
    // Four separate tests, at most one of which matches. Upper-case W and S (87, 83)
    // and releases (negative codes) match none.
    if (keycode == '+') b.m_plus();
    if (keycode == '-') b.m_minus();
    if (keycode == 'w') b.csillap_p();
    if (keycode == 's') b.csillap_m();
}

bool step(Demo& d, const genv::event& ev)
{
    const bool tick = ev.type == genv::ev_timer;
    if (tick) frame(d.ball, d.wave);
    key_command(d, ev.keycode);
    return tick;
}
