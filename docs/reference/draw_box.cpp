// draw_box.cpp - the guide's example of the canvas's own drawing functions, which take distances
// from the pen
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout.set_color(255, 200, 0);                    // color(255, 200, 0)
    gout.move_point(20 - gout.x(), 20 - gout.y());  // to (20, 20)
    gout.draw_box(39, 39);                          // the 40 x 40 square of box(40, 40)
    gout.set_color(0, 200, 255);
    gout.draw_line(60, 0);  // from (59, 59) 60 pixels to the right
    gout.draw_dot();
    gout.move_point(10, 0);
    gout.draw_text("text");
    gout.refresh();
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
