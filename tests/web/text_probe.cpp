// text_probe.cpp - a genv program for the browser tests: TrueType text from font files
// packed into the page, solid and antialiased, in four faces and several sizes, drawn
// in yellow on blue. For each line it prints what load_font returned, the text's
// metrics and where the pen ended ("font 1 width 123 ascent 19 descent 5 pen 133 10");
// it ends on Esc, or natively, with --once FILE, at once after saving the screen to
// FILE, so the page's frame and numbers can be compared with the desktop's.
//
// SPDX-License-Identifier: Zlib
#include <cstdio>   // std::printf
#include <cstring>  // std::strcmp

#include "graphics.hpp"  // genv::gout, gin, event, text

int main(int argc, char** argv)
{
    using namespace genv;
    if (!gout.open(421, 263)) return 1;
    gout << move_to(0, 0) << color(0, 0, 160) << box(421, 263);
    // Hungarian letters (accents above the ascent), kerning pairs, letters reaching left
    // of their origin, a character the fonts lack, a line feed.
    struct line {
        const char* font;
        int size;
        bool antialias;
        const char* text;
    } lines[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20, true,
         "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 13, false,
         "AV To Wa \xC5\x91\xC5\x90\xC5\xB1\xC5\xB0 jfj \xE4\xB8\xAD"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 17, true, "fjord {0123} a\nb"},
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 31, true, "AVATAR To Wa"},
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 15, false,
         "AVATAR To Wa \xC5\x90"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 9, false, "small j \xC5\x90 f/"},
    };
    int y = 10;
    for (const line& l : lines) {
        const bool loaded = gout.load_font(l.font, l.size, l.antialias);
        std::printf("font %d width %d ascent %d descent %d", loaded ? 1 : 0, gout.twidth(l.text),
                    gout.cascent(), gout.cdescent());
        gout << move_to(10, y) << color(255, 255, 0) << text(l.text);
        std::printf(" pen %d %d\n", gout.x(), gout.y());
        y += gout.cascent() + gout.cdescent() + 6;
    }
    gout << refresh;
    if (argc > 2 && std::strcmp(argv[1], "--once") == 0) return gout.save(argv[2]) ? 0 : 1;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
