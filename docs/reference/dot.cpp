// dot.cpp - the guide's example of dot: one pixel at a time, a dotted line and a sine curve
#include "graphics.hpp"
#include <cmath>  // std::sin
using namespace genv;

int main()
{
    gout.open(240, 120);
    for (int x = 10; x < 230; x += 6) gout << move_to(x, 20) << dot;  // a dotted line
    gout << color(100, 200, 255);
    for (int x = 0; x < 240; ++x)
        gout << move_to(x, 70 + 35 * std::sin(x / 20.0)) << dot;  // a curve, dot by dot
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
