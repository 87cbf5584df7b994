// text_test.cpp - text: placement and pen of the built-in font, blending, measuring,
// TrueType fonts and what they are handed.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <sys/stat.h>  // mkdir
#include <unistd.h>    // getpid, unlink, rmdir
#include <climits>     // INT_MAX
#include <cstdio>      // std::fopen
#include <fstream>     // std::ofstream
#include <random>      // std::mt19937
#include <string>      // std::string

#include "graphics.hpp"
#include "probe.hpp"
#include "core/surface.hpp"

// 1 when genv is built with its text on SDL_ttf (GENV_TEXT=sdl_ttf).
#ifndef GENV_TEXT_ON_SDL_TTF
#define GENV_TEXT_ON_SDL_TTF 0
#endif

using namespace genv;
using genv_test::painted;
using genv_test::probe;
using genv_test::pt;
using genv_test::rgb;

namespace {

// The TrueType tests need this font installed at this path. Two of them also read it as a plain
// file, to make a truncated font and a copy that can be deleted.
const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Background for the TrueType tests. Red or yellow text on it differs in the red channel, so
// untouched, painted and mixed pixels can be told apart.
constexpr std::uint32_t blue = 0x0000ff;

// The process id keeps two runs at the same time from sharing files. Nothing is created here: the
// calling test makes the file or directory and removes it again.
std::string temp_path(const std::string& name)
{
    return "/tmp/genv_text_test_" + std::to_string(getpid()) + "_" + name;
}

// The bounding box of the painted pixels, as {left, top} and {right, bottom}.
std::pair<pt, pt> extent(const canvas& c, std::uint32_t background = 0)
{
    // The bounds start inverted so that the first painted pixel sets all four. With nothing
    // painted they stay that way, lo at INT_MAX and hi at INT_MIN.
    pt lo{INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN};
    for (pt p : painted(c, background)) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo, hi};
}

// The pen row lies inside the glyph cell: 13 rows are above it. With the pen at row 14 the cell
// starts at row 14 - 13 = 1, so glyph row 4 lands on row 5 and glyph row 12 on row 13. The pen
// ends one cell, 8 columns, to the right: 2 + 8 = 10.
TEST(BuiltinText, LetterSitsAboveThePenRow)
{
    canvas c(40, 40);
    c << move_to(2, 14) << text("A");
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{10, 14}));
    const auto [lo, hi] = extent(c);
    EXPECT_GE(lo.x, 2);
    EXPECT_LE(hi.x, 9);
    EXPECT_EQ(lo.y, 5);   // the apex, glyph row 4
    EXPECT_EQ(hi.y, 13);  // the baseline, glyph row 12, just above the pen row
    EXPECT_EQ(rgb(probe::pixel(c, 6, 5)), rgb(0xffffff));
    EXPECT_EQ(rgb(probe::pixel(c, 3, 13)), rgb(0xffffff));
    EXPECT_EQ(rgb(probe::pixel(c, 9, 13)), rgb(0xffffff));
    EXPECT_EQ(rgb(probe::pixel(c, 6, 13)), rgb(0));
}

TEST(BuiltinText, StartRowMustLeaveRoomAboveAndBelow)
{
    struct {
        int row;
        bool drawn;
    } cases[] = {{12, false}, {13, true}, {35, true}, {36, false}, {0, false}};
    for (const auto& k : cases) {
        canvas c(40, 40);
        probe::set_pen(c, 2, k.row);
        c.draw_text("A");
        EXPECT_EQ(!painted(c).empty(), k.drawn) << "pen row " << k.row;
        EXPECT_EQ(c.x(), k.drawn ? 10 : 2) << "pen row " << k.row;
    }
}

TEST(BuiltinText, LineFeedStartsTheNextLineBelow)
{
    canvas c(40, 40), a_only(40, 40);
    c << move_to(2, 14) << text("A\nB");
    a_only << move_to(2, 14) << text("A");
    // The line feed goes back to the column where the text began and down 17 rows: 14 + 17 = 31. B
    // then advances the pen from 2 to 10.
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{10, 31}));
    canvas b_only(40, 40);
    b_only << move_to(2, 31) << text("B");
    for (pt p : painted(b_only)) EXPECT_EQ(rgb(probe::pixel(c, p.x, p.y)), rgb(0xffffff)) << p;
    // The counts add up only if the two letters share no pixel and nothing else was painted.
    EXPECT_EQ(painted(c).size(), painted(a_only).size() + painted(b_only).size());
    const auto [lo, hi] = extent(b_only);
    // The cell of a line at pen row 31 covers rows 31 - 13 = 18 to 31 + 3 = 34, directly below the
    // first line's rows 1 to 17.
    EXPECT_GE(lo.y, 18);
    EXPECT_LE(hi.y, 34);
}

TEST(BuiltinText, LineFeedIntoALineThatDoesNotFitEndsTheText)
{
    canvas c(40, 34);  // a second line at row 31 would need row 35
    c << move_to(2, 14) << text("A\nB");
    // The pen stays behind the A on the first line: a line feed that cannot be followed moves
    // neither row nor column.
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{10, 14}));
}

TEST(BuiltinText, TextStopsAtTheRightEdge)
{
    canvas c(20, 40), ab(20, 40);
    c << move_to(2, 14) << text("ABC\nD");
    ab << move_to(2, 14) << text("AB");
    // A takes columns 2 to 9, B 10 to 17, and C would take 18 to 25 on a canvas that ends at 19.
    // The pen stops on that last column, and the text ends there, so the line feed and D after it
    // have no effect.
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{19, 14}));
    const auto [lo, hi] = extent(c);
    EXPECT_LE(hi.y, 17);  // nothing of the second line
    // Columns 18 and 19 hold the first two columns of C.
    canvas wide(40, 40);
    // The same text with room to spare shows that C is cut at the edge column by column, neither
    // left out nor squeezed.
    wide << move_to(2, 14) << text("ABC");
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(rgb(probe::pixel(c, x, y)), rgb(probe::pixel(wide, x, y))) << pt{x, y};
}

TEST(BuiltinText, EmptyAndBlankTexts)
{
    canvas c(60, 30);
    probe::set_pen(c, 2, 14);
    c.draw_text("");
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{2, 14}));
    c.draw_text("   ");
    // Blanks advance the pen like letters, 2 + 3 * 8 = 26, but paint nothing.
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{26, 14}));
    EXPECT_TRUE(painted(c).empty());
}

TEST(BuiltinText, EveryByteAdvancesEightColumns)
{
    for (int b = 0; b < 256; ++b) {
        // A line feed is the one byte that does not advance: it ends the line.
        if (b == '\n') continue;
        canvas c(30, 20);
        probe::set_pen(c, 1, 13);
        // Building the string from a count lets byte 0 be tested too, since it does not end a
        // std::string. Two cells from column 1 end at 1 + 2 * 8 = 17, well inside the 30 columns,
        // so the right edge plays no part.
        c.draw_text(std::string(2, static_cast<char>(b)));
        EXPECT_EQ((pt{c.x(), c.y()}), (pt{17, 13})) << "byte " << b;
    }
}

TEST(BuiltinText, GlyphCellIsBlendedNotPainted)
{
    // Under blank glyph pixels the canvas keeps its colour, top byte included.
    canvas c(40, 40);
    // The top byte 0x11 is no part of the colour. It must survive even under letter pixels, where
    // the lower three bytes become 171, 205, 239, that is 0xabcdef.
    genv_test::fill(c, 0x11223344);
    c << color(171, 205, 239) << move_to(2, 14) << text("A");
    EXPECT_EQ(probe::pixel(c, 6, 5), 0x11abcdefu);   // a letter pixel
    EXPECT_EQ(probe::pixel(c, 2, 1), 0x11223344u);   // the cell's top-left, blank
    EXPECT_EQ(probe::pixel(c, 9, 17), 0x11223344u);  // the cell's bottom-right, blank
}

TEST(Blend, IntensitiesMixOldAndColour)
{
    struct {
        std::uint32_t a, want;
    } cases[] = {{0, 0x11223344}, {15, 0x11abcdef}, {5, 0x114f667d}, {1, 0x112b3d4f}};
    for (const auto& k : cases)
        EXPECT_EQ(rgb(genv::internal::blend(0x11223344, 0xabcdef, k.a)), rgb(k.want)) << "intensity " << k.a;
    EXPECT_EQ(genv::internal::blend(0x11223344, 0xabcdef, 5) >> 24, 0x11u);
}

TEST(BuiltinText, MeasuresInCells)
{
    struct {
        const char* s;
        int want;
    } cases[] = {
        {"abc\nde", 24}, {"", 0}, {"\n", 0}, {"ab\ncdef\n", 32}, {"x", 8}, {"\n\nxyz", 24},
    };
    canvas c;  // measuring needs no surface
    for (const auto& k : cases) EXPECT_EQ(c.twidth(k.s), k.want) << k.s;
    EXPECT_EQ(c.cascent(), 13);
    EXPECT_EQ(c.cdescent(), 4);
}

TEST(BuiltinText, NoSurfaceNoText)
{
    // Measuring works on a canvas without a surface, but drawing does nothing at all there: even
    // the pen stays put.
    canvas c;
    probe::set_pen(c, 2, 14);
    c.draw_text("A");
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{2, 14}));
}

TEST(TrueType, LoadsWithDefaultSizeForNegative)
{
    canvas c(200, 60);
    // A negative size selects the default of 16. Antialiasing is on unless the third argument
    // turns it off, as the second load does.
    ASSERT_TRUE(c.load_font(dejavu, -3));
    EXPECT_TRUE(probe::has_font(c));
    EXPECT_EQ(probe::font_size(c), 16);
    EXPECT_EQ(probe::font_name(c), dejavu);
    EXPECT_TRUE(probe::antialias(c));
    EXPECT_GT(c.cascent(), 10);
    EXPECT_GT(c.cdescent(), 0);
    EXPECT_GT(c.twidth("Hello"), c.twidth("Hell"));
    ASSERT_TRUE(c.load_font(dejavu, 24, false));
    EXPECT_FALSE(probe::antialias(c));
    EXPECT_EQ(probe::font_size(c), 24);
}

TEST(TrueType, TextHangsBelowThePenAndAdvancesIt)
{
    canvas c(200, 60);
    genv_test::fill(c, blue);
    ASSERT_TRUE(c.load_font(dejavu, 20));
    const int w = c.twidth("Hello");
    c << move_to(10, 5) << color(255, 255, 0) << text("Hello");
    // Unlike the built-in font, a TrueType text has the pen at its top-left: the letters lie from
    // row 5 downwards. The pen moves right by exactly the measured width and keeps its row.
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{10 + w, 5}));
    const auto [lo, hi] = extent(c, blue);
    EXPECT_GE(lo.x, 10);
    EXPECT_GE(lo.y, 5);
    EXPECT_LE(hi.x, 10 + w);
}

TEST(TrueType, PenGoesPastTheRightEdgeAndBuiltinTextThenDrawsNothing)
{
    canvas c(30, 40);
    ASSERT_TRUE(c.load_font(dejavu, 16));
    c << move_to(5, 2) << text("Hello world") << text("again");
    // TrueType text does not stop the pen at the last column as the built-in font does, so the
    // next drawing calls may start from a pen outside the canvas.
    EXPECT_GT(c.x(), 30);
    const auto before = probe::pixels(c);
    c.load_font("/nonexistent.ttf", 10);  // back to the built-in font, pen still outside
    // Row 20 leaves the built-in font enough room above and below, so only the column can keep the
    // text from being drawn. The line must paint nothing either, although it ends inside, at
    // column 0.
    probe::set_pen(c, c.x(), 20);
    c << text("AB") << dot << box(-3, 1) << line_to(0, 20);
    EXPECT_EQ(probe::pixels(c), before);
}

TEST(TrueType, SolidTextPaintsOnlyTheLetters)
{
    canvas c(120, 40);
    genv_test::fill(c, blue);
    ASSERT_TRUE(c.load_font(dejavu, 18, false));
    c << move_to(3, 3) << color(255, 0, 0) << text("Wg");
    const auto changed = painted(c, blue);
    // Without antialiasing there are no in-between colours: a pixel is either untouched or exactly
    // the text colour. The count makes sure that the loop has pixels to check.
    EXPECT_GT(changed.size(), 20u);
    for (pt p : changed) ASSERT_EQ(rgb(probe::pixel(c, p.x, p.y)), rgb(255, 0, 0)) << p;
}

TEST(TrueType, BlendedTextMixesWithTheBackground)
{
    canvas c(120, 40);
    genv_test::fill(c, blue);
    ASSERT_TRUE(c.load_font(dejavu, 18, true));
    c << move_to(3, 3) << color(255, 0, 0) << text("Wg");
    bool mixed = false;
    for (pt p : painted(c, blue)) {
        const rgb v(probe::pixel(c, p.x, p.y));
        // The background is (0, 0, 255) and a fully covered pixel (255, 0, 0). Partial red with
        // some blue left can only come from mixing the two, as at the edge of a letter.
        if (v.r() > 0 && v.r() < 255 && v.b() > 0) mixed = true;
    }
    EXPECT_TRUE(mixed);
}

TEST(TrueType, EmptyTextDrawsNothingAndKeepsThePen)
{
    canvas c(50, 30);
    ASSERT_TRUE(c.load_font(dejavu, 12));
    probe::set_pen(c, 4, 4);
    c.draw_text("");
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{4, 4}));
    EXPECT_TRUE(painted(c).empty());
}

TEST(TrueType, TextsThatAreNotUtf8AreReadAsWindows1250)
{
    // A text that is not valid UTF-8 (a source saved in Windows-1250) is read as
    // Windows-1250, whole: each byte one character, the five bytes Windows-1250 leaves
    // undefined as U+FFFD. Valid UTF-8 is drawn as it is, but for what SDL_ttf cannot hold.
    // clang-format off
    struct { const char* given; const char* same_as; } cases[] = {
        {"t\xF6meg \xF5\xFB", "t\xC3\xB6meg \xC5\x91\xC5\xB1"},  // tömeg őű
        {"ab\xF0", "ab\xC4\x91"},                                   // abđ
        {"\xE0\x80", "\xC5\x95\xE2\x82\xAC"},                      // ŕ€, not an overlong lead
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},          // í, NBSP, €: not a surrogate
        {"\xC3", "\xC4\x82"},                                       // Ă
        {"\x81x\x98", "\xEF\xBF\xBDx\xEF\xBF\xBD"},                  // undefined in Windows-1250
        {"t\xC3\xB6meg \xC5\x91", "t\xC3\xB6meg \xC5\x91"},  // valid: tömeg ő
        // What SDL_ttf's 16-bit characters cannot hold reads as U+FFFD too.
        {"a\xf0\x90\x80\x80" "b", "a\xef\xbf\xbd" "b"},  // U+10000 would end the text
        {"a\xf0\x9f\x98\x80" "b", "a\xef\xbf\xbd" "b"},  // U+1F600 would be U+F600
        {"a\xef\xbf\xbe" "bc", "a\xef\xbf\xbd" "bc"},    // U+FFFE would byte-swap "bc"
        {"\xef\xbb\xbf" "ab\xef\xbb\xbf", "ab"},          // U+FEFF draws nothing
    };
    // clang-format on
    for (const auto& k : cases) {
        canvas a(160, 40), b(160, 40);
        ASSERT_TRUE(a.load_font(dejavu, 16));
        ASSERT_TRUE(b.load_font(dejavu, 16));
        EXPECT_EQ(a.twidth(k.given), b.twidth(k.same_as)) << k.same_as;
        a << move_to(1, 1) << text(k.given);
        b << move_to(1, 1) << text(k.same_as);
        EXPECT_EQ(genv_test::first_difference(a, b), "") << k.same_as;
        EXPECT_EQ(a.x(), b.x());
    }
}

TEST(TrueType, EveryByteIsSafeInBothFonts)
{
    canvas c(400, 60);
    ASSERT_TRUE(c.load_font(dejavu, 14));
    // Each byte is drawn alone, drawn at the end of a text, where a lead byte such as 0xC3 has
    // nothing after it, and measured three in a row. The test passes by getting through them all;
    // no pixels are compared.
    for (int b = 1; b < 256; ++b) {
        probe::set_pen(c, 0, 20);
        c.draw_text(std::string(1, char(b)));
        c.draw_text(std::string("x") + char(b));
        c.twidth(std::string(3, char(b)));
    }
    SUCCEED();
}

TEST(TrueType, FailedLoadFallsBackToTheBuiltinFont)
{
    const std::string dir = temp_path("dir"), empty = temp_path("empty.ttf"), noise = temp_path("noise.ttf"),
                      truncated = temp_path("truncated.ttf");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::ofstream{empty};
    {
        std::ofstream out(noise, std::ios::binary);
        std::mt19937 rng(2749);
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(rng()));
    }
    {
        std::ifstream in(dejavu, std::ios::binary);
        std::string head(2000, '\0');
        in.read(&head[0], 2000);
        std::ofstream(truncated, std::ios::binary) << head;
    }
    const std::string cut = temp_path("cut.ttf");  // cut inside its table directory
    {
        std::ifstream in(dejavu, std::ios::binary);
        std::string head(100, '\0');
        in.read(&head[0], 100);
        std::ofstream(cut, std::ios::binary) << head;
    }
    // The file, the size, and what last_error() says after the load's name and size.
    struct {
        std::string file;
        int size;
        std::string why;
    } cases[] = {
        {"/nonexistent/font.ttf", 12,
         "there is no such file (a name without a folder is looked for in the "
         "folder the program was started in)"},
        {dir, 12, "it is a folder, not a file"},
        {empty, 12, "the file is empty"},
        {noise, 12, "it is not a font file (TrueType or OpenType) that can be read"},
        {truncated, 12,
         "the file is cut short (a download that broke off?): it has 2000 bytes, its tables "
         "need 759720"},
        {cut, 12,
         "the file is cut short (a download that broke off?): it has 100 bytes, its tables need more"},
        {dejavu, INT_MAX, "the size is too large (at most 33554431)"},
        {dejavu, 100000, "the font cannot be made that large"},
    };
    for (const auto& k : cases) {
        const std::string& bad = k.file;
        canvas c(100, 40);
        ASSERT_TRUE(c.load_font(dejavu, 20, false));
        EXPECT_EQ(last_error(), "");
        EXPECT_FALSE(c.load_font(bad, k.size, true)) << bad;
        EXPECT_EQ(last_error(),
                  "cannot load the font \"" + bad + "\" at size " + std::to_string(k.size) + ": " + k.why);
        EXPECT_FALSE(probe::has_font(c)) << bad;
        EXPECT_EQ(probe::font_name(c), dejavu);  // the former name, size and antialias stay
        EXPECT_EQ(probe::font_size(c), 20);
        EXPECT_FALSE(probe::antialias(c));
        EXPECT_EQ(c.cascent(), 13);
        c << move_to(2, 14) << text("A");
        EXPECT_EQ(c.x(), 10);
    }
    rmdir(dir.c_str());
    unlink(empty.c_str());
    unlink(noise.c_str());
    unlink(truncated.c_str());
    unlink(cut.c_str());
}

// A letter reaching below the font's descent is drawn to its lowest row, as SDL_ttf
// 2.0.11 draws it (rows and counts measured from SDL_ttf's images).
TEST(TrueType, DescendersAreDrawnToTheirLowestRow)
{
    const std::string freefont = "/usr/share/fonts/truetype/freefont/";
    const struct {
        std::string file;
        int size;
        const char* text;
        int first_row, last_row, in_last_row;
    } cases[] = {
        {freefont + "FreeSans.ttf", 72, "j", 10, 78, 7},
        {freefont + "FreeSans.ttf", 14, "j", 6, 20, 1},
        {"/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf", 33, "gjpqy", 12, 42, 26},
    };
    for (const auto& k : cases) {
        // The canvas is taller than the deepest text, whose last row is 78, so a missing row means
        // the glyph image was cut, not that it ran off the canvas. For size 14 the image of "j" is
        // 16 rows high, and from pen row 5 it ends at 5 + 16 - 1 = 20.
        canvas c(121, 99);
        genv_test::fill(c, blue);
        ASSERT_TRUE(c.load_font(k.file, k.size)) << k.file;
        c << move_to(5, 5) << color(255, 0, 0) << text(k.text);
        const auto [lo, hi] = extent(c, blue);
        EXPECT_EQ(lo.y, k.first_row) << k.file << " " << k.size;
        EXPECT_EQ(hi.y, k.last_row) << k.file << " " << k.size;
        int lit = 0;
        // Adds 1 for each painted pixel in the expected last row. The count shows that the row
        // holds the whole bottom of the letters and not a stray pixel.
        for (pt p : painted(c, blue)) lit += p.y == k.last_row;
        EXPECT_EQ(lit, k.in_last_row) << k.file << " " << k.size;
    }
}

// A font of bitmap strikes is legible at the strike nearest the asked size, and its
// copy gets the same strike.
TEST(TrueType, BitmapStrikesAreDrawn)
{
    if (GENV_TEXT_ON_SDL_TTF) GTEST_SKIP() << "genv built on SDL_ttf, which draws such fonts blank";
    canvas c(97, 41);
    genv_test::fill(c, blue);
    // No strike has the 17 pixels asked for, so the nearest one is taken and the metrics are the
    // strike's, not those of the requested size.
    ASSERT_TRUE(c.load_font("/usr/share/fonts/opentype/terminus/terminus-normal.otb", 17));
    EXPECT_EQ(c.cascent() + c.cdescent(), 16);  // the 16-pixel strike
    c << move_to(2, 3) << color(255, 255, 0) << text("Hi j");
    const auto [lo, hi] = extent(c, blue);
    EXPECT_GT(painted(c, blue).size(), 40u);
    EXPECT_GE(lo.y, 3);
    EXPECT_LE(hi.y, 3 + 16);
    canvas copy(c);
    EXPECT_EQ(copy.twidth("Hi j"), c.twidth("Hi j"));
    EXPECT_EQ(copy.cascent(), c.cascent());
}

TEST(TrueType, CopyOpensTheFontAgain)
{
    // A private copy of the font, so that the test can delete the file a canvas was loaded from.
    const std::string file = temp_path("copy.ttf");
    {
        std::ifstream in(dejavu, std::ios::binary);
        std::ofstream(file, std::ios::binary) << in.rdbuf();
    }
    canvas c(100, 40);
    ASSERT_TRUE(c.load_font(file, 15, false));
    // Copying a canvas loads the font again from the stored file name, with the same size and
    // antialiasing, so the file must still be there at that moment.
    canvas copy(c);
    EXPECT_TRUE(probe::has_font(copy));
    EXPECT_EQ(probe::font_name(copy), file);
    EXPECT_EQ(probe::font_size(copy), 15);
    EXPECT_FALSE(probe::antialias(copy));
    EXPECT_EQ(copy.twidth("Hello"), c.twidth("Hello"));
    unlink(file.c_str());
    canvas orphan(c);  // the file is gone: the copy writes in the built-in font
    EXPECT_FALSE(probe::has_font(orphan));
    // A copy that cannot open the font has an empty name, whereas a failed load_font keeps the
    // former one.
    EXPECT_EQ(probe::font_name(orphan), "");
    EXPECT_EQ(orphan.cascent(), 13);
}

}  // namespace
