// ttf_web.cpp - the SDL_ttf 2.0 calls genv makes, for the browser: TrueType text drawn
// by the browser's own font renderer (library-internal, built for WebAssembly).
//
// The font files a page's program names are packed into the page (web/CMakeLists.txt),
// and the page hands each to the browser as a font face named by its path; a font is
// that face at a pixel size equal to the point size (SDL_ttf's 72 dpi). The page draws
// a text's coverage into an 8-bit buffer, and the text becomes a 32-bit surface with
// that coverage as alpha, as SDL_ttf's blended text is. The faces are the desktop's;
// rasterising, hinting and so exact widths are the browser's, not FreeType's.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cctype>   // std::tolower
#include <cstdint>  // std::int16_t
#include <cstdio>   // std::fopen, the font file's tables
#include <cstring>  // std::strrchr, std::memcmp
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

// The CSS font of a font file at a pixel size: the family the page registered under
// the file's path (genv_web.js), then the generic family its name suggests.
std::string css_font(const char* file, int px)
{
    const char* slash = std::strrchr(file, '/');
    const std::string name = slash != nullptr ? slash + 1 : file;
    const char* generic = contains(name, "mono") ? "monospace"
                          : contains(name, "serif") && !contains(name, "sans") ? "serif"
                                                                               : "sans-serif";
    std::string family;
    for (const char* p = file; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') family += '\\';
        family += *p;
    }
    return std::to_string(px) + "px \"" + family + "\", " + generic;
}

// Big-endian fields of a font file.
unsigned be16(const unsigned char* p) { return (unsigned(p[0]) << 8) | p[1]; }
unsigned long be32(const unsigned char* p) { return (static_cast<unsigned long>(be16(p)) << 16) | be16(p + 2); }

// The face's ascender, descender (font units, the descender negative) and units per em
// from its 'hhea' and 'head' tables; false when the file has no such tables.
bool face_metrics(const char* file, int& ascender, int& descender, int& units)
{
    std::FILE* f = std::fopen(file, "rb");
    if (f == nullptr) return false;
    std::vector<unsigned char> data;
    unsigned char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    if (data.size() < 12) return false;
    const unsigned tables = be16(&data[4]);
    long hhea = -1, head = -1;
    for (unsigned i = 0; i < tables && 12 + 16 * (i + 1) <= data.size(); ++i) {
        const unsigned char* entry = &data[12 + 16 * i];
        const unsigned long offset = be32(entry + 8);
        if (std::memcmp(entry, "hhea", 4) == 0 && offset + 8 <= data.size()) hhea = static_cast<long>(offset);
        if (std::memcmp(entry, "head", 4) == 0 && offset + 20 <= data.size()) head = static_cast<long>(offset);
    }
    if (hhea < 0 || head < 0) return false;
    ascender = static_cast<std::int16_t>(be16(&data[hhea + 4]));
    descender = static_cast<std::int16_t>(be16(&data[hhea + 6]));
    units = static_cast<int>(be16(&data[head + 18]));
    return units > 0;
}

SDL_Surface* render(TTF_Font* font, const char* text, SDL_Color fg, bool solid)
{
    if (font == nullptr || text == nullptr) return nullptr;
    const int width = genv_web_text_width(font->css.c_str(), text);
    const int height = TTF_FontHeight(font);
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
    // SDL_ttf's rounding of the face's own metrics: the ascent up, the descent toward
    // the baseline. The browser's (whole pixels, rounded) only when the file has none.
    int ascender = 0, descender = 0, units = 0;
    if (face_metrics(file, ascender, descender, units)) {
        const long long a = static_cast<long long>(ascender) * ptsize, d = -static_cast<long long>(descender) * ptsize;
        font->ascent = static_cast<int>(a > 0 ? (a + units - 1) / units : a / units);
        font->descent = static_cast<int>(d >= 0 ? d / units : -((-d + units - 1) / units));
    } else {
        genv_web_font_metrics(font->css.c_str(), &font->ascent, &font->descent);
    }
    return font;
}

void TTF_CloseFont(TTF_Font* font) { delete font; }

int TTF_FontHeight(const TTF_Font* font) { return font->ascent + font->descent + 1; }
int TTF_FontAscent(const TTF_Font* font) { return font->ascent; }
int TTF_FontDescent(const TTF_Font* font) { return -font->descent; }
int TTF_FontLineSkip(const TTF_Font* font) { return TTF_FontHeight(font); }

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
    if (h != nullptr) *h = TTF_FontHeight(font);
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
