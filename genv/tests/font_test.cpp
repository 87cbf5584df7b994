// font_test.cpp - the design of the built-in font, checked over all 256 codes: which
// codes are blank, the two intensities, the rows letters, marks and descenders use,
// distinct glyphs, the drawn shape of 'A' and the Hungarian accented letters.
//
// Each glyph is read by drawing its byte in white on a black canvas with the pen at
// row 13, so glyph row j is canvas row j: intensity 15 shows as white, 0 as black and
// anything between as grey.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <array>    // std::array
#include <cstdint>  // std::uint32_t
#include <cstdio>   // std::snprintf
#include <string>   // std::string
#include <vector>   // std::vector

#include "graphics.hpp"
#include "probe.hpp"

using genv_test::probe;

namespace {

constexpr int rows = 17;
constexpr int cols = 8;
constexpr std::uint32_t white = 0xffffff;

// One glyph as drawn: the 0x00RRGGBB value of column k, row j of its cell.
struct glyph {
    int code = 0;
    std::array<std::uint32_t, rows * cols> px{};

    std::uint32_t at(int k, int j) const { return px[static_cast<std::size_t>(j * cols + k)]; }
    bool row_blank(int j) const
    {
        for (int k = 0; k < cols; ++k)
            if (at(k, j) != 0) return false;
        return true;
    }
    bool blank() const { return top() == rows; }
    // First painted row; `rows` for a blank glyph.
    int top() const
    {
        int j = 0;
        while (j < rows && row_blank(j)) ++j;
        return j;
    }
    // Last painted row; -1 for a blank glyph.
    int bottom() const
    {
        int j = rows - 1;
        while (j >= 0 && row_blank(j)) --j;
        return j;
    }
    // Whether rows from..to-1 hold the same pixels in both glyphs.
    bool same_rows(const glyph& other, int from, int to) const
    {
        for (int j = from; j < to; ++j)
            for (int k = 0; k < cols; ++k)
                if (at(k, j) != other.at(k, j)) return false;
        return true;
    }
};

glyph draw_glyph(int code)
{
    // Room for the 4 rows the pen row needs below it. Code 10 is a line feed to
    // draw_text and draws nothing, which is what its blank glyph would show.
    genv::canvas c(cols, rows + 4);
    c << genv::move_to(0, 13) << genv::color(255, 255, 255)
      << genv::text(std::string(1, static_cast<char>(code)));
    glyph g;
    g.code = code;
    for (int j = 0; j < rows; ++j)
        for (int k = 0; k < cols; ++k)
            g.px[static_cast<std::size_t>(j * cols + k)] = probe::pixel(c, k, j) & 0xffffff;
    return g;
}

// All 256 glyphs, indexed by code.
const std::vector<glyph>& font()
{
    static const std::vector<glyph> all = [] {
        std::vector<glyph> v;
        for (int code = 0; code < 256; ++code) v.push_back(draw_glyph(code));
        return v;
    }();
    return all;
}

const glyph& glyph_of(char c) { return font()[static_cast<unsigned char>(c)]; }

// "0xE1" and the glyph as rows of '#' (white), '.' (black) and '+' (anything else).
std::string picture(const glyph& g)
{
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned>(g.code));
    std::string s = std::string("glyph ") + name + ":\n";
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < cols; ++k) s += g.at(k, j) == 0 ? '.' : g.at(k, j) == white ? '#' : '+';
        s += '\n';
    }
    return s;
}

TEST(Font, BlankExactlyWhereNoCharacterIsDrawn)
{
    // Control codes, the space, DEL, the C1 range and the no-break space.
    for (const glyph& g : font()) {
        const bool no_character = g.code <= 32 || (g.code >= 127 && g.code <= 160);
        EXPECT_EQ(g.blank(), no_character) << picture(g);
    }
}

TEST(Font, OnlyFullAndZeroIntensity)
{
    for (const glyph& g : font())
        for (std::uint32_t p : g.px)
            if (p != 0 && p != white) {
                ADD_FAILURE() << "a grey pixel " << genv_test::rgb(p) << " in " << picture(g);
                break;
            }
}

TEST(Font, BottomRowIsBlank)
{
    for (const glyph& g : font()) EXPECT_TRUE(g.row_blank(rows - 1)) << picture(g);
}

TEST(Font, GlyphsUseTheirRows)
{
    // First painted row within [top_lo, top_hi], last within [bottom_lo, bottom_hi].
    struct span {
        const char* what;
        const char* codes;
        int top_lo, top_hi, bottom_lo, bottom_hi;
    };
    const span spans[] = {
        {"capitals and digits fill rows 4..12", "ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789\xA3\xA5\xD0", 4, 4, 12,
         12},
        {"the tail of Q dips one row below the baseline", "Q", 4, 4, 13, 13},
        {"descenders reach below the baseline", "gjpqy,", 0, 12, 13, 15},
        {"the underscore lies on row 15", "_", 15, 15, 15, 15},
        // Ś Š Ť Ź Ž Ż Ŕ Á Â Ă Ä Ĺ Ć Č É Ë Ě Í Î Ď Ń Ň Ó Ô Ő Ö Ř Ů Ú Ű Ü Ý
        {"marks over capitals use rows 0..2",
         "\xA6\xA9\xAB\xAC\xAE\xAF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC8\xC9\xCB\xCC\xCD\xCE\xCF"
         "\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA\xDB\xDC\xDD",
         0, 2, 12, 12},
        // Ą Ş Ç Ę Ţ
        {"cedillas and ogoneks hang below capitals", "\xA1\xAA\xC7\xCA\xDE", 4, 4, 13, 15},
    };
    for (const span& s : spans) {
        SCOPED_TRACE(s.what);
        for (const char* c = s.codes; *c != '\0'; ++c) {
            const glyph& g = glyph_of(*c);
            EXPECT_TRUE(g.top() >= s.top_lo && g.top() <= s.top_hi)
                << "top " << g.top() << " of " << picture(g);
            EXPECT_TRUE(g.bottom() >= s.bottom_lo && g.bottom() <= s.bottom_hi)
                << "bottom " << g.bottom() << " of " << picture(g);
        }
    }
}

TEST(Font, CapitalAHasItsDrawnShape)
{
    std::string expected = "glyph 0x41:\n";
    for (const char* row : {"........", "........", "........", "........", "....#...", "...###..",
                            "...#.#..", "...#.#..", "..#...#.", "..#...#.", "..#####.", ".##...##",
                            ".#.....#", "........", "........", "........", "........"})
        expected += std::string(row) + '\n';
    EXPECT_EQ(picture(glyph_of('A')), expected);
}

TEST(Font, NoTwoGlyphsAlikeButTheHyphens)
{
    // The soft hyphen, where it shows, is a hyphen.
    for (int a = 0; a < 256; ++a)
        for (int b = a + 1; b < 256; ++b) {
            const glyph& ga = font()[static_cast<std::size_t>(a)];
            const glyph& gb = font()[static_cast<std::size_t>(b)];
            if (ga.blank() || (a == '-' && b == 0xAD)) continue;
            EXPECT_FALSE(ga.px == gb.px) << "the same picture:\n" << picture(ga) << picture(gb);
        }
}

TEST(Font, HungarianAccentsOnlyAddADistinctMarkAbove)
{
    // Each accented letter is its base letter from `body_top` down and differs from
    // it above; letters of one base differ from each other in their marks.
    struct family {
        char base;
        const char* accented;
        int body_top;  // first row of the letter body: the x-height or the capital height
    };
    const family families[] = {
        {'a', "\xE1", 6},         {'e', "\xE9", 6},         {'i', "\xED", 6},
        {'o', "\xF3\xF6\xF5", 6}, {'u', "\xFA\xFC\xFB", 6},  // ó ö ő, ú ü ű
        {'A', "\xC1", 4},         {'E', "\xC9", 4},         {'I', "\xCD", 4},
        {'O', "\xD3\xD6\xD5", 4}, {'U', "\xDA\xDC\xDB", 4},  // Ó Ö Ő, Ú Ü Ű
    };
    for (const family& f : families) {
        const glyph& base = glyph_of(f.base);
        for (const char* c = f.accented; *c != '\0'; ++c) {
            const glyph& g = glyph_of(*c);
            EXPECT_TRUE(g.same_rows(base, f.body_top, rows)) << "body differs:\n"
                                                             << picture(base) << picture(g);
            EXPECT_FALSE(g.same_rows(base, 0, f.body_top)) << "no mark:\n" << picture(base) << picture(g);
            for (const char* d = c + 1; *d != '\0'; ++d)
                EXPECT_FALSE(g.same_rows(glyph_of(*d), 0, f.body_top)) << "the same mark:\n"
                                                                       << picture(g) << picture(glyph_of(*d));
        }
    }
}

}  // namespace
