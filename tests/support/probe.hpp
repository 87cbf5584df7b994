// probe.hpp - test access to a canvas's pixels and fields, and readable pixel checks.
// SPDX-License-Identifier: Zlib
#ifndef GENV_TESTS_PROBE_HPP
#define GENV_TESTS_PROBE_HPP

#include <cstdint>  // std::uint32_t
#include <ostream>  // std::ostream
#include <string>   // std::string
#include <vector>   // std::vector

#include "graphics.hpp"

namespace genv_test {

// A pixel value 0x00RRGGBB (plus whatever the top byte holds) that prints as rgb(r,g,b).
struct rgb {
    std::uint32_t v;
    rgb(std::uint32_t value = 0) : v(value) {}
    rgb(int r, int g, int b)
        : v((std::uint32_t(r & 255) << 16) | (std::uint32_t(g & 255) << 8) | std::uint32_t(b & 255))
    {}
    int r() const { return (v >> 16) & 255; }
    int g() const { return (v >> 8) & 255; }
    int b() const { return v & 255; }
    friend bool operator==(rgb a, rgb b) { return a.v == b.v; }
    friend bool operator!=(rgb a, rgb b) { return a.v != b.v; }
};
std::ostream& operator<<(std::ostream& os, rgb c);

// A point that prints as (x, y).
struct pt {
    int x, y;
    friend bool operator==(pt a, pt b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(pt a, pt b) { return !(a == b); }
    friend bool operator<(pt a, pt b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
};
std::ostream& operator<<(std::ostream& os, pt p);

// Reads and writes a canvas's pixels and protected fields.
struct probe : genv::canvas {
    static std::uint32_t pixel(const genv::canvas& c, int x, int y);
    static void set_pixel(genv::canvas& c, int x, int y, std::uint32_t v);
    static std::vector<std::uint32_t> pixels(const genv::canvas& c);  // row by row
    static std::uint32_t colour(const genv::canvas& c);               // draw_clr
    static bool has_surface(const genv::canvas& c);
    static bool has_font(const genv::canvas& c);
    static std::string font_name(const genv::canvas& c);
    static int font_size(const genv::canvas& c);
    static bool antialias(const genv::canvas& c);
    static void set_pen(genv::canvas& c, int x, int y);  // no checks
    static SDL_Surface* surface(const genv::canvas& c);
};

// Fills the whole canvas with one pixel value.
void fill(genv::canvas& c, std::uint32_t v);

// The canvas with an image laid over it, the image's top-left corner at (x, y) and
// what falls outside the canvas cut off, the way classic SDL 1.2 blits SDL_ttf's
// images. A 32-bit 0xAARRGGBB image mixes each channel with the canvas pixel as
// old + (image - old) * A / 256, rounded towards minus infinity, where A = 255 gives
// the image's colour and A = 0 leaves old; the canvas's top byte stays. An 8-bit image
// puts its palette colour (top byte 0) wherever it does not hold its colour key.
void overlay(genv::canvas& c, SDL_Surface* img, int x, int y);

// Empty when the two canvases hold the same pixels; otherwise names the size
// difference or the first differing pixel, e.g. "pixel (3, 2): rgb(255,0,0) vs rgb(0,0,255)".
std::string first_difference(const genv::canvas& a, const genv::canvas& b);

// The points whose pixel differs from `background`, in row-major order.
std::vector<pt> painted(const genv::canvas& c, std::uint32_t background = 0);

}  // namespace genv_test

#endif
