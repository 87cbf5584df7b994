// canvas.cpp - the guide's example of canvas: a ship drawn once on a canvas of its own and copied
// onto the screen three times
#include "graphics.hpp"
#include <string>  // std::to_string
using namespace genv;

int main()
{
    gout.open(240, 120);
    canvas ship(40, 20);  // black, 40 x 20, pen in the middle
    ship << move_to(0, 10) << color(200, 200, 255) << line_to(39, 0) << line_to(39, 19) << line_to(0, 10);
    for (int i = 0; i < 3; ++i) gout.blitfrom(ship, 0, 0, -1, -1, 20 + 70 * i, 20 + 15 * i);
    canvas later;         // empty: later.width() is 0
    later.open(100, 50);  // now 100 x 50
    gout << move_to(10, 110) << text(std::to_string(later.width()) + " x " + std::to_string(later.height()));
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
