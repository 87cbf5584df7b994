// movemouse.cpp - the guide's example of movemouse: the pointer put into the middle of the
// window, and the mouse move it makes
#include "graphics.hpp"
#include <string>  // std::to_string
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout.movemouse(120, 60);  // the pointer to the middle
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type == ev_mouse)  // the first one is movemouse's own
            gout << move_to(ev.pos_x, ev.pos_y) << color(255, 0, 0) << box(4, 4) << move_to(10, 20)
                 << color(255, 255, 255)
                 << text("mouse at " + std::to_string(ev.pos_x) + ", " + std::to_string(ev.pos_y)) << refresh;
    }
    return 0;
}
