// surface.hpp - direct access to a canvas surface's 32-bit pixels, and glyph and image
// blending (library-internal).
//
// Rows are addressed through the surface's pitch, and a surface that must be
// locked for direct access (some display surfaces) is locked for the lifetime of
// a `pixel_access`. Every writer in the library goes through it.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_SURFACE_HPP
#define GENV_SURFACE_HPP

#include <SDL.h>    // SDL_Surface, SDL_LockSurface
#include <cstdint>  // std::uint32_t

namespace genv::internal {

// Widest and tallest surface a canvas makes: a row of 4-byte pixels must fit the
// library's 16-bit pitch, a position its 16-bit signed rectangle coordinates.
constexpr unsigned max_width = 16383;
constexpr unsigned max_height = 32767;

// A software surface, 32 bits per pixel in the default 0x00RRGGBB layout, all black;
// null when SDL cannot make it or the size is beyond the limits above.
SDL_Surface* new_surface(unsigned width, unsigned height);

class pixel_access {
public:
    explicit pixel_access(SDL_Surface* s)
        : surf_(s), locked_(s != nullptr && SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0)
    {
        ok_ = surf_ != nullptr && (locked_ || !SDL_MUSTLOCK(surf_)) && surf_->pixels != nullptr
              && surf_->format->BytesPerPixel == 4;
    }
    ~pixel_access()
    {
        if (locked_) SDL_UnlockSurface(surf_);
    }
    pixel_access(const pixel_access&) = delete;
    pixel_access& operator=(const pixel_access&) = delete;

    // True when the pixels may be read and written.
    bool ok() const { return ok_; }
    int width() const { return surf_->w; }
    int height() const { return surf_->h; }
    // True when (x, y) lies on the surface.
    bool inside(int x, int y) const
    {
        return ok_ && static_cast<unsigned>(x) < static_cast<unsigned>(surf_->w)
               && static_cast<unsigned>(y) < static_cast<unsigned>(surf_->h);
    }
    // True when rows follow each other without padding (pitch = 4 x width).
    bool contiguous() const { return surf_->pitch == 4 * surf_->w; }
    // The first pixel of row y.
    std::uint32_t* row(int y) const
    {
        return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surf_->pixels)
                                                + static_cast<std::ptrdiff_t>(y) * surf_->pitch);
    }
    std::uint32_t& at(int x, int y) const { return row(y)[x]; }

private:
    SDL_Surface* surf_;
    bool locked_;
    bool ok_;
};

// A pixel under a glyph pixel of intensity a (0..15): per channel
// (old * (15 - a) + colour * a) / 15, rounded down; the top byte of old stays.
inline std::uint32_t blend(std::uint32_t old, std::uint32_t colour, std::uint32_t a)
{
    if (a == 0) return old;
    std::uint32_t out = old & 0xff000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t o = (old >> shift) & 0xff, c = (colour >> shift) & 0xff;
        out |= ((o * (15 - a) + c * a) / 15) << shift;
    }
    return out;
}

// A pixel under an image pixel `over` (0xAARRGGBB) of alpha A: per channel
// (old * (256 - A) + image * A) / 256, rounded down, except that A = 255 puts the
// image's colour and A = 0 leaves old; the top byte of old stays. This is how classic
// SDL 1.2 blits a 32-bit image with per-pixel alpha onto a 32-bit RGB surface.
inline std::uint32_t blend_over(std::uint32_t old, std::uint32_t over)
{
    const std::uint32_t a = over >> 24;
    if (a == 0) return old;
    if (a == 255) return (old & 0xff000000u) | (over & 0x00ffffffu);
    // Red and blue are mixed side by side in one word: each sum stays below 2^16,
    // so neither spills into the other's bits.
    const std::uint32_t red_blue = ((old & 0xff00ffu) * (256 - a) + (over & 0xff00ffu) * a) >> 8;
    const std::uint32_t green = ((old & 0xff00u) * (256 - a) + (over & 0xff00u) * a) >> 8;
    return (old & 0xff000000u) | (red_blue & 0xff00ffu) | (green & 0xff00u);
}

}  // namespace genv::internal

#endif
