// canvas.cpp - the pixel canvas: surfaces, pen, colour, dots, lines, boxes, blits, BMP files.
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

#include <SDL.h>      // SDL_CreateRGBSurface, SDL_UpperBlit, SDL_SaveBMP_RW
#include <algorithm>  // std::copy_n, std::fill_n, std::min, std::swap
#include <cstdlib>    // std::llabs
#include <cstring>    // std::memset

#include "bmp.hpp"
#include "damage.hpp"             // drawn, cleared: what of the screen changed
#include "platform/platform.hpp"  // create_file
#include "text/truetype.hpp"      // open, close
#include "surface.hpp"

namespace genv {

SDL_Surface* internal::new_surface(unsigned width, unsigned height)
{
    if (width > max_width || height > max_height) return nullptr;
    return SDL_CreateRGBSurface(SDL_HWSURFACE | SDL_SRCCOLORKEY, static_cast<int>(width),
                                static_cast<int>(height), 32, 0, 0, 0, 0);
}

namespace {

using internal::new_surface;
using internal::pixel_access;

// The source rectangle [x, x + w) clipped to [0, size), with the destination start
// shifted by what was cut on the left, then clipped to [0, dest_size). False when
// nothing is left. Works in 64 bits, so any int arguments are safe.
bool clip_span(long long& x, long long& w, long long& dx, long long size, long long dest_size)
{
    if (x < 0) {
        w += x;
        dx -= x;
        x = 0;
    }
    w = std::min(w, size - x);
    if (dx < 0) {
        w += dx;
        x -= dx;
        dx = 0;
    }
    w = std::min(w, dest_size - dx);
    return w > 0;
}

// n pixel words set to v; black, the usual clear, is a plain memset.
void fill_words(std::uint32_t* p, std::size_t n, std::uint32_t v)
{
    if (v == 0) std::memset(p, 0, n * sizeof *p);
    else std::fill_n(p, n, v);
}

}  // namespace

canvas::canvas()
    : pt_x(0), pt_y(0), buf(nullptr), draw_clr(0xffffff), transp(false), font(nullptr), antialias(false),
      font_size(0)
{}

canvas::canvas(int width, int height) : canvas()
{
    // A negative size reads as a huge unsigned one, which no surface can have.
    open(static_cast<unsigned>(width), static_cast<unsigned>(height));
}

canvas::canvas(const canvas& other)
    : pt_x(other.pt_x), pt_y(other.pt_y), buf(nullptr), draw_clr(other.draw_clr), transp(other.transp),
      font(nullptr), antialias(other.antialias), font_size(other.font_size)
{
    if (other.buf != nullptr) {
        buf = new_surface(other.buf->w, other.buf->h);
        if (buf != nullptr) {
            // A copy, not a blend: the source's colour key must not leave holes.
            pixel_access from(other.buf), to(buf);
            if (from.ok() && to.ok())
                for (int y = 0; y < to.height(); ++y) std::copy_n(from.row(y), to.width(), to.row(y));
        }
    }
    if (other.font != nullptr) {
        groutput::instance();  // the font library starts with the screen
        font = truetype::open(other.font_name, other.font_size < 0 ? 16 : other.font_size);
        if (font != nullptr) font_name = other.font_name;
    }
}

canvas& canvas::operator=(const canvas& other)
{
    if (this != &other) {
        canvas copy(other);
        std::swap(pt_x, copy.pt_x);
        std::swap(pt_y, copy.pt_y);
        std::swap(buf, copy.buf);
        std::swap(draw_clr, copy.draw_clr);
        std::swap(transp, copy.transp);
        std::swap(font, copy.font);
        std::swap(antialias, copy.antialias);
        std::swap(font_name, copy.font_name);
        std::swap(font_size, copy.font_size);
    }
    return *this;
}

canvas::~canvas()
{
    if (buf != nullptr) SDL_FreeSurface(buf);
    truetype::close(font);
}

bool canvas::open(unsigned int width, unsigned int height)
{
    if (buf != nullptr) SDL_FreeSurface(buf);
    buf = new_surface(width, height);
    // The pen takes the centre of the requested size even when no surface was made.
    pt_x = static_cast<int>(width / 2);
    pt_y = static_cast<int>(height / 2);
    return buf != nullptr;
}

bool canvas::save(const std::string& file) const
{
    if (buf == nullptr) return false;
    SDL_RWops* out = platform::create_file(file);
    if (out == nullptr) return false;
    return SDL_SaveBMP_RW(buf, out, 1) == 0;
}

bool canvas::load(const std::string& file)
{
    // The screen's surface is its window, which a picture cannot replace.
    if (dynamic_cast<groutput*>(this) != nullptr) return false;
    SDL_Surface* picture = internal::read_bmp(file);
    if (picture == nullptr) return false;
    if (buf != nullptr) SDL_FreeSurface(buf);
    buf = picture;
    pt_x = picture->w / 2;
    pt_y = picture->h / 2;
    return true;
}

int canvas::width() const { return buf != nullptr ? buf->w : 0; }
int canvas::height() const { return buf != nullptr ? buf->h : 0; }

void canvas::set_color(int red, int green, int blue)
{
    draw_clr = ((static_cast<std::uint32_t>(red) & 0xff) << 16)
               | ((static_cast<std::uint32_t>(green) & 0xff) << 8)
               | (static_cast<std::uint32_t>(blue) & 0xff);
}

bool canvas::move_point(int dx, int dy)
{
    // 64-bit sums: neither a huge step nor a pen left far outside can overflow.
    const long long nx = static_cast<long long>(pt_x) + dx;
    const long long ny = static_cast<long long>(pt_y) + dy;
    if (nx < 0 || ny < 0 || nx >= width() || ny >= height()) return false;
    pt_x = static_cast<int>(nx);
    pt_y = static_cast<int>(ny);
    return true;
}

void canvas::draw_dot()
{
    pixel_access px(buf);
    if (!px.inside(pt_x, pt_y)) return;
    px.at(pt_x, pt_y) = draw_clr;
    internal::drawn(buf, pt_x, pt_y, pt_x, pt_y);
}

void canvas::draw_line(int dx, int dy)
{
    pixel_access px(buf);
    if (!px.inside(pt_x, pt_y)) return;
    const int sx = dx > 0 ? 1 : -1;
    const int sy = dy > 0 ? 1 : -1;
    const long long adx = std::llabs(static_cast<long long>(dx));
    const long long ady = std::llabs(static_cast<long long>(dy));
    const bool x_major = adx >= ady;
    const long long n = x_major ? adx : ady;
    const long long m = x_major ? ady : adx;
    const int w = px.width(), h = px.height();

    const int x0 = pt_x, y0 = pt_y;
    px.at(pt_x, pt_y) = draw_clr;
    // The error term starts at 0 and a diagonal step comes only when it reaches n,
    // so minor-axis steps come as late as possible.
    long long e = 0;
    for (long long i = 0; i < n; ++i) {
        e += m;
        const bool diagonal = e >= n;
        const int nx = pt_x + (diagonal || x_major ? sx : 0);
        const int ny = pt_y + (diagonal || !x_major ? sy : 0);
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) break;
        pt_x = nx;
        pt_y = ny;
        if (diagonal) e -= n;
        px.at(pt_x, pt_y) = draw_clr;
    }
    // Every pixel of the line lies between its first and its last.
    internal::drawn(buf, std::min(x0, pt_x), std::min(y0, pt_y), std::max(x0, pt_x), std::max(y0, pt_y));
}

void canvas::draw_box(int dx, int dy)
{
    pixel_access px(buf);
    if (!px.ok()) return;
    // The first corner may lie off the surface (TrueType text leaves the pen beyond
    // the right edge); the opposite one must lie on it, and the pen moves there.
    const int x0 = pt_x, y0 = pt_y;
    if (!move_point(dx, dy)) return;
    // The rectangle between the corners, clipped to the surface. The far corner
    // (the pen now) is on it, so only the first corner's side needs clipping.
    const int l = std::max(0, std::min(x0, pt_x)), r = std::min(px.width() - 1, std::max(x0, pt_x));
    const int t = std::max(0, std::min(y0, pt_y)), b = std::min(px.height() - 1, std::max(y0, pt_y));
    const int w = r - l + 1, h = b - t + 1;
    if (w == px.width() && h == px.height()) internal::cleared(buf, draw_clr);
    else internal::drawn(buf, l, t, r, b);
    // A plain fill per row, which the compiler vectorises.
    if (w == px.width() && px.contiguous()) {
        // Whole rows of a surface without row padding: one run (the screen's clear).
        fill_words(px.row(t), static_cast<std::size_t>(w) * h, draw_clr);
    } else {
        for (int y = t; y < t + h; ++y) fill_words(px.row(y) + l, w, draw_clr);
    }
}

void canvas::blitfrom(const canvas& src, int x, int y, int w, int h, int dest_x, int dest_y)
{
    if (src.buf == nullptr) return;
    if (src.transp) {
        // The key is set whether or not anything is copied below: a later copy of
        // this source leaves its black out in any case. No RLE acceleration: it
        // would take the source's pixel memory away and leave later drawing on it
        // without pixels.
        SDL_SetColorKey(src.buf, SDL_SRCCOLORKEY, SDL_MapRGB(src.buf->format, 0, 0, 0));
    }
    if (buf == nullptr) return;
    long long sx = x == -1 ? 0 : x, sy = y == -1 ? 0 : y;
    // SDL 1.2 rectangles carry sizes as 16-bit unsigned numbers: any other negative
    // size is read as that, so -2 stands for 65534 and copies the rest of the row.
    const auto size = [](int v, int full) { return v == -1 ? full : v < 0 ? static_cast<Uint16>(v) : v; };
    long long sw = size(w, src.buf->w), sh = size(h, src.buf->h);
    long long dx = dest_x, dy = dest_y;
    if (!clip_span(sx, sw, dx, src.buf->w, buf->w) || !clip_span(sy, sh, dy, src.buf->h, buf->h)) return;
    SDL_Rect from{static_cast<Sint16>(sx), static_cast<Sint16>(sy), static_cast<Uint16>(sw),
                  static_cast<Uint16>(sh)};
    SDL_Rect to{static_cast<Sint16>(dx), static_cast<Sint16>(dy), 0, 0};
    internal::drawn(buf, to.x, to.y, to.x + from.w - 1, to.y + from.h - 1);
    SDL_UpperBlit(src.buf, &from, buf, &to);
}

void canvas::refresh() {}

}  // namespace genv
