// probe.cpp - test access to canvas pixels and fields; readable pixel comparisons.
// SPDX-License-Identifier: Zlib
#include "probe.hpp"

#include <SDL.h>    // SDL_Surface
#include <cmath>    // std::floor
#include <cstring>  // std::memcmp
#include <sstream>  // std::ostringstream

namespace genv_test {

// The top byte is printed only when it is non-zero, so two words that differ only there still read
// differently in a failure message: 0x01000000 ends in "+top(1)".
std::ostream& operator<<(std::ostream& os, rgb c)
{
    os << "rgb(" << c.r() << "," << c.g() << "," << c.b() << ")";
    if (c.v >> 24) os << "+top(" << (c.v >> 24) << ")";
    return os;
}

std::ostream& operator<<(std::ostream& os, pt p) { return os << "(" << p.x << ", " << p.y << ")"; }

namespace {
// Pointers to the protected fields, formed inside a derived class (where they are
// accessible) and used on any canvas: no cast to a type the object does not have.
struct access : genv::canvas {
    static constexpr auto buf_ = &access::buf;
    static constexpr auto draw_clr_ = &access::draw_clr;
    static constexpr auto font_ = &access::font;
    static constexpr auto font_name_ = &access::font_name;
    static constexpr auto font_size_ = &access::font_size;
    static constexpr auto antialias_ = &access::antialias;
    static constexpr auto pt_x_ = &access::pt_x;
    static constexpr auto pt_y_ = &access::pt_y;
};

// A const canvas yields a pointer to a non-const surface, so the read-only probes can still lock
// it.
SDL_Surface* surface_of(const genv::canvas& c) { return c.*access::buf_; }

// The pitch counts bytes, so the row step is taken on a byte pointer and only x counts 32-bit
// words: with pitch 28, (2, 3) is at byte 3 * 28 + 2 * 4 = 92. There is no bounds check; callers
// check the range and hold the lock.
std::uint32_t* word(SDL_Surface* s, int x, int y)
{
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch) + x;
}
}  // namespace

// With no surface or a point outside it, returns 0xdeadbeef instead of failing.
std::uint32_t probe::pixel(const genv::canvas& c, int x, int y)
{
    SDL_Surface* s = surface_of(c);
    if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xdeadbeef;
    SDL_LockSurface(s);
    const std::uint32_t v = *word(s, x, y);
    SDL_UnlockSurface(s);
    return v;
}

// Stores the whole word, top byte included, without blending; points outside the surface are
// ignored.
void probe::set_pixel(genv::canvas& c, int x, int y, std::uint32_t v)
{
    SDL_Surface* s = surface_of(c);
    if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return;
    SDL_LockSurface(s);
    *word(s, x, y) = v;
    SDL_UnlockSurface(s);
}

// Rows follow each other without the pitch's padding, so (x, y) is at index y * w + x, which
// painted() relies on. No surface gives an empty vector.
std::vector<std::uint32_t> probe::pixels(const genv::canvas& c)
{
    std::vector<std::uint32_t> out;
    SDL_Surface* s = surface_of(c);
    if (s == nullptr) return out;
    SDL_LockSurface(s);
    out.reserve(static_cast<std::size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) out.push_back(*word(s, x, y));
    SDL_UnlockSurface(s);
    return out;
}

std::uint32_t probe::colour(const genv::canvas& c) { return c.*access::draw_clr_; }
bool probe::has_surface(const genv::canvas& c) { return surface_of(c) != nullptr; }
bool probe::has_font(const genv::canvas& c) { return c.*access::font_ != nullptr; }
std::string probe::font_name(const genv::canvas& c) { return c.*access::font_name_; }
int probe::font_size(const genv::canvas& c) { return c.*access::font_size_; }
bool probe::antialias(const genv::canvas& c) { return c.*access::antialias_; }
SDL_Surface* probe::surface(const genv::canvas& c) { return surface_of(c); }

// Writes the fields directly, with no range check, so the pen may be put outside the canvas.
void probe::set_pen(genv::canvas& c, int x, int y)
{
    c.*access::pt_x_ = x;
    c.*access::pt_y_ = y;
}

void fill(genv::canvas& c, std::uint32_t v)
{
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) probe::set_pixel(c, x, y, v);
}

// Computes in plain arithmetic what drawing img at (x, y) gives. img must not be null, and is
// either 8-bit with a palette or 32-bit with alpha in the top byte.
void overlay(genv::canvas& c, SDL_Surface* img, int x, int y)
{
    SDL_LockSurface(img);
    const SDL_PixelFormat* f = img->format;
    for (int j = 0; j < img->h; ++j)
        for (int i = 0; i < img->w; ++i) {
            // x and y may be negative: the parts of the image off the canvas are skipped.
            if (x + i < 0 || y + j < 0 || x + i >= c.width() || y + j >= c.height()) continue;
            const std::uint32_t old = probe::pixel(c, x + i, y + j);
            const std::uint8_t* at = static_cast<const std::uint8_t*>(img->pixels) + j * img->pitch;
            std::uint32_t out = old;
            if (f->BytesPerPixel == 1) {
                // The colour-key index is transparent and leaves the old pixel.
                if (at[i] != f->colorkey) {
                    const SDL_Color k = f->palette->colors[at[i]];
                    out = rgb(k.r, k.g, k.b).v;
                }
            } else {
                std::uint32_t px;
                std::memcpy(&px, at + 4 * i, 4);
                const int a = static_cast<int>(px >> 24);
                // Full alpha needs its own case, since the division by 256 below would fall short:
                // from 0 to 255 it gives floor(255 * 255 / 256) = 254.
                if (a == 255) out = (old & 0xff000000u) | (px & 0x00ffffffu);
                else if (a > 0) {
                    const rgb o(old), p(px);
                    // floor rounds down for falling channels too, where integer division would
                    // round towards zero: from 10 to 5 with a = 128 is 10 + floor(-2.5) = 7, not
                    // 8.
                    const auto mix = [a](int from, int to) {
                        return from + static_cast<int>(std::floor((to - from) * a / 256.0));
                    };
                    out =
                        (old & 0xff000000u) | rgb(mix(o.r(), p.r()), mix(o.g(), p.g()), mix(o.b(), p.b())).v;
                }
            }
            probe::set_pixel(c, x + i, y + j, out);
        }
    SDL_UnlockSurface(img);
}

// An empty result means equal; otherwise it describes the size mismatch, the missing surface or
// the first differing pixel in row order.
std::string first_difference(const genv::canvas& a, const genv::canvas& b)
{
    std::ostringstream os;
    if (a.width() != b.width() || a.height() != b.height()) {
        os << "size " << a.width() << "x" << a.height() << " vs " << b.width() << "x" << b.height();
        return os.str();
    }
    SDL_Surface* sa = surface_of(a);
    SDL_Surface* sb = surface_of(b);
    if (sa == nullptr || sb == nullptr) return sa == sb ? "" : "one has no surface";
    SDL_LockSurface(sa);
    SDL_LockSurface(sb);
    // The break below leaves only the inner loop; the text already written ends this one, so both
    // surfaces still get unlocked.
    for (int y = 0; y < sa->h && os.tellp() == 0; ++y) {
        // Compares only the visible w * 4 bytes, so row padding never counts as a difference.
        if (std::memcmp(word(sa, 0, y), word(sb, 0, y), sizeof(std::uint32_t) * sa->w) == 0) continue;
        for (int x = 0; x < sa->w; ++x)
            if (*word(sa, x, y) != *word(sb, x, y)) {
                os << "pixel " << pt{x, y} << ": " << rgb(*word(sa, x, y)) << " vs " << rgb(*word(sb, x, y));
                break;
            }
    }
    SDL_UnlockSurface(sb);
    SDL_UnlockSurface(sa);
    return os.str();
}

std::vector<pt> painted(const genv::canvas& c, std::uint32_t background)
{
    std::vector<pt> out;
    const auto px = probe::pixels(c);
    // Turns the row-major index back into a point: on a canvas 7 wide, index 22 is (1, 3). The top
    // byte counts in the comparison as well.
    for (std::size_t i = 0; i < px.size(); ++i)
        if (px[i] != background) out.push_back({int(i % c.width()), int(i / c.width())});
    return out;
}

}  // namespace genv_test
