// primary_screen_size.cpp - the guide's example of primary_screen_size: the monitor's size, known
// before the window is opened
#include "graphics.hpp"
#include <string>  // std::to_string
using namespace genv;

int main()
{
    const screen_size s = primary_screen_size();  // the monitor, in pixels
    gout.open(240, 120);
    gout << move_to(10, 40) << text("the screen is") << move_to(10, 60)
         << text(std::to_string(s.width) + " x " + std::to_string(s.height));
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
