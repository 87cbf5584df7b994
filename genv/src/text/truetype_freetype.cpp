// truetype_freetype.cpp - the canvas's TrueType calls on genv's own FreeType text
// (freetype_text.cpp): the text of every platform unless GENV_TEXT=sdl_ttf.
//
// Sizes, metrics, pixels and surface formats are SDL_ttf 2.0.11's on outline fonts,
// except in the browser, whose SDL has only 32-bit surfaces: there solid text is a
// 32-bit surface with a colour key, which blits to the same pixels as the 8-bit one.
//
// SPDX-License-Identifier: Zlib
#include "truetype.hpp"

#include <memory>  // std::unique_ptr

#include "freetype_text.hpp"

namespace genv::truetype {

struct font {
    std::unique_ptr<freetype::font> face;
};

namespace {

int started = 0;

}  // namespace

bool start()
{
    ++started;
    return true;
}

void stop()
{
    if (started > 0) --started;
}

font* open(const std::string& file, int size, bool& size_refused)
{
    std::string error;
    std::unique_ptr<freetype::font> face = freetype::font::open(file, size, error);
    size_refused = face == nullptr && error == freetype::size_refused;
    return face == nullptr ? nullptr : new font{std::move(face)};
}

void close(font* f) { delete f; }

int ascent(font& f) { return f.face->ascent(); }
int descent(font& f) { return f.face->descent(); }
bool kerning(font& f) { return f.face->kerning(); }
int kerning_size(font& f, int prev_index, int index) { return f.face->kerning_size(prev_index, index); }
int glyph_index(font& f, Uint16 ch) { return f.face->glyph_index(ch); }

bool glyph_metrics(font& f, Uint16 ch, int& minx, int& maxx, int& miny, int& maxy, int& advance)
{
    freetype::glyph_metrics m;
    std::string error;
    if (!f.face->metrics(ch, m, error)) return false;
    minx = m.minx, maxx = m.maxx, miny = m.miny, maxy = m.maxy, advance = m.advance;
    return true;
}

bool size(font& f, const char* utf8, int& width, int& height)
{
    std::string error;
    return f.face->size(utf8, width, height, error);
}

SDL_Surface* render(font& f, const char* utf8, SDL_Color fg, bool blended)
{
    freetype::image img;
    std::string error;
    if (!f.face->render(utf8, !blended, img, error)) return nullptr;
    return blended ? freetype::blended_surface(img, fg) : freetype::solid_surface(img, fg);
}

}  // namespace genv::truetype
