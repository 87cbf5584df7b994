// text.cpp - the guide's example of text: words, a number, lines, letters counted from 'A', and a
// text that does not fit
#include "graphics.hpp"
#include <string>  // std::to_string
using namespace genv;

int main()
{
    gout.open(240, 120);
    int score = 42;
    gout << move_to(10, 20) << text("Hello, world!") << move_to(10, 40) << color(255, 255, 0)
         << text("Score: " + std::to_string(score)) << move_to(10, 60) << color(100, 200, 255)
         << text("first line\nsecond line");
    gout << color(255, 255, 255);
    for (int i = 0; i < 26; ++i) gout << move_to(10 + 8 * i, 110) << text('A' + i);  // A B C ... Z
    gout << move_to(150, 5) << text("too high");  // above row 13: not written
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
