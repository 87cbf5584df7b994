// blitfrom.cpp - the guide's example of blitfrom: a whole canvas, its left half, and a copy
// hanging over the window's edge
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    canvas tile(40, 30);
    tile << move_to(0, 0) << color(255, 0, 0) << box(20, 30) << move_to(20, 0) << color(0, 0, 255)
         << box(20, 30);
    gout.blitfrom(tile, 0, 0, -1, -1, 20, 20);    // the whole tile at (20, 20)
    gout.blitfrom(tile, 0, 0, 20, -1, 90, 20);    // its left half at (90, 20)
    gout.blitfrom(tile, 0, 0, -1, -1, 220, 100);  // partly off the window: the part inside
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
