// loop.cpp - what the main loop does per event: one frame per timer tick, and the
// four key commands.
#include "spring.hpp"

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

void key_command(Ball& b, int keycode)
{
    // Four separate tests, at most one of which matches. Upper-case W and S (87, 83)
    // and releases (negative codes) match none.
    if (keycode == '+') b.m_plus();
    if (keycode == '-') b.m_minus();
    if (keycode == 'w') b.csillap_p();
    if (keycode == 's') b.csillap_m();
}
