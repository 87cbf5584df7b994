// set_transparent.cpp - the guide's example of set_transparent: a plus copied with its black left
// out, and once it was, still left out
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout << move_to(0, 0) << color(0, 80, 0) << box(240, 120);  // a green background
    canvas star(21, 21);                                        // black, with a white plus
    star << move_to(10, 0) << line_to(10, 20) << move_to(0, 10) << line_to(20, 10);
    gout.blitfrom(star, 0, 0, -1, -1, 20, 50);  // not transparent: a black square
    star.set_transparent(true);
    gout.blitfrom(star, 0, 0, -1, -1, 70, 50);  // the black is left out
    star.set_transparent(false);
    gout.blitfrom(star, 0, 0, -1, -1, 120, 50);    // still left out
    canvas opaque = star;                          // new pixels, not transparent
    gout.blitfrom(opaque, 0, 0, -1, -1, 170, 50);  // a white plus on a black square
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
