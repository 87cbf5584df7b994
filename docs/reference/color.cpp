// color.cpp - the guide's example of color: red, green and blue, their mixtures, a grey, and a
// channel beyond 255
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout << color(255, 0, 0) << move_to(10, 10) << box(50, 45);      // red
    gout << color(0, 255, 0) << move_to(65, 10) << box(50, 45);      // green
    gout << color(0, 0, 255) << move_to(120, 10) << box(50, 45);     // blue
    gout << color(255, 255, 0) << move_to(175, 10) << box(50, 45);   // red + green: yellow
    gout << color(128, 128, 128) << move_to(10, 65) << box(50, 45);  // grey
    gout << color(255, 255, 255) << move_to(65, 65) << box(50, 45);  // white
    gout << color(256, 0, 255) << move_to(120, 65) << box(50, 45);   // 256 is 0: blue
    gout << color(-1, 0, 0) << move_to(175, 65) << box(50, 45);      // -1 is 255: red
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
