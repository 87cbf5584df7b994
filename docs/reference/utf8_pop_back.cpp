// utf8_pop_back.cpp - the guide's example of utf8_pop_back: Backspace deletes the last letter of
// UTF-8 text, a whole accented letter at a time
#include "graphics.hpp"
#include <string>  // std::string
using namespace genv;

int main()
{
    gout.open(240, 120);
    std::string typed = "Tűz és víz";  // UTF-8
    event ev = nullev;                 // all fields 0: no key yet
    do {
        if (ev.keycode == key_backspace) utf8_pop_back(typed);  // the whole last letter
        else if (ev.type == ev_key && ev.keycode > 0) typed += keycode_to_utf8(ev.keycode);
        gout << move_to(0, 0) << color(0, 0, 0) << box(240, 120) << move_to(10, 40) << color(255, 255, 255)
             << text(utf8_to_latin2(typed)) << move_to(10, 80)
             << text(std::to_string(typed.size()) + " bytes") << refresh;
    } while (gin >> ev && ev.keycode != key_escape);
    return 0;
}
