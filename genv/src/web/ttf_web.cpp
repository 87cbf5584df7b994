// ttf_web.cpp - the SDL_ttf 2.0 calls genv makes, for the browser: TrueType text drawn
// by the browser's own font renderer (library-internal, built for WebAssembly).
//
// A font "file" names a CSS font: its family comes from the file name (DejaVuSans-Bold.ttf
// -> "DejaVu Sans", bold, falling back to sans-serif), its pixel size is the point size
// (SDL_ttf's 72 dpi). The page renders a text's coverage into an 8-bit buffer, and the
// text becomes a 32-bit surface with that coverage as alpha, as SDL_ttf's blended text
// is. Glyph shapes, and so widths and line heights, are the browser's, not FreeType's.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cctype>   // std::isupper, std::islower
#include <cstring>  // std::strrchr
#include <string>   // the CSS font
#include <vector>   // the coverage buffer

// The page's side (genv_web.js).
extern "C" {
void genv_web_font_metrics(const char* css, int* ascent, int* descent);
int genv_web_text_width(const char* css, const char* utf8);
void genv_web_text_render(const char* css, const char* utf8, int width, int height, int ascent,
                          unsigned char* coverage);
void genv_web_glyph_metrics(const char* css, int code_point, int* out);
}

struct _TTF_Font {
    std::string css;  // a CSS font shorthand: style, weight, size and families
    int size;         // pixels
    int ascent;       // pixels above the baseline
    int descent;      // pixels below the baseline, positive
};

namespace {

bool contains(const std::string& s, const char* word)
{
    std::string lower;
    for (char c : s) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

// "DejaVuSansMono-BoldOblique.ttf" -> italic bold 20px "DejaVu Sans Mono", monospace.
std::string css_font(const char* file, int px)
{
    const char* slash = std::strrchr(file, '/');
    std::string stem = slash != nullptr ? slash + 1 : file;
    const std::string::size_type dot = stem.rfind('.');
    if (dot != std::string::npos) stem.erase(dot);
    const std::string::size_type dash = stem.find('-');
    const std::string style = dash != std::string::npos ? stem.substr(dash + 1) : "";
    std::string family = stem.substr(0, dash);
    // Words start at an upper-case letter after a lower-case one ("DejaVu" stays whole).
    std::string spaced;
    for (std::size_t i = 0; i < family.size(); ++i) {
        const bool word = i > 0 && std::isupper(static_cast<unsigned char>(family[i]))
                          && std::islower(static_cast<unsigned char>(family[i - 1]))
                          && !(family.compare(0, i, "Deja") == 0);
        if (word) spaced += ' ';
        spaced += family[i] == '"' ? '\'' : family[i];
    }
    const char* generic = contains(family, "mono") ? "monospace"
                          : contains(family, "serif") && !contains(family, "sans") ? "serif"
                                                                                   : "sans-serif";
    std::string css;
    if (contains(style, "italic") || contains(style, "oblique")) css += "italic ";
    if (contains(style, "bold")) css += "bold ";
    css += std::to_string(px) + "px \"" + spaced + "\", " + generic;
    return css;
}

SDL_Surface* render(TTF_Font* font, const char* text, SDL_Color fg, bool solid)
{
    if (font == nullptr || text == nullptr) return nullptr;
    const int width = genv_web_text_width(font->css.c_str(), text);
    const int height = font->ascent + font->descent;
    if (width <= 0 || height <= 0) {
        TTF_SetError("Text has zero width");
        return nullptr;
    }
    std::vector<unsigned char> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    genv_web_text_render(font->css.c_str(), text, width, height, font->ascent, coverage.data());
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0x00ff0000u, 0x0000ff00u,
                                          0x000000ffu, 0xff000000u);
    if (s == nullptr) return nullptr;
    const Uint32 rgb = (Uint32(fg.r) << 16) | (Uint32(fg.g) << 8) | fg.b;
    for (int y = 0; y < height; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < width; ++x) {
            Uint32 a = coverage[static_cast<std::size_t>(y) * width + x];
            if (solid) a = a >= 128 ? 255 : 0;  // solid text: on or off, no edge blending
            row[x] = (a << 24) | rgb;
        }
    }
    return s;
}

int initialised = 0;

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
    if (file == nullptr || *file == '\0' || ptsize <= 0) {
        TTF_SetError("Couldn't open font");
        return nullptr;
    }
    auto* font = new TTF_Font{css_font(file, ptsize), ptsize, 0, 0};
    genv_web_font_metrics(font->css.c_str(), &font->ascent, &font->descent);
    return font;
}

void TTF_CloseFont(TTF_Font* font) { delete font; }

int TTF_FontHeight(const TTF_Font* font) { return font->ascent + font->descent; }
int TTF_FontAscent(const TTF_Font* font) { return font->ascent; }
int TTF_FontDescent(const TTF_Font* font) { return -font->descent; }
int TTF_FontLineSkip(const TTF_Font* font) { return font->ascent + font->descent + 1; }

// The browser kerns whole texts itself; no pair table is exposed.
int TTF_GetFontKerning(const TTF_Font*) { return 0; }
void TTF_SetFontKerning(TTF_Font*, int) {}
int TTF_GetFontKerningSize(TTF_Font*, int, int) { return 0; }

// The browser falls back to another font for a character this one lacks.
int TTF_GlyphIsProvided(const TTF_Font*, Uint16 ch) { return ch != 0 ? ch : 0; }

int TTF_GlyphMetrics(TTF_Font* font, Uint16 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance)
{
    if (font == nullptr) return -1;
    int m[5];
    genv_web_glyph_metrics(font->css.c_str(), ch, m);
    if (minx != nullptr) *minx = m[0];
    if (maxx != nullptr) *maxx = m[1];
    if (miny != nullptr) *miny = m[2];
    if (maxy != nullptr) *maxy = m[3];
    if (advance != nullptr) *advance = m[4];
    return 0;
}

int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h)
{
    if (font == nullptr || text == nullptr) return -1;
    if (w != nullptr) *w = genv_web_text_width(font->css.c_str(), text);
    if (h != nullptr) *h = font->ascent + font->descent;
    return 0;
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg)
{
    return render(font, text, fg, false);
}

SDL_Surface* TTF_RenderUTF8_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    return render(font, text, fg, true);
}

}  // extern "C"
