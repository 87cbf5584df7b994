// draw_probe.cpp - a genv program for the browser tests: a scene of copies between
// canvases (transparent and opaque, cut at every edge of the screen, parts of a source),
// lines, boxes and built-in text on an odd-sized screen, and a canvas saved as BMP. It
// prints the BMP file's size and checksum; natively, with --once FILE, it also saves the
// screen to FILE and ends, so the page's frame and file can be compared with these.
//
// SPDX-License-Identifier: Zlib
#include <cstdint>  // std::uint32_t
#include <cstdio>   // std::printf, std::fopen
#include <cstring>  // std::strcmp

#include "graphics.hpp"  // genv::gout, canvas, operators

namespace {

// Size and FNV-1a checksum of a file; 0 0 when it cannot be read.
void print_file(const char* file)
{
    std::FILE* f = std::fopen(file, "rb");
    long size = 0;
    std::uint32_t hash = 2166136261u;
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF; ++size)
        hash = (hash ^ static_cast<unsigned>(c)) * 16777619u;
    if (f != nullptr) std::fclose(f);
    std::printf("bmp %ld %u\n", size, static_cast<unsigned>(hash));
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace genv;
    const int w = 331, h = 217;
    if (!gout.open(w, h)) return 1;
    for (int y = 0; y < h; y += 3)
        gout << move_to(0, y) << color(y, 255 - y, (7 * y) % 256) << line_to(w - 1, (y * 5) % h);
    gout << move_to(5, 30) << color(255, 255, 255) << text("copies \xF5\xFB \xC1rv\xEDzt\xFBr\xF5");

    // A sprite: red with a green frame and black holes; transparent it leaves them out.
    canvas sprite(37, 23);
    sprite << move_to(0, 0) << color(0, 200, 0) << box(37, 23) << move_to(2, 2) << color(220, 30, 30)
           << box(33, 19) << move_to(10, 5) << color(0, 0, 0) << box(6, 6) << move_to(20, 12) << box(12, 3);
    const canvas solid(sprite);  // a deep copy, never transparent
    const int spots[][2] = {{40, 60},     {-10, 80},  {w - 15, 90},  {120, -7},
                            {200, h - 9}, {-20, -15}, {w - 5, h - 5}};
    sprite.set_transparent(true);
    for (const auto& p : spots) gout.blitfrom(sprite, -1, -1, -1, -1, p[0], p[1]);
    gout.blitfrom(solid, 5, 3, 20, 15, 90, 150);     // a part
    gout.blitfrom(solid, -4, -2, 50, 40, 150, 140);  // a part reaching beyond the source
    gout.blitfrom(solid, 10, 10, -1, -1, 250, 20);   // from (10, 10) to the corner
    gout.blitfrom(sprite, 10, 10, -1, -1, w - 20, h - 20);

    // A saved canvas: its file's bytes must be the desktop's.
    const char* bmp = "/tmp/draw_probe_sprite.bmp";
    std::printf("saved %d\n", sprite.save(bmp) ? 1 : 0);
    print_file(bmp);
    gout << refresh;
    if (argc > 2 && std::strcmp(argv[1], "--once") == 0) return gout.save(argv[2]) ? 0 : 1;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
