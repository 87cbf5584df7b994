// move_to.cpp - the guide's example of move_to: dots where the pen was moved, and a move off the
// window that leaves the pen where it was
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout << color(255, 255, 0);
    for (int x = 20; x < 240; x += 40)
        gout << move_to(x, 30) << box(5, 5);  // the pen to (x, 30), a small square
    gout << move_to(120, 80) << color(255, 0, 0) << box(5, 5);
    gout << move_to(500, 10) << color(0, 255, 255)  // 500 is off the window: the pen
         << box(5, 5);                              // stays at (124, 84), the red square's corner
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
