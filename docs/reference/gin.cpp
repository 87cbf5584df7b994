// gin.cpp - the guide's example of gin >> ev: each event that arrives, one line each, until the
// window is closed or Esc is pressed
#include "graphics.hpp"
#include <string>  // std::string, std::to_string
using namespace genv;

int main()
{
    gout.open(240, 120);
    int row = 20;
    event ev;
    while (gin >> ev) {  // false once the window is closed
        if (ev.type == ev_key && ev.keycode == key_escape) break;
        std::string line;
        if (ev.type == ev_key) line = "key " + std::to_string(ev.keycode);
        if (ev.type == ev_mouse)
            line = "mouse " + std::to_string(ev.pos_x) + " " + std::to_string(ev.pos_y) + " button "
                   + std::to_string(ev.button);
        if (row > 110) {
            gout << move_to(0, 0) << color(0, 0, 0) << box(240, 120) << color(255, 255, 255);
            row = 20;
        }
        gout << move_to(10, row) << text(line) << refresh;
        row += 17;
    }
    return 0;
}
