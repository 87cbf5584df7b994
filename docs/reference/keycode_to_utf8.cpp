// keycode_to_utf8.cpp - the guide's example of keycode_to_utf8: what the keys type, written in a
// TrueType font and in the built-in one
#include "graphics.hpp"
#include <string>  // std::string
using namespace genv;

int main()
{
    gout.open(240, 120);
    canvas line(220, 30);
    line.load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 18);
    std::string typed;  // what was typed, in UTF-8
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type != ev_key || ev.keycode <= 0) continue;
        typed += keycode_to_utf8(ev.keycode);  // "" for keys that type nothing
        line << move_to(0, 0) << color(0, 0, 0) << box(220, 30) << move_to(0, 0) << color(255, 255, 255)
             << text(typed);
        gout << move_to(0, 0) << color(0, 0, 0) << box(240, 120);
        gout.blitfrom(line, 0, 0, -1, -1, 10, 10);
        gout << move_to(10, 70) << color(255, 255, 0) << text(utf8_to_latin2(typed)) << move_to(10, 100)
             << text("code " + std::to_string(ev.keycode)) << refresh;
    }
    return 0;
}
