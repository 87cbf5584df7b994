// refresh.cpp - the guide's example of refresh: a box appears each time a key is pressed, since
// only refresh shows what was drawn
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout << move_to(10, 20) << text("Press a key") << refresh;
    int x = 10;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type == ev_key && ev.keycode > 0 && x < 220) {
            gout << move_to(x, 50) << color(255, 200, 0) << box(20, 40);  // drawn, not shown
            gout << refresh;                                              // now it shows
            x += 30;
        }
    }
    return 0;
}
