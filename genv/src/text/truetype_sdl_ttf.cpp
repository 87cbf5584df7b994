// truetype_sdl_ttf.cpp - the canvas's TrueType calls on SDL_ttf 2.0 (GENV_TEXT=sdl_ttf,
// a build option on Linux): each one SDL_ttf's call of the same meaning.
//
// SPDX-License-Identifier: Zlib
#include "truetype.hpp"

#include <SDL_ttf.h>  // TTF_Init, TTF_OpenFont, TTF_SizeUTF8, TTF_RenderUTF8_Blended, ...

#include <cstring>  // std::strstr: SDL_ttf's reason "Couldn't set font size"

namespace genv::truetype {

struct font {
    // Owned by this struct and never null, since open wraps only a font that loaded; the calls
    // below therefore pass it on unchecked.
    TTF_Font* ttf;
};

bool start() { return TTF_Init() >= 0; }

void stop() { TTF_Quit(); }

font* open(const std::string& file, int size, bool& size_refused)
{
    TTF_Font* ttf = TTF_OpenFont(file.c_str(), size);
    size_refused = ttf == nullptr && std::strstr(TTF_GetError(), "font size") != nullptr;
    return ttf == nullptr ? nullptr : new font{ttf};
}

void close(font* f)
{
    // Needed because f->ttf is read next, which delete's own tolerance of null would not cover.
    if (f == nullptr) return;
    // Goes before the delete, which frees only the wrapper and not the SDL_ttf font it points to.
    TTF_CloseFont(f->ttf);
    delete f;
}

int ascent(font& f) { return TTF_FontAscent(f.ttf); }
int descent(font& f) { return TTF_FontDescent(f.ttf); }
bool kerning(font& f) { return TTF_GetFontKerning(f.ttf) != 0; }
int kerning_size(font& f, int prev_index, int index)
{
    return TTF_GetFontKerningSize(f.ttf, prev_index, index);
}
// Despite its name, TTF_GlyphIsProvided returns the glyph's index rather than a plain yes or no,
// so its result serves directly.
int glyph_index(font& f, Uint16 ch) { return TTF_GlyphIsProvided(f.ttf, ch); }

bool glyph_metrics(font& f, Uint16 ch, int& minx, int& maxx, int& miny, int& maxy, int& advance)
{
    // SDL_ttf reports success as 0 and failure as -1, hence the comparison.
    return TTF_GlyphMetrics(f.ttf, ch, &minx, &maxx, &miny, &maxy, &advance) == 0;
}

bool size(font& f, const char* utf8, int& width, int& height)
{
    return TTF_SizeUTF8(f.ttf, utf8, &width, &height) == 0;
}

SDL_Surface* render(font& f, const char* utf8, SDL_Color fg, bool blended)
{
    return blended ? TTF_RenderUTF8_Blended(f.ttf, utf8, fg) : TTF_RenderUTF8_Solid(f.ttf, utf8, fg);
}

}  // namespace genv::truetype
