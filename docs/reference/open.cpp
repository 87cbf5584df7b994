// open.cpp - the guide's example of gout.open: the window opened at a size, its pen in the
// middle, and a size no window can have
#include "graphics.hpp"
#include <string>  // std::to_string
using namespace genv;

int main()
{
    canvas test;
    const bool too_big = test.open(20000, 100);  // false: wider than 16383
    if (!gout.open(240, 120)) return 1;          // no window could be opened
    gout << dot                                  // the pen is at (120, 60)
         << move_to(10, 30) << text(std::to_string(gout.width()) + " x " + std::to_string(gout.height()))
         << move_to(10, 100) << text(too_big ? "20000 wide: opened" : "20000 wide: false");
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
