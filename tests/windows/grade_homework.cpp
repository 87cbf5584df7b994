// grade_homework.cpp - a homework submission for genv-grade.exe's test under Wine, one
// program that behaves as its file is named: "correct" draws a red 20x10 box at (5, 7)
// on a blue 41x29 screen and ends on Esc, "off_by_one" draws the red one off, "returns"
// ends at once.
//
// SPDX-License-Identifier: Zlib
#include <string>  // std::string

#include "graphics.hpp"

int main(int, char** argv)
{
    using namespace genv;
    const std::string self = argv[0];
    const auto is = [&](const char* name) { return self.find(name) != std::string::npos; };
    if (is("returns")) return 0;
    gout.open(41, 29);
    const int red = is("off_by_one") ? 254 : 255;
    gout << move_to(0, 0) << color(0, 0, 255) << box(41, 29) << move_to(5, 7) << color(red, 0, 0)
         << box(20, 10) << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
