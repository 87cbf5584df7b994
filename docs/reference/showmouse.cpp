// showmouse.cpp - the guide's example of showmouse: the pointer hidden over the window, and a
// cross of its own drawn where it is
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout.showmouse(false);  // no pointer over the window
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type == ev_mouse)
            gout << move_to(0, 0) << color(0, 0, 0) << box(240, 120) << color(255, 255, 0)
                 << move_to(ev.pos_x - 6, ev.pos_y) << line_to(ev.pos_x + 6, ev.pos_y)
                 << move_to(ev.pos_x, ev.pos_y - 6) << line_to(ev.pos_x, ev.pos_y + 6) << refresh;
        if (ev.type == ev_key && ev.keycode == key_space) gout.showmouse(true);  // Space shows it again
    }
    return 0;
}
