// source_encoding.hpp - the body of the two programs that differ only in how their
// source was saved (utf8_source.cpp in UTF-8, cp1250_source.cpp in Windows-1250): each
// passes the same words as its own string literals.
//
//     PROGRAM FONT.ttf OUT.bmp
//
// Opens a 360 x 60 window, sets the caption, draws the text in the built-in font (through
// utf8_to_latin2) and in the TrueType font, saves the screen to OUT.bmp, says "ready",
// and waits until the window is closed.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_SOURCE_ENCODING_HPP
#define GENV_SOURCE_ENCODING_HPP

#include <cstdio>  // std::printf, std::fflush

#include "graphics.hpp"

inline int show_source_text(int argc, char** argv, const char* title, const char* words)
{
    using namespace genv;
    if (argc != 3 || !gout.open(360, 60)) return 2;
    gout.set_title(title);
    gout << move_to(4, 17) << color(255, 255, 255) << text(utf8_to_latin2(words));
    if (!gout.load_font(argv[1], 16)) return 3;
    gout << move_to(4, 26) << color(255, 220, 120) << text(words) << refresh;
    if (!gout.save(argv[2])) return 4;
    std::printf("ready\n");
    std::fflush(stdout);
    event ev;
    while (gin >> ev) {}
    return 0;
}

#endif
