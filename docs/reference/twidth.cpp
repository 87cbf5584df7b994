// twidth.cpp - the guide's example of twidth: text centred and set flush right by its measured
// width
#include "graphics.hpp"
#include <string>  // std::string
using namespace genv;

int main()
{
    gout.open(240, 120);
    const std::string title = "Game over";
    const int w = gout.twidth(title);                                        // 9 letters of 8 pixels: 72
    gout << move_to((240 - w) / 2, 40) << text(title)                        // centred
         << move_to(240 - w - 10, 80) << color(255, 255, 0) << text(title);  // flush right
    gout << move_to((240 - w) / 2, 42) << color(255, 0, 0) << box(w, 2);     // as wide as the text
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
