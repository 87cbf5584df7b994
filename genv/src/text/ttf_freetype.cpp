// ttf_freetype.cpp - the SDL_ttf 2.0 calls genv makes, over genv's own FreeType text
// (freetype_text.cpp), for the builds without SDL_ttf (GENV_TEXT=freetype: Windows, the
// browser). Declared by SDL_ttf 2.0's own header, so genv's sources compile unchanged.
//
// Sizes, metrics, pixels and surface formats are SDL_ttf 2.0.11's, except in the
// browser, whose SDL has only 32-bit surfaces: there solid text is a 32-bit surface
// with a colour key, which blits to the same pixels as the 8-bit one.
#include <SDL.h>
#include <SDL_ttf.h>  // the declarations implemented here; TTF_SetError is SDL_SetError

#include <memory>  // std::unique_ptr
#include <string>  // error texts

#include "freetype_text.hpp"

struct _TTF_Font {
    std::unique_ptr<genv::freetype::font> face;
};

namespace {

int initialised = 0;

// True when there are a font and a text; otherwise false, with SDL's error set.
bool usable(const TTF_Font* font, const char* text)
{
    if (font != nullptr && text != nullptr) return true;
    TTF_SetError("Passed a NULL font or text");
    return false;
}

void report(const std::string& error) { TTF_SetError("%s", error.c_str()); }

SDL_Surface* render(TTF_Font* font, const char* text, SDL_Color fg, bool solid)
{
    if (!usable(font, text)) return nullptr;
    genv::freetype::image img;
    std::string error;
    if (!font->face->render(text, solid, img, error)) {
        report(error);
        return nullptr;
    }
    return solid ? genv::freetype::solid_surface(img, fg) : genv::freetype::blended_surface(img, fg);
}

}  // namespace

extern "C" {

int TTF_Init()
{
    ++initialised;
    return 0;
}

void TTF_Quit()
{
    if (initialised > 0) --initialised;
}

int TTF_WasInit() { return initialised; }

TTF_Font* TTF_OpenFont(const char* file, int ptsize)
{
    if (initialised == 0) {
        TTF_SetError("Library not initialized");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<genv::freetype::font> face = genv::freetype::font::open(file, ptsize, error);
    if (face == nullptr) {
        report(error);
        return nullptr;
    }
    return new TTF_Font{std::move(face)};
}

void TTF_CloseFont(TTF_Font* font) { delete font; }

int TTF_FontHeight(const TTF_Font* font) { return font->face->height(); }
int TTF_FontAscent(const TTF_Font* font) { return font->face->ascent(); }
int TTF_FontDescent(const TTF_Font* font) { return font->face->descent(); }
int TTF_FontLineSkip(const TTF_Font* font) { return font->face->line_skip(); }

int TTF_GetFontKerning(const TTF_Font* font) { return font->face->kerning() ? 1 : 0; }
void TTF_SetFontKerning(TTF_Font* font, int allowed) { font->face->set_kerning(allowed != 0); }
int TTF_GetFontKerningSize(TTF_Font* font, int prev_index, int index)
{
    return font->face->kerning_size(prev_index, index);
}

int TTF_GlyphIsProvided(const TTF_Font* font, Uint16 ch) { return font->face->glyph_index(ch); }

int TTF_GlyphMetrics(TTF_Font* font, Uint16 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance)
{
    if (!usable(font, "")) return -1;
    genv::freetype::glyph_metrics m;
    std::string error;
    if (!font->face->metrics(ch, m, error)) {
        report(error);
        return -1;
    }
    if (minx != nullptr) *minx = m.minx;
    if (maxx != nullptr) *maxx = m.maxx;
    if (miny != nullptr) *miny = m.miny;
    if (maxy != nullptr) *maxy = m.maxy;
    if (advance != nullptr) *advance = m.advance;
    return 0;
}

int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h)
{
    if (!usable(font, text)) return -1;
    int width = 0, height = 0;
    std::string error;
    if (!font->face->size(text, width, height, error)) {
        report(error);
        return -1;
    }
    if (w != nullptr) *w = width;
    if (h != nullptr) *h = height;
    return 0;
}

SDL_Surface* TTF_RenderUTF8_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    return render(font, text, fg, true);
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg)
{
    return render(font, text, fg, false);
}

}  // extern "C"
