// set_title.cpp - the guide's example of set_title: the window's caption, set at the start and
// again on each key
#include "graphics.hpp"
#include <string>  // std::to_string
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout.set_title("Catch the apples");
    gout << move_to(10, 40) << text("See the caption;") << move_to(10, 60) << text("a key changes it")
         << refresh;
    int keys = 0;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type == ev_key && ev.keycode > 0) gout.set_title(std::to_string(++keys) + " keys");
    }
    return 0;
}
