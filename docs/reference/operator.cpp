// operator.cpp - the guide's example of operators of your own: a function that draws a cross,
// streamed like the built-in operators
#include "graphics.hpp"
using namespace genv;

// A small cross at the pen.
void cross(canvas& c)
{
    const int x = c.x(), y = c.y();
    c << move_to(x - 5, y) << line_to(x + 5, y) << move_to(x, y - 5) << line_to(x, y + 5) << move_to(x, y);
}

int main()
{
    gout.open(240, 120);
    gout << move_to(60, 60) << cross << move_to(120, 60) << cross << color(255, 0, 0) << move_to(180, 60)
         << cross << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
