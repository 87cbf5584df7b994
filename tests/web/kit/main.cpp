// main.cpp - a learner's own program: a picture, boxes and words (kép, dobozok és szavak)
//
// The web kit's test (kit_test.mjs) copies this folder out of genv's tree and makes it a
// page both with genv-web and with CMake (find_package(genv), genv_web_page), then
// compares the page's screen with the one this program shows on the desktop. It loads
// pictures/tile.bmp, which only --file or FILES packs (the name is made so that the
// page's build does not find it in the source), and names a TrueType font, which the
// build packs by itself; it prints what it could read. With --once FILE it saves its
// screen to FILE and ends; the key s saves it to screen.bmp.
//
// SPDX-License-Identifier: Zlib
#include <cstdio>   // std::printf
#include <cstring>  // std::strcmp

#include "graphics.hpp"  // genv::gout, canvas, operators

// Draws a frame of lines around the w x h screen and a diagonal across it (more.cpp).
void draw_frame(int w, int h);

int main(int argc, char** argv)
{
    using namespace genv;
    const int w = 203, h = 131;
    if (!gout.open(w, h)) return 1;
    gout.set_title("kit program");
    gout << move_to(0, 0) << color(0, 0, 160) << box(w, h);
    gout << move_to(150, 70) << color(220, 30, 30) << box(41, 23);

    canvas tile;
    const bool picture = tile.load("pictures/tile"
                                   ".bmp");
    if (picture) gout.blitfrom(tile, -1, -1, -1, -1, 17, 29);
    canvas lettering(1, 1);
    const bool font = lettering.load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14);
    std::printf("picture %d %dx%d font %d\n", picture ? 1 : 0, tile.width(), tile.height(), font ? 1 : 0);

    draw_frame(w, h);
    gout << move_to(40, 110) << color(255, 255, 255) << text("kit \xF5\xFB!");
    gout << refresh;
    if (argc > 2 && std::strcmp(argv[1], "--once") == 0) return gout.save(argv[2]) ? 0 : 1;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type == ev_key && ev.keycode == 's')
            std::printf("saved %d\n", gout.save("screen.bmp") ? 1 : 0);
    }
    return 0;
}
