// box.cpp - the guide's example of box: boxes to the right and down, to the left and up, a strip,
// and a box that does not fit
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout << move_to(0, 0) << color(0, 0, 80) << box(240, 120);           // the whole window
    gout << move_to(20, 20) << color(255, 255, 0) << box(60, 40);        // right and down
    gout << move_to(150, 100) << color(255, 100, 100) << box(-50, -50);  // left and up
    gout << move_to(170, 20) << color(255, 255, 255) << box(0, 80);      // a strip
    gout << move_to(200, 20) << color(0, 255, 0) << box(60, 20);         // far corner off: nothing
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
