// utf8_to_latin2.cpp - the guide's example of utf8_to_latin2: Hungarian letters in the built-in
// font, as UTF-8 bytes and turned into the font's own
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gout << move_to(10, 30) << text("Tűz, víz!")                  // UTF-8: wrong letters
         << move_to(10, 60) << text(utf8_to_latin2("Tűz, víz!"))  // the font's bytes
         << move_to(10, 90) << text(utf8_to_latin2("a–b, ☺"));    // not in the font: ?
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
