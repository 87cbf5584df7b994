// latin2_to_utf8.cpp - the guide's example of latin2_to_utf8: a name in the built-in font's
// bytes, written in both fonts
#include "graphics.hpp"
#include <string>  // std::string
using namespace genv;

int main()
{
    gout.open(240, 120);
    const std::string name = "\xC1"
                             "rp\xE1"
                             "d";           // "Árpád", the built-in font's bytes
    gout << move_to(10, 30) << text(name);  // the built-in font
    canvas title(220, 40);
    if (title.load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24))
        title << move_to(0, 0) << text(latin2_to_utf8(name));  // the same name in TrueType
    gout.blitfrom(title, 0, 0, -1, -1, 10, 60);
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
