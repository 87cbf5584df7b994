// ttf_bearing_test.cpp - TrueType text whose glyphs reach left of where SDL_ttf starts
// drawing: letters with negative left bearings, zero-width characters before them,
// combining marks over narrow letters, in upright, oblique and italic faces, solid
// and blended. SDL_ttf 2.0.11 draws such a glyph before its image's row (before the
// image's memory on the top row), and genv's own text is laid out as it; this program
// also runs under valgrind's memcheck.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>      // SDL_FreeSurface
#include <algorithm>  // std::min
#include <random>     // std::mt19937
#include <string>     // std::string
#include <vector>     // std::vector

#include "graphics.hpp"
#include "text/truetype.hpp"  // the text service the canvas draws with
#include "probe.hpp"

using genv::canvas;
using genv_test::painted;
using genv_test::probe;
using genv_test::pt;

namespace {

const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
const char* const faces[] = {"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSerif-Italic.ttf"};
constexpr int size = 20;
constexpr std::uint32_t blue = 0x0000ff;
constexpr pt pen{10, 5};

// Characters whose glyphs reach left: j, f, ƒ, Ĵ, ĵ (negative left bearings), the
// combining grapheme joiner and zero-width space (no advance), combining marks that
// reach far left (acute, dialytika tonos, double breve), a byte-order mark (no glyph).
const char* const risky[] = {
    "j",        "f",        "i",        "l",           "A",        "V",        "T",
    "o",        " ",        "\xc6\x92", "\xc4\xb4",    "\xc4\xb5", "\xcd\x8f", "\xe2\x80\x8b",
    "\xcc\x81", "\xcd\x84", "\xcd\x9d", "\xef\xbb\xbf"};

std::string utf8(Uint16 ch)
{
    std::string s;
    if (ch < 0x80) s += static_cast<char>(ch);
    else if (ch < 0x800) s += {static_cast<char>(0xc0 | ch >> 6), static_cast<char>(0x80 | (ch & 0x3f))};
    else
        s += {static_cast<char>(0xe0 | ch >> 12), static_cast<char>(0x80 | ((ch >> 6) & 0x3f)),
              static_cast<char>(0x80 | (ch & 0x3f))};
    return s;
}

std::vector<Uint16> chars(const std::string& s)
{
    std::vector<Uint16> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned c = static_cast<unsigned char>(s[i++]);
        const int more = c < 0x80 ? 0 : c >= 0xe0 ? 2 : 1;
        unsigned cp = more == 0 ? c : c & (more == 2 ? 0x0f : 0x1f);
        for (int k = 0; k < more; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3f);
        if (cp != 0xfeff) out.push_back(static_cast<Uint16>(cp));
    }
    return out;
}

// A canvas of 400 x 60 blue pixels with the face loaded and the pen at `pen`.
canvas with_face(const char* face, bool blended)
{
    canvas c(400, 60);
    genv_test::fill(c, blue);
    EXPECT_TRUE(c.load_font(dejavu + face, size, blended)) << face;
    c.set_color(255, 255, 0);
    probe::set_pen(c, pen.x, pen.y);
    return c;
}

// The text drawn glyph by glyph, each on its own where the font's metrics put it:
// origins advance by each glyph's advance and the kerning of each pair, and the
// text's image starts at its leftmost bitmap column (or its origin, if further left).
canvas glyph_by_glyph(const char* face, const std::string& text)
{
    canvas c = with_face(face, false);
    genv::truetype::font* font = genv::truetype::open(dejavu + face, size);
    EXPECT_NE(font, nullptr);
    struct placed {
        Uint16 ch;
        long long left;
    };
    std::vector<placed> glyphs;
    long long x = 0, leftmost = 0;
    int prev = 0, advance = 0;
    for (Uint16 ch : chars(text)) {
        int minx, maxx, miny, maxy, adv;
        EXPECT_EQ(genv::truetype::glyph_metrics(*font, ch, minx, maxx, miny, maxy, adv), true);
        const int index = genv::truetype::glyph_index(*font, ch);
        if (!glyphs.empty())
            x += advance + (prev && index ? genv::truetype::kerning_size(*font, prev, index) : 0);
        glyphs.push_back({ch, x + std::min(0, minx)});
        leftmost = std::min({leftmost, x + minx});
        prev = index, advance = adv;
    }
    genv::truetype::close(font);
    for (const placed& g : glyphs) {
        probe::set_pen(c, pen.x + static_cast<int>(g.left - leftmost), pen.y);
        c.draw_text(utf8(g.ch));
    }
    return c;
}

TEST(Bearing, TextsAdvanceThePenByTheirWidthAndStayInTheirBox)
{
    const char* const texts[] = {"jjj",
                                 "fjord",
                                 "\xc6\x92jj",
                                 "\xc4\xb5\xc4\xb4j",
                                 "fff",
                                 "Tj",
                                 "\xcd\x8f\xc4\xb4",
                                 "i\xcd\x9d",
                                 "l\xcd\x84",
                                 "\xe2\x80\x8bj",
                                 "A\xcc\x81\xcc\x81",
                                 "\xef\xbb\xbfj",
                                 "j\xef\xbb\xbfj",
                                 "i\xcd\x9dj\xcd\x8fj\xcd\x84"};
    for (const char* face : faces)
        for (bool blended : {false, true})
            for (const char* t : texts) {
                canvas c = with_face(face, blended);
                const int w = c.twidth(t), h = c.cascent() + c.cdescent() + 1;
                c.draw_text(t);
                EXPECT_EQ((pt{c.x(), c.y()}), (pt{pen.x + w, pen.y})) << face << " " << t;
                const auto changed = painted(c, blue);
                EXPECT_FALSE(changed.empty()) << face << " " << t;
                for (pt p : changed)
                    ASSERT_TRUE(p.x >= pen.x && p.x < pen.x + w && p.y >= pen.y && p.y < pen.y + h)
                        << face << " " << t << " (blended " << blended << ") painted " << p;
            }
}

TEST(Bearing, ZeroWidthCharacterBeforeALetterChangesNothing)
{
    // The combining grapheme joiner has no advance and no pixels, so the letter after
    // it is drawn first in effect; Ĵ reaches the top row, j does not.
    struct {
        const char* with;
        const char* without;
    } cases[] = {
        {"\xcd\x8f\xc4\xb4", "\xc4\xb4"},
        {"\xcd\x8fj", "j"},
        {"\xcd\x8f\xcd\x8fjj", "jj"},
        {"\xef\xbb\xbf\xcd\x8fj", "j"},
    };
    for (const char* face : faces)
        for (bool blended : {false, true})
            for (const auto& k : cases) {
                canvas a = with_face(face, blended), b = with_face(face, blended);
                EXPECT_EQ(a.twidth(k.with), b.twidth(k.without));
                a.draw_text(k.with);
                b.draw_text(k.without);
                EXPECT_EQ(genv_test::first_difference(a, b), "")
                    << face << " blended " << blended << " " << k.without;
                EXPECT_EQ(a.x(), b.x());
            }
}

TEST(Bearing, GlyphsLandWhereTheFontPutsThem)
{
    // Solid text is exactly its glyphs' pixels, so the text drawn at once and drawn
    // glyph by glyph paint the same pixels, whatever reaches left of what.
    std::mt19937 rng(2749);
    std::vector<std::string> texts = {"i\xcd\x9d", "l\xcd\x84", "i\xcd\x84j", "\xe2\x80\x8bj",
                                      "jjj",       "fjord",     "AV"};
    for (int i = 0; i < 60; ++i) {
        std::string t;
        for (unsigned n = 1 + rng() % 6; n > 0; --n) t += risky[rng() % (sizeof risky / sizeof risky[0])];
        texts.push_back(t);
    }
    for (const char* face : faces)
        for (const std::string& t : texts) {
            canvas c = with_face(face, false);
            c.draw_text(t);
            EXPECT_EQ(painted(c, blue), painted(glyph_by_glyph(face, t), blue)) << face << " " << t;
        }
}

TEST(Bearing, TextsDrawnRightBySdlTtfAreDrawnAsItDrawsThem)
{
    // Where no glyph reaches left of the first, the canvas shows the text service's own image.
    const char* const texts[] = {"jjj", "fjord", "\xc6\x92jj", "AV To", "ij", "j\xcc\x81"};
    for (const char* face : faces)
        for (bool blended : {false, true})
            for (const char* t : texts) {
                canvas c = with_face(face, blended), want = with_face(face, blended);
                c.draw_text(t);
                genv::truetype::font* font = genv::truetype::open(dejavu + face, size);
                ASSERT_NE(font, nullptr);
                const SDL_Color yellow{255, 255, 0, 0};
                SDL_Surface* img = genv::truetype::render(*font, t, yellow, blended);
                ASSERT_NE(img, nullptr);
                genv_test::overlay(want, img, pen.x, pen.y);
                SDL_FreeSurface(img);
                genv::truetype::close(font);
                EXPECT_EQ(genv_test::first_difference(c, want), "")
                    << face << " blended " << blended << " " << t;
            }
}

}  // namespace
