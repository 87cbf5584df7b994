// probe.cpp - test access to canvas pixels and fields; readable pixel comparisons.
#include "probe.hpp"

#include <SDL.h>     // SDL_Surface
#include <cstring>   // std::memcmp
#include <sstream>   // std::ostringstream

namespace genv_test {

std::ostream& operator<<(std::ostream& os, rgb c)
{
    os << "rgb(" << c.r() << "," << c.g() << "," << c.b() << ")";
    if (c.v >> 24) os << "+top(" << (c.v >> 24) << ")";
    return os;
}

std::ostream& operator<<(std::ostream& os, pt p) { return os << "(" << p.x << ", " << p.y << ")"; }

namespace {
struct access : genv::canvas {
    static const access& of(const genv::canvas& c) { return static_cast<const access&>(c); }
    static access& of(genv::canvas& c) { return static_cast<access&>(c); }
    using genv::canvas::antialias;
    using genv::canvas::buf;
    using genv::canvas::draw_clr;
    using genv::canvas::font;
    using genv::canvas::font_name;
    using genv::canvas::font_size;
    using genv::canvas::pt_x;
    using genv::canvas::pt_y;
};

std::uint32_t* word(SDL_Surface* s, int x, int y)
{
    return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + y * s->pitch) + x;
}
}  // namespace

std::uint32_t probe::pixel(const genv::canvas& c, int x, int y)
{
    SDL_Surface* s = access::of(c).buf;
    if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0xdeadbeef;
    SDL_LockSurface(s);
    const std::uint32_t v = *word(s, x, y);
    SDL_UnlockSurface(s);
    return v;
}

void probe::set_pixel(genv::canvas& c, int x, int y, std::uint32_t v)
{
    SDL_Surface* s = access::of(c).buf;
    if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return;
    SDL_LockSurface(s);
    *word(s, x, y) = v;
    SDL_UnlockSurface(s);
}

std::vector<std::uint32_t> probe::pixels(const genv::canvas& c)
{
    std::vector<std::uint32_t> out;
    SDL_Surface* s = access::of(c).buf;
    if (s == nullptr) return out;
    SDL_LockSurface(s);
    out.reserve(static_cast<std::size_t>(s->w) * s->h);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) out.push_back(*word(s, x, y));
    SDL_UnlockSurface(s);
    return out;
}

std::uint32_t probe::colour(const genv::canvas& c) { return access::of(c).draw_clr; }
bool probe::has_surface(const genv::canvas& c) { return access::of(c).buf != nullptr; }
bool probe::has_font(const genv::canvas& c) { return access::of(c).font != nullptr; }
std::string probe::font_name(const genv::canvas& c) { return access::of(c).font_name; }
int probe::font_size(const genv::canvas& c) { return access::of(c).font_size; }
bool probe::antialias(const genv::canvas& c) { return access::of(c).antialias; }
SDL_Surface* probe::surface(const genv::canvas& c) { return access::of(c).buf; }

void probe::set_pen(genv::canvas& c, int x, int y)
{
    access::of(c).pt_x = x;
    access::of(c).pt_y = y;
}

void fill(genv::canvas& c, std::uint32_t v)
{
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) probe::set_pixel(c, x, y, v);
}

std::string first_difference(const genv::canvas& a, const genv::canvas& b)
{
    std::ostringstream os;
    if (a.width() != b.width() || a.height() != b.height()) {
        os << "size " << a.width() << "x" << a.height() << " vs " << b.width() << "x" << b.height();
        return os.str();
    }
    SDL_Surface* sa = access::of(a).buf;
    SDL_Surface* sb = access::of(b).buf;
    if (sa == nullptr || sb == nullptr) return sa == sb ? "" : "one has no surface";
    SDL_LockSurface(sa);
    SDL_LockSurface(sb);
    for (int y = 0; y < sa->h && os.tellp() == 0; ++y) {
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
    for (std::size_t i = 0; i < px.size(); ++i)
        if (px[i] != background) out.push_back({int(i % c.width()), int(i / c.width())});
    return out;
}

}  // namespace genv_test
