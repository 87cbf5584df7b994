// cascent-cdescent.cpp - the guide's example of cascent and cdescent: the rows a line of text
// takes, above the pen row and from it down
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    const int line_height = gout.cascent() + gout.cdescent();     // 13 + 4 in the built-in font
    gout << move_to(10, 40 - gout.cascent()) << color(0, 0, 120)  // the rows the first line takes
         << box(220, line_height);
    gout << move_to(10, 40) << color(255, 255, 255) << text("Typography") << move_to(10, 40 + line_height)
         << text("one line lower");
    gout << move_to(10, 40) << color(255, 0, 0) << line_to(229, 40);  // the pen row
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
