// freetype_text.hpp - TrueType text on FreeType directly, laid out and rasterised as
// SDL_ttf 2.0.11 does it on the same FreeType (library-internal): genv's text service
// on every platform (truetype_freetype.cpp puts the canvas's calls on it).
//
// Sizes are in pixels (a point is a pixel: SDL_ttf's 72 dpi), y grows downwards in
// images and upwards in glyph metrics, as in FreeType and SDL_ttf.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_FREETYPE_TEXT_HPP
#define GENV_FREETYPE_TEXT_HPP

#include <SDL.h>  // SDL_Surface, SDL_Color

#include <cstddef>  // std::size_t
#include <cstdint>  // std::uint8_t
#include <memory>   // std::unique_ptr
#include <string>   // std::string
#include <vector>   // std::vector

namespace genv::freetype {

// A glyph's box and advance in whole pixels, relative to its origin on the baseline:
// columns minx..maxx-1, rows miny..maxy (maxy above the baseline is positive).
struct glyph_metrics {
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
};

// A text's image, `width` x `height` bytes row by row: for solid text 1 where the
// text is and 0 elsewhere, for blended text the coverage 0 (none) to 255 (full).
struct image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Bytes of glyph images and metrics a font keeps at most between two calls (a text's
// own glyphs stay while it is drawn); the least recently used glyphs go first.
constexpr std::size_t glyph_cache_budget = std::size_t{2} << 20;

// The reason `font::open` gives when the file is a font that cannot have the size.
inline constexpr const char* size_refused = "Couldn't set font size";

class font {
public:
    // The first face of a font file at a size in points (72 dpi, so pixels; 0 is the
    // smallest FreeType makes, sizes above INT_MAX / 64 and FreeType's largest are
    // refused), or null with the reason in `error`. The file is read through
    // platform::input_file as it is needed, so the name goes to the system as that
    // says. A face of bitmap strikes takes the strike whose size is nearest `size`
    // (the smaller of two as near).
    static std::unique_ptr<font> open(const std::string& file, int size, std::string& error);
    ~font();
    font(const font&) = delete;
    font& operator=(const font&) = delete;

    // Pixels from the baseline up to the top of the face (positive).
    int ascent() const { return ascent_; }
    // Pixels from the baseline down to the bottom of the face (negative or 0).
    int descent() const { return descent_; }
    // The face's height: ascent - descent + 1. A text's image is taller when one of
    // its glyphs reaches further down (see size).
    int height() const { return ascent_ - descent_ + 1; }
    // The face's recommended distance between baselines, in pixels.
    int line_skip() const { return line_skip_; }

    // Whether texts are kerned (on when opened); only a face with a kerning table kerns.
    bool kerning() const { return kerning_; }
    void set_kerning(bool on) { kerning_ = on; }
    // The kerning of two glyphs by index, in whole pixels (rounded down); 0 when the
    // face has no such pair or an index is out of range.
    int kerning_size(int prev_index, int index) const;

    // The face's glyph index of a character; 0 when the face lacks it.
    int glyph_index(unsigned ch) const;
    // A character's metrics (the face's missing-glyph box when it lacks it); false
    // with the reason in `error` when FreeType cannot load the glyph.
    bool metrics(unsigned ch, glyph_metrics& out, std::string& error) const;

    // A UTF-8 text's image size: the width from the leftmost to the rightmost pixel
    // any glyph covers or advances to (0 for a text of no glyphs), the height
    // height(), or ascent() - miny of the glyph reaching lowest when that is more.
    // Bytes that are not valid UTF-8 count as U+FFFD; U+FEFF is skipped.
    bool size(const std::string& utf8, int& width, int& height, std::string& error) const;
    // The text's image (on one line: a line feed is a character like any other);
    // false with the reason in `error` when its width is 0, it is wider than 16383
    // pixels or a glyph cannot be rendered.
    bool render(const std::string& utf8, bool solid, image& out, std::string& error) const;

    // Bytes the glyph cache holds now (images, metrics and their bookkeeping).
    std::size_t cached_bytes() const;

private:
    struct impl;
    explicit font(std::unique_ptr<impl> p);
    std::unique_ptr<impl> impl_;
    int ascent_ = 0, descent_ = 0, line_skip_ = 0;
    bool kerning_ = true;
};

// A blended image as an SDL surface: 32 bits, 0xAARRGGBB, every pixel the colour with
// the image's coverage as alpha (SDL_ttf's blended text). Null when SDL cannot make it.
SDL_Surface* blended_surface(const image& img, SDL_Color fg);

// A solid image as an SDL surface, SDL_ttf's solid text: 8 bits, the image's 0 and 1
// as they are, palette entry 1 the colour, entry 0 (the colour key) 255 minus each of
// its channels. Where SDL makes no 8-bit surfaces (the browser's), 32 bits 0x00RRGGBB
// in those two colours, the second the colour key: blitted, the same pixels. Null
// when SDL cannot make it.
SDL_Surface* solid_surface(const image& img, SDL_Color fg);

}  // namespace genv::freetype

#endif
