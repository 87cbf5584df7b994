// font_specimen.cpp - draws a specimen of the built-in font into a BMP file: all 256
// glyphs in a 16 x 16 grid, each cell labelled with its code in hex, and below it the
// Hungarian pangram in lower and upper case, once as drawn and once enlarged 3x so
// the single pixels can be seen.
//
//     font_specimen out.bmp
//
// Exit status 0 when the file was written, 1 when it could not be, 2 on bad usage.
// Like every genv program it needs an X display: the video system starts before main.
//
// SPDX-License-Identifier: Zlib
#include <SDL.h>     // SDL_Surface, SDL_LockSurface
#include <cstdint>   // std::uint32_t, std::uint8_t
#include <cstdio>    // std::snprintf
#include <iostream>  // std::cerr
#include <string>    // std::string

#include "graphics.hpp"

namespace {

using genv::box;
using genv::canvas;
using genv::color;
using genv::line_to;
using genv::move_to;
using genv::text;

// Built-in font metrics: the cell, and the pen row's distance below a line's top row.
constexpr int glyph_w = 8;
constexpr int glyph_h = 17;
constexpr int ascent = 13;
constexpr int descent = 4;

// A grid cell: the two-digit label, a gap, then the glyph on a dim 8x17 field that
// shows where the cell lies; grid lines run along the cells' top and left edges.
constexpr int cell_w = 30;
constexpr int cell_h = 21;
constexpr int label_dx = 2;
constexpr int glyph_dx = 21;
constexpr int cell_dy = 2;
constexpr int grid_n = 16;

constexpr int margin = 8;
constexpr int scale = 3;

// "Árvíztűrő tükörfúrógép" and its upper case, in ISO-8859-2.
const std::string pangram_lower = "\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p";
const std::string pangram_upper = "\xC1RV\xCDZT\xDBR\xD5 T\xDCK\xD6RF\xDAR\xD3G\xC9P";

// An off-screen canvas whose pixels can be read back.
class readable_canvas : public canvas {
public:
    readable_canvas(int w, int h) : canvas(w, h) {}
    // The 0x00RRGGBB value at (x, y), which must lie on the surface.
    std::uint32_t pixel(int x, int y) const
    {
        const bool lock = SDL_MUSTLOCK(buf) && SDL_LockSurface(buf) == 0;
        const auto* row = static_cast<const std::uint8_t*>(buf->pixels) + y * buf->pitch;
        const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
        if (lock) SDL_UnlockSurface(buf);
        return v & 0xffffff;
    }
};

// Draws one line of built-in text with its top row at (x, top).
void put_text(canvas& c, int x, int top, const std::string& s) { c << move_to(x, top + ascent) << text(s); }

// Draws one line of white text with its top row at (x, top), each pixel as a
// scale x scale square: the text goes onto a canvas of its own first.
void put_enlarged(canvas& c, int x, int top, const std::string& s)
{
    // A line of text needs one row more than it draws, below its last one.
    readable_canvas small(c.twidth(s), ascent + descent + 1);
    small << color(255, 255, 255);
    put_text(small, 0, 0, s);
    for (int j = 0; j < small.height(); ++j)
        for (int i = 0; i < small.width(); ++i) {
            const std::uint32_t p = small.pixel(i, j);
            if (p == 0) continue;
            c << move_to(x + scale * i, top + scale * j)
              << color(static_cast<int>(p >> 16), static_cast<int>(p >> 8 & 0xff), static_cast<int>(p & 0xff))
              << box(scale, scale);
        }
}

void draw_grid(canvas& c, int left, int top)
{
    for (int code = 0; code < 256; ++code) {
        const int cx = left + cell_w * (code % grid_n);
        const int cy = top + cell_h * (code / grid_n);
        char label[4];
        std::snprintf(label, sizeof label, "%02X", static_cast<unsigned>(code));
        c << color(120, 120, 120);
        put_text(c, cx + label_dx, cy + cell_dy, label);
        c << move_to(cx + glyph_dx, cy + cell_dy) << color(28, 28, 48) << box(glyph_w, glyph_h);
        c << color(255, 255, 255);
        put_text(c, cx + glyph_dx, cy + cell_dy, std::string(1, static_cast<char>(code)));
    }
    c << color(60, 60, 60);
    for (int n = 0; n <= grid_n; ++n) {
        c << move_to(left + cell_w * n, top) << line_to(left + cell_w * n, top + cell_h * grid_n);
        c << move_to(left, top + cell_h * n) << line_to(left + cell_w * grid_n, top + cell_h * n);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: font_specimen OUTPUT.bmp\n";
        return 2;
    }

    const int line = glyph_h + 3;
    const int grid_top = margin + line + 4;
    const int grid_bottom = grid_top + cell_h * grid_n;
    const int plain_top = grid_bottom + 12;
    const int enlarged_top = plain_top + 2 * line + 10;
    const int enlarged_line = scale * (ascent + descent) + 6;
    const int enlarged_w = scale * static_cast<int>(pangram_lower.size()) * glyph_w;
    const int grid_w = cell_w * grid_n + 1;
    const int width = 2 * margin + (enlarged_w > grid_w ? enlarged_w : grid_w);
    const int height = enlarged_top + 2 * enlarged_line + margin;

    canvas sheet(width, height);
    sheet << color(200, 200, 200);
    put_text(sheet, margin, margin, "genv built-in font: 8 x 17, ISO-8859-2");
    draw_grid(sheet, margin, grid_top);

    sheet << color(255, 255, 255);
    put_text(sheet, margin, plain_top, pangram_lower);
    put_text(sheet, margin, plain_top + line, pangram_upper);
    put_enlarged(sheet, margin, enlarged_top, pangram_lower);
    put_enlarged(sheet, margin, enlarged_top + enlarged_line, pangram_upper);

    if (!sheet.save(argv[1])) {
        std::cerr << "font_specimen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
