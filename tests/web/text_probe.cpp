// text_probe.cpp - a genv program for the browser tests: TrueType text from a font file
// packed into the page, drawn in yellow on blue; it prints what load_font returned and
// the text's metrics ("font 1 width 123 ascent 19 descent 5"), and ends on Esc, or at
// once when run with --once (natively, for the values to compare with).
#include <cstdio>   // std::printf
#include <cstring>  // std::strcmp

#include "graphics.hpp"  // genv::gout, gin, event, text

int main(int argc, char** argv)
{
    using namespace genv;
    if (!gout.open(400, 100)) return 1;
    gout << move_to(0, 0) << color(0, 0, 160) << box(400, 100);
    const bool loaded = gout.load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20);
    const std::string words = "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p";
    std::printf("font %d width %d ascent %d descent %d\n", loaded ? 1 : 0, gout.twidth(words),
                gout.cascent(), gout.cdescent());
    gout << move_to(10, 10) << color(255, 255, 0) << text(words);
    std::printf("pen %d %d\n", gout.x(), gout.y());
    gout << refresh;
    if (argc > 1 && std::strcmp(argv[1], "--once") == 0) return 0;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
    }
    return 0;
}
