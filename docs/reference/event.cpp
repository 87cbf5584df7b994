// event.cpp - the guide's example of the event's fields: drawing with the mouse, from where the
// left button goes down to where it comes up
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    bool drawing = false;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type != ev_mouse) continue;
        if (ev.button == 1) {  // left button down: start here
            drawing = true;
            gout << move_to(ev.pos_x, ev.pos_y);
        } else if (ev.button == -1) {  // left button up: stop
            drawing = false;
        } else if (ev.button == 0 && drawing) {  // a move with the button held
            gout << line_to(ev.pos_x, ev.pos_y) << refresh;
        }
    }
    return 0;
}
