// move_point.cpp - the guide's example of move_point: the pen moved by a distance, and a move off
// the canvas that says false
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout << move_to(20, 60);
    for (int i = 0; i < 5; ++i) {
        gout.move_point(40, 0);  // 40 pixels to the right
        gout << dot << move_to(gout.x(), gout.y() - 10) << line_to(gout.x(), gout.y() + 20)
             << move_to(gout.x(), gout.y() - 10);
    }
    if (!gout.move_point(1000, 0))  // off the canvas: the pen stays
        gout << move_to(gout.x() - 200, gout.y() + 40) << text("pen stayed");
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
