// freetype_text_test.cpp - genv's own FreeType text (freetype_text.cpp, the text service
// of builds without SDL_ttf) against SDL_ttf 2.0.11 on the same FreeType, in one
// program: font metrics, glyph metrics, kerning, text sizes and every pixel of solid
// and blended texts, over a table of texts x sizes x Debian fonts, and the widest
// texts either makes.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>      // SDL_Surface, SDL_FreeSurface
#include <SDL_ttf.h>  // the real SDL_ttf, compared with

#include <climits>  // INT_MAX
#include <cstdio>   // std::snprintf
#include <cstdlib>  // std::getenv
#include <memory>   // std::unique_ptr
#include <ostream>  // std::ostream
#include <string>   // std::string
#include <vector>   // std::vector

#include "text/freetype_text.hpp"
#include "core/utf8.hpp"

namespace ft = genv::freetype;

namespace {

// Outline fonts from Debian's fonts-dejavu, fonts-liberation, fonts-liberation2,
// fonts-freefont-ttf and fonts-noto-core: upright, italic, bold, condensed, narrow and
// monospaced faces, faces with and without a kerning table, and a mathematical one.
const char* const fonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-BoldOblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",  // a 'kern' table
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Italic.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMonoBoldOblique.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSerif-Italic.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
};

// The sizes of font number `n`: the tiny ones, common text sizes, and a stride through
// 0..200 that starts elsewhere for every font, so that the table as a whole meets
// sizes all over the range. GENV_TEXT_SIZES in the environment changes that: `every`
// takes every size from 0 to 200 for every font (a long run), `few` a tiny one and two
// common ones (the run under valgrind's memcheck).
std::vector<int> sizes_of(std::size_t n)
{
    std::vector<int> out;
    const char* env = std::getenv("GENV_TEXT_SIZES");
    const std::string choice = env != nullptr ? env : "";
    if (choice == "every") {
        for (int size = 0; size <= 200; ++size) out.push_back(size);
        return out;
    }
    if (choice == "few") return {1, 17, 48};
    out = {0, 1, 2, 9, 14, 17};
    for (int size = 24 + static_cast<int>(n * 7 % 37); size <= 200; size += 41) out.push_back(size);
    out.push_back(n % 2 == 0 ? 72 : 144);
    return out;
}

// A case SDL_ttf 2.0.11 cannot be compared on, and why; such cases are not rendered
// by it at all.
struct faulty {
    int max_size;  // at this size and below
    bool blended;
    const char* why;
};
const faulty sdl_ttf_faults[] = {
    {2, true,
     "SDL_ttf's blended text writes past its image at sizes 0-2 (heap corruption; it aborts on "
     "\"fjord ajax\")"},
    {2, false, "SDL_ttf's solid text reads before its image at sizes 0-2 (valgrind's memcheck)"},
};

// The reason a case is not compared; null when it is.
const char* not_compared(int size, bool blended)
{
    for (const faulty& f : sdl_ttf_faults)
        if (size <= f.max_size && blended == f.blended) return f.why;
    return nullptr;
}

// ASCII; Hungarian letters (accents above the ascent at large sizes); kerning pairs;
// descenders (the image reaches as deep as they do); letters reaching left of their
// origin first, after others and overlapping them; a line feed; a character none of
// the fonts has (U+4E2D); U+FFFD; a byte-order mark inside a text; a space alone
// (width but no pixels); nothing (no image); combining marks after letters.
const char* const texts[] = {
    "Hello, World! 0123456789",
    "\xc5\x91\xc5\x90\xc5\xb1\xc5\xb0\xc3\xa1\xc3\xa9 \xc3\x81rv\xc3\xadzt\xc5\xb1r\xc5\x91 "
    "t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p",
    "AV To Wa LT Yo P. AVAVAV",
    "j",
    "gjpqy_|\xc3\x87\xc5\xa3",
    "jfj \xc6\x92 fjord ajax",
    "ff//\\\\|||",
    "two\nlines",
    "\n",
    "\xe4\xb8\xad",
    "a\xe4\xb8\xad"
    "b\xef\xbf\xbd",
    "a\xef\xbb\xbf"
    "b",
    " ",
    "",
    "e\xcc\x81o\xcc\x88",
};

struct case_name {
    std::string font;
    int size;
    std::string text;
    bool kerning;
};
std::ostream& operator<<(std::ostream& os, const case_name& c)
{
    os << c.font.substr(c.font.rfind('/') + 1) << " " << c.size << " px" << (c.kerning ? "" : " unkerned")
       << " \"";
    for (char ch : c.text) {
        if (ch == '\n') os << "\\n";
        else os << ch;
    }
    return os << "\"";
}

std::string hex(Uint32 v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%08x", static_cast<unsigned>(v));
    return b;
}

Uint32 pixel32(const SDL_Surface* s, int x, int y)
{
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch)[x];
}

Uint8 pixel8(const SDL_Surface* s, int x, int y)
{
    return static_cast<const Uint8*>(s->pixels)[y * s->pitch + x];
}

// Empty when the blended images are the same; else the size or first differing pixel.
std::string blended_difference(const SDL_Surface* want, const SDL_Surface* got)
{
    if (want->w != got->w || want->h != got->h)
        return "size " + std::to_string(got->w) + "x" + std::to_string(got->h) + ", SDL_ttf "
               + std::to_string(want->w) + "x" + std::to_string(want->h);
    const SDL_PixelFormat &a = *want->format, &b = *got->format;
    if (a.BitsPerPixel != 32 || b.BitsPerPixel != 32 || a.Rmask != b.Rmask || a.Gmask != b.Gmask
        || a.Bmask != b.Bmask || a.Amask != b.Amask)
        return "pixel format";
    for (int y = 0; y < want->h; ++y)
        for (int x = 0; x < want->w; ++x)
            if (pixel32(want, x, y) != pixel32(got, x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y)
                       + "): " + hex(pixel32(got, x, y)) + ", SDL_ttf " + hex(pixel32(want, x, y));
    return "";
}

// Empty when genv's 8-bit solid surface is SDL_ttf's: size, flags, colour key, the
// whole palette and every pixel's index.
std::string solid_difference(const SDL_Surface* want, const SDL_Surface* got)
{
    if (want->w != got->w || want->h != got->h)
        return "size " + std::to_string(got->w) + "x" + std::to_string(got->h) + ", SDL_ttf "
               + std::to_string(want->w) + "x" + std::to_string(want->h);
    const SDL_PixelFormat &a = *want->format, &b = *got->format;
    if (a.BitsPerPixel != 8 || b.BitsPerPixel != 8 || a.palette == nullptr || b.palette == nullptr)
        return "pixel format " + std::to_string(b.BitsPerPixel) + " bits, SDL_ttf "
               + std::to_string(a.BitsPerPixel);
    const Uint32 flags = SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCEL;
    if ((want->flags & flags) != (got->flags & flags) || a.colorkey != b.colorkey)
        return "flags " + hex(got->flags & flags) + " key " + hex(b.colorkey) + ", SDL_ttf "
               + hex(want->flags & flags) + " key " + hex(a.colorkey);
    if (a.palette->ncolors != b.palette->ncolors) return "palette size " + std::to_string(b.palette->ncolors);
    for (int i = 0; i < a.palette->ncolors; ++i) {
        const SDL_Color w = a.palette->colors[i], g = b.palette->colors[i];
        if (w.r != g.r || w.g != g.g || w.b != g.b)
            return "palette entry " + std::to_string(i) + ": " + hex((Uint32(g.r) << 16) | (g.g << 8) | g.b)
                   + ", SDL_ttf " + hex((Uint32(w.r) << 16) | (w.g << 8) | w.b);
    }
    for (int y = 0; y < want->h; ++y)
        for (int x = 0; x < want->w; ++x)
            if (pixel8(want, x, y) != pixel8(got, x, y))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y)
                       + "): " + std::to_string(pixel8(got, x, y)) + ", SDL_ttf "
                       + std::to_string(pixel8(want, x, y));
    return "";
}

struct fonts_pair {
    TTF_Font* theirs = nullptr;
    std::unique_ptr<ft::font> ours;
};

fonts_pair open_both(const char* file, int size)
{
    fonts_pair p;
    p.theirs = TTF_OpenFont(file, size);
    std::string error;
    p.ours = ft::font::open(file, size, error);
    EXPECT_NE(p.theirs, nullptr) << file;
    EXPECT_NE(p.ours, nullptr) << file << ": " << error;
    return p;
}

// Empty when genv renders the text as SDL_ttf does (both fail, or the same surface);
// else what differs. (Not for the sizes not_compared names: SDL_ttf is asked.)
std::string rendering_difference(const fonts_pair& f, const char* text, bool solid, SDL_Color fg)
{
    ft::image img;
    std::string error;
    const bool ok = f.ours->render(text, solid, img, error);
    SDL_Surface* want =
        solid ? TTF_RenderUTF8_Solid(f.theirs, text, fg) : TTF_RenderUTF8_Blended(f.theirs, text, fg);
    std::string out;
    if (ok != (want != nullptr)) {
        out = ok ? "rendered, SDL_ttf's failed" : "not rendered (" + error + "), SDL_ttf's was";
    } else if (ok) {
        SDL_Surface* got = solid ? ft::solid_surface(img, fg) : ft::blended_surface(img, fg);
        out = got == nullptr ? "no surface"
              : solid        ? solid_difference(want, got)
                             : blended_difference(want, got);
        if (got != nullptr) SDL_FreeSurface(got);
    }
    if (want != nullptr) SDL_FreeSurface(want);
    return out;
}

class FreetypeText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0); }
    static void TearDownTestSuite() { TTF_Quit(); }
};

TEST_F(FreetypeText, FontMetricsAndGlyphsEqualSdlTtfs)
{
    for (const char* file : fonts)
        for (int size : {0, 1, 2, 9, 16, 17, 48, 111}) {
            fonts_pair f = open_both(file, size);
            if (f.theirs == nullptr || f.ours == nullptr) continue;
            const case_name name{file, size, "", true};
            EXPECT_EQ(f.ours->ascent(), TTF_FontAscent(f.theirs)) << name;
            EXPECT_EQ(f.ours->descent(), TTF_FontDescent(f.theirs)) << name;
            EXPECT_EQ(f.ours->height(), TTF_FontHeight(f.theirs)) << name;
            EXPECT_EQ(f.ours->line_skip(), TTF_FontLineSkip(f.theirs)) << name;
            EXPECT_EQ(f.ours->kerning(), TTF_GetFontKerning(f.theirs) != 0) << name;
            std::vector<int> indices;
            for (const char* text : texts) {
                const std::string t = text;
                for (std::size_t i = 0; i < t.size();) {
                    const genv::internal::utf8_char ch = genv::internal::utf8_at(t, i);
                    i += ch.len;
                    const Uint16 c = static_cast<Uint16>(ch.cp);
                    const case_name at{file, size, t.substr(i - ch.len, ch.len), true};
                    EXPECT_EQ(f.ours->glyph_index(c), TTF_GlyphIsProvided(f.theirs, c)) << at;
                    indices.push_back(f.ours->glyph_index(c));
                    int w[5] = {}, g[5] = {};
                    ASSERT_EQ(TTF_GlyphMetrics(f.theirs, c, &w[0], &w[1], &w[2], &w[3], &w[4]), 0) << at;
                    ft::glyph_metrics m;
                    std::string error;
                    ASSERT_TRUE(f.ours->metrics(c, m, error)) << at << ": " << error;
                    g[0] = m.minx, g[1] = m.maxx, g[2] = m.miny, g[3] = m.maxy, g[4] = m.advance;
                    const char* const what[] = {"minx", "maxx", "miny", "maxy", "advance"};
                    for (int k = 0; k < 5; ++k) EXPECT_EQ(g[k], w[k]) << at << " " << what[k];
                }
            }
            // Kerning by glyph index, every pair of the table's glyphs that meet in a text
            // and some out of range.
            for (std::size_t i = 1; i < indices.size(); ++i)
                EXPECT_EQ(f.ours->kerning_size(indices[i - 1], indices[i]),
                          TTF_GetFontKerningSize(f.theirs, indices[i - 1], indices[i]))
                    << name << " pair " << indices[i - 1] << " " << indices[i];
            TTF_CloseFont(f.theirs);
        }
}

// Sizes and pixels of every text of the table in every font and size, kerned and not,
// solid and blended, in an asymmetric colour; SDL_ttf's faulty cases are left out,
// and the run says how many cases it compared and left out.
TEST_F(FreetypeText, TextsEqualSdlTtfsPixelForPixel)
{
    const SDL_Color fg{200, 30, 91, 0};
    long long compared = 0, left_out = 0;
    for (std::size_t n = 0; n < sizeof fonts / sizeof fonts[0]; ++n)
        for (int size : sizes_of(n))
            for (bool kerning : {true, false}) {
                const char* const file = fonts[n];
                fonts_pair f = open_both(file, size);
                if (f.theirs == nullptr || f.ours == nullptr) continue;
                TTF_SetFontKerning(f.theirs, kerning ? 1 : 0);
                f.ours->set_kerning(kerning);
                for (const char* text : texts) {
                    const case_name name{file, size, text, kerning};
                    int tw = -1, th = -1, gw = -2, gh = -2;
                    std::string error;
                    ASSERT_EQ(TTF_SizeUTF8(f.theirs, text, &tw, &th), 0) << name;
                    ASSERT_TRUE(f.ours->size(text, gw, gh, error)) << name << ": " << error;
                    EXPECT_EQ(gw, tw) << name;
                    EXPECT_EQ(gh, th) << name;
                    for (bool solid : {false, true}) {
                        if (not_compared(size, !solid) != nullptr) {
                            ++left_out;
                            continue;
                        }
                        ++compared;
                        EXPECT_EQ(rendering_difference(f, text, solid, fg), "")
                            << name << (solid ? " solid" : " blended");
                    }
                }
                TTF_CloseFont(f.theirs);
            }
    std::printf("%lld renderings compared with SDL_ttf's, %lld left out:\n", compared, left_out);
    for (const faulty& f : sdl_ttf_faults) std::printf("  %s\n", f.why);
}

// The widest texts: both make images up to 16383 pixels wide and neither beyond.
TEST_F(FreetypeText, TextsWiderThan16383PixelsAreRefusedAsBySdlTtf)
{
    const SDL_Color fg{1, 2, 3, 0};
    fonts_pair f = open_both(fonts[0], 20);
    ASSERT_TRUE(f.theirs != nullptr && f.ours != nullptr);
    int seen[2] = {0, 0};  // texts made, refused
    for (int n = 800; n <= 830; ++n)
        for (int dots = 0; dots < 4; ++dots) {
            const std::string text = std::string(static_cast<std::size_t>(n), 'W')
                                     + std::string(static_cast<std::size_t>(dots), '.');
            int w = 0;
            ASSERT_EQ(TTF_SizeUTF8(f.theirs, text.c_str(), &w, nullptr), 0);
            if (w < 16300 || w > 16450) continue;
            for (bool solid : {false, true}) {
                SDL_Surface* want = solid ? TTF_RenderUTF8_Solid(f.theirs, text.c_str(), fg)
                                          : TTF_RenderUTF8_Blended(f.theirs, text.c_str(), fg);
                ft::image img;
                std::string error;
                EXPECT_EQ(f.ours->render(text, solid, img, error), want != nullptr)
                    << "width " << w << " " << solid;
                ++seen[want != nullptr ? 0 : 1];
                if (want != nullptr) SDL_FreeSurface(want);
            }
        }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    TTF_CloseFont(f.theirs);
}

ft::image rendered(const ft::font& f, const std::string& text, bool solid)
{
    ft::image img;
    std::string error;
    EXPECT_TRUE(f.render(text, solid, img, error)) << text << ": " << error;
    return img;
}

// Empty when the images are the same; else the size or the first differing pixel.
std::string image_difference(const ft::image& a, const ft::image& b)
{
    if (a.width != b.width || a.height != b.height)
        return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " vs "
               + std::to_string(b.width) + "x" + std::to_string(b.height);
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i])
            return "pixel (" + std::to_string(i % a.width) + ", " + std::to_string(i / a.width)
                   + "): " + std::to_string(a.pixels[i]) + " vs " + std::to_string(b.pixels[i]);
    return "";
}

// Where SDL_ttf 2.0.11 goes wrong or cannot be asked, genv's own text does what its
// documentation says: a glyph reaching further left than the first one (after a
// zero-width space) lands in its own row, bytes that are not UTF-8 are U+FFFD, and
// failures name their reason.
TEST_F(FreetypeText, WhatSdlTtfCannotBeComparedOnIsSound)
{
    std::string error;
    const auto f = ft::font::open(fonts[0], 20, error);
    ASSERT_NE(f, nullptr) << error;
    for (bool solid : {false, true}) {
        EXPECT_EQ(image_difference(rendered(*f, "\xe2\x80\x8bj", solid), rendered(*f, "j", solid)), "")
            << solid;
        EXPECT_EQ(image_difference(rendered(*f,
                                            "a\xff"
                                            "b\xc3",
                                            solid),
                                   rendered(*f,
                                            "a\xef\xbf\xbd"
                                            "b\xef\xbf\xbd",
                                            solid)),
                  "")
            << solid;
        // A double breve over an i reaches far left of the i; every pixel of both stays.
        const ft::image both = rendered(*f, "i\xcd\x9d", solid), i = rendered(*f, "i", solid);
        int w = 0, h = 0;
        ASSERT_TRUE(f->size("i\xcd\x9d", w, h, error));
        EXPECT_EQ(both.width, w);
        long long ink_both = 0, ink_i = 0;
        for (std::uint8_t v : both.pixels) ink_both += v;
        for (std::uint8_t v : i.pixels) ink_i += v;
        EXPECT_GT(ink_both, ink_i) << solid;
    }
    ft::image img;
    EXPECT_FALSE(f->render("", false, img, error));
    EXPECT_EQ(error, "Text has zero width");
    EXPECT_FALSE(f->render("\xe2\x80\x8b", true, img, error));  // no pixels, no width
    EXPECT_EQ(ft::font::open("/nonexistent/font.ttf", 20, error), nullptr);
    EXPECT_EQ(error, "Couldn't open /nonexistent/font.ttf");
    EXPECT_EQ(ft::font::open(__FILE__, 20, error), nullptr);  // not a font
    EXPECT_EQ(ft::font::open(fonts[0], -1, error), nullptr);
    EXPECT_EQ(ft::font::open(fonts[0], INT_MAX / 64 + 1, error), nullptr);
    EXPECT_EQ(ft::font::open(fonts[0], 100000, error), nullptr);  // beyond FreeType's sizes
    EXPECT_EQ(f->kerning_size(-1, 5), 0);
    EXPECT_EQ(f->kerning_size(1 << 30, 5), 0);
}

}  // namespace

namespace {

// A glyph whose bitmap is a column wider than its box (U+2669 in Lato and Carlito at
// small sizes: a 1-pixel bitmap in a 0-wide box) is cut to its box, as SDL_ttf cuts it;
// at sizes 0 to 5 its blended bitmap is empty. Sizes 0 to 2 are rendered by genv alone
// (SDL_ttf's own faults there), for the sanitizers.
TEST_F(FreetypeText, BitmapsWiderThanTheirBoxesAreCutAsBySdlTtf)
{
    const SDL_Color fg{17, 230, 64, 0};
    for (const char* file : {"/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
                             "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf"})
        for (int size = 0; size <= 12; ++size) {
            fonts_pair f = open_both(file, size);
            ASSERT_TRUE(f.theirs != nullptr && f.ours != nullptr);
            for (const char* text : {"\xe2\x99\xa9",
                                     "a\xe2\x99\xa9"
                                     "b",
                                     "\xe2\x99\xa9\xe2\x99\xa9"})
                for (bool solid : {false, true}) {
                    const case_name name{file, size, text, true};
                    EXPECT_EQ(size <= 2 ? "" : rendering_difference(f, text, solid, fg), "")
                        << name << (solid ? " solid" : " blended");
                    if (size <= 2) {
                        ft::image img;
                        std::string error;
                        f.ours->render(text, solid, img, error);
                    }
                }
            TTF_CloseFont(f.theirs);
        }
}

// A symbol font (only a Mac Roman and a Windows Symbol map, as Wingdings has) takes the
// Windows Symbol map, as SDL_ttf does: its symbols at U+F020... are drawn, and every
// character's glyph, metrics and pixels are SDL_ttf's. The font is made from DejaVu
// Sans at build time (make_symbol_font.py).
#ifdef GENV_SYMBOL_FONT
TEST_F(FreetypeText, SymbolFontsDrawTheirSymbolsAsSdlTtfDoes)
{
    const SDL_Color fg{240, 20, 130, 0};
    for (int size : {9, 16, 31}) {
        fonts_pair f = open_both(GENV_SYMBOL_FONT, size);
        ASSERT_TRUE(f.theirs != nullptr && f.ours != nullptr);
        for (unsigned c = 0x20; c < 0xf100; c = c == 0xff ? 0xf000 : c + 1)
            EXPECT_EQ(f.ours->glyph_index(c), TTF_GlyphIsProvided(f.theirs, static_cast<Uint16>(c))) << c;
        EXPECT_NE(f.ours->glyph_index(0xf041), 0);  // the symbol at 'A'
        for (const char* text :
             {"\xef\x80\xa1\xef\x80\xa2\xef\x81\x81", "AB ab", "\xef\x80\xa0x\xef\x81\xbe"})
            for (bool solid : {false, true}) {
                const case_name name{GENV_SYMBOL_FONT, size, text, true};
                int tw = -1, th = -1, gw = -2, gh = -2;
                std::string error;
                ASSERT_EQ(TTF_SizeUTF8(f.theirs, text, &tw, &th), 0) << name;
                ASSERT_TRUE(f.ours->size(text, gw, gh, error)) << name << ": " << error;
                EXPECT_EQ(gw, tw) << name;
                EXPECT_EQ(gh, th) << name;
                EXPECT_EQ(rendering_difference(f, text, solid, fg), "")
                    << name << (solid ? " solid" : " blended");
            }
        TTF_CloseFont(f.theirs);
    }
}
#endif

// A font of bitmap strikes takes the strike nearest the asked size (the smaller of
// two as near), and draws its texts legibly, solid and blended (SDL_ttf 2.0.11's are
// blank). Terminus has strikes of 12, 14, 16, 18, 20, 22, 24, 28 and 32 pixels.
TEST_F(FreetypeText, BitmapStrikesAreTheNearestSizeAndLegible)
{
    const char* const terminus = "/usr/share/fonts/opentype/terminus/terminus-normal.otb";
    const struct {
        int asked, strike;
    } cases[] = {{0, 12},  {12, 12}, {13, 12}, {15, 14}, {16, 16},
                 {17, 16}, {26, 24}, {27, 28}, {32, 32}, {100, 32}};
    for (const auto& k : cases) {
        std::string error;
        const auto f = ft::font::open(terminus, k.asked, error);
        ASSERT_NE(f, nullptr) << k.asked << ": " << error;
        EXPECT_EQ(f->line_skip(), k.strike) << "asked " << k.asked;
        for (bool solid : {false, true}) {
            const ft::image img = rendered(*f, "Hi j", solid);
            long long ink = 0;
            for (std::uint8_t v : img.pixels) ink += v != 0;
            EXPECT_GT(ink, k.strike) << "asked " << k.asked << (solid ? " solid" : " blended");
        }
    }
}

}  // namespace
