// line_to.cpp - the guide's example of line_to: a frame and a star, each line going on from the
// end of the one before
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout << move_to(10, 10) << color(0, 255, 0) << line_to(229, 10)
         << line_to(229, 109)                     // the pen goes on from each end:
         << line_to(10, 109) << line_to(10, 10);  // a green frame
    gout << color(255, 255, 255);
    for (int i = 0; i < 8; ++i)
        gout << move_to(120, 60) << line_to(120 + (i % 3 - 1) * 40, 60 + (i / 3 - 1) * 40);
    gout << move_to(200, 60) << color(255, 0, 0) << line_to(400, 60);  // stops at the edge
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
