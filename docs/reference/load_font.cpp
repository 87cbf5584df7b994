// load_font.cpp - the guide's example of load_font: a TrueType font at two sizes, smooth and
// hard-edged, and what happens without it
#include "graphics.hpp"
#include <string>  // std::string
using namespace genv;

int main()
{
    gout.open(240, 120);
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (gout.load_font(font, 24)) {
        gout << move_to(10, 10) << text("Árvíztűrő");  // top-left corner at (10, 10)
        gout.load_font(font, 14, false);               // hard-edged letters
        gout << move_to(10, 50) << color(255, 255, 0) << text("tükörfúrógép");
    } else {
        gout << move_to(10, 30) << text("no font")  // the built-in font
             << move_to(10, 50) << text(utf8_to_latin2("Árvíztűrő"));
    }
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
