// truetype.hpp - the TrueType text calls of the canvas and the screen (library-internal):
// open, measure and render a font, SDL_ttf 2.0's calls under genv's own names. Made by
// truetype_freetype.cpp on genv's FreeType text (every platform's default) or by
// truetype_sdl_ttf.cpp on SDL_ttf 2.0 (GENV_TEXT=sdl_ttf). No name here is SDL_ttf's,
// so a program can use SDL_ttf itself beside genv.
//
// Sizes are in pixels (a point is a pixel), y grows downwards in images and upwards in
// glyph metrics. UTF-8 texts end at their first NUL.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TRUETYPE_HPP
#define GENV_TRUETYPE_HPP

#include <SDL.h>  // SDL_Surface, SDL_Color, Uint16

#include <string>  // std::string

#include "graphics.hpp"  // truetype::font

namespace genv::truetype {

// Starts the font service (counted: every start needs a stop); false when it cannot.
bool start();
// Stops it once more; the last stop ends it. Fonts still open stay usable.
void stop();

// A font file at a size in points, or null when the file cannot be opened as a font at
// that size (a size above INT_MAX / 64 never can); `size_refused` then says whether
// the file is a font that cannot have that size.
font* open(const std::string& file, int size, bool& size_refused);
inline font* open(const std::string& file, int size)
{
    bool size_refused = false;
    return open(file, size, size_refused);
}
// Closes a font; null is ignored.
void close(font* f);

// Pixels from the baseline up to the top of the face (positive).
int ascent(font& f);
// Pixels from the baseline down to the bottom of the face (negative or 0).
int descent(font& f);
// Whether the font kerns its texts.
bool kerning(font& f);
// The kerning of two glyphs by index, in whole pixels; 0 when there is none.
int kerning_size(font& f, int prev_index, int index);
// The glyph index of a character in the face; 0 when the face lacks it.
int glyph_index(font& f, Uint16 ch);
// A character's box (columns minx..maxx-1, rows miny..maxy above the baseline) and
// advance; false when its glyph cannot be loaded.
bool glyph_metrics(font& f, Uint16 ch, int& minx, int& maxx, int& miny, int& maxy, int& advance);
// A UTF-8 text's image width and height in pixels; false when it cannot be measured.
bool size(font& f, const char* utf8, int& width, int& height);
// The text's image: blended, 32 bits 0xAARRGGBB with the coverage as alpha; or solid,
// 8 bits with palette entry 1 the colour and entry 0 the colour key. Null for a text of
// no width, one too large, or one that cannot be rendered.
SDL_Surface* render(font& f, const char* utf8, SDL_Color fg, bool blended);

}  // namespace genv::truetype

#endif
