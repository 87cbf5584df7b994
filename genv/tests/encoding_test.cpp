// encoding_test.cpp - UTF-8 to the built-in font's bytes and back, and key codes to
// UTF-8: over every character the font draws and every row of the key table; deleting
// the last character of UTF-8 text.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <climits>  // INT_MIN, INT_MAX
#include <set>      // std::set
#include <string>   // std::string

#include "core/codepages.hpp"
#include "graphics.hpp"

using genv::keycode_to_utf8;
using genv::latin2_to_utf8;
using genv::utf8_pop_back;
using genv::utf8_to_latin2;

namespace {

// The bytes of a string as "\xNN" escapes, for readable failures.
std::string hex(const std::string& s)
{
    std::string out;
    const char* digits = "0123456789abcdef";
    for (unsigned char c : s) out += std::string("\\x") + digits[c >> 4] + digits[c & 15];
    return out;
}

// The bytes the built-in font has a glyph for, and the space and no-break space.
std::set<int> font_bytes()
{
    std::set<int> bytes;
    for (int b = 32; b <= 126; ++b) bytes.insert(b);
    for (int b = 160; b <= 255; ++b) bytes.insert(b);
    return bytes;
}

TEST(Encoding, EveryFontByteRoundTripsThroughUtf8)
{
    std::set<std::string> seen;
    for (int b : font_bytes()) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = latin2_to_utf8(byte);
        EXPECT_EQ(utf8.size(), b < 128 ? 1u : 2u) << b;  // every Latin-2 character is below U+0800
        EXPECT_TRUE(seen.insert(utf8).second) << "byte " << b << " shares its character " << hex(utf8);
        EXPECT_EQ(hex(utf8_to_latin2(utf8)), hex(byte)) << b;
    }
    EXPECT_EQ(utf8_to_latin2("\n"), "\n");
}

TEST(Encoding, HungarianAndOtherLettersReachTheirGlyphs)
{
    struct {
        const char* utf8;
        const char* latin2;
    } cases[] = {
        {"árvíztűrő tükörfúrógép", "\xe1rv\xedzt\xfbr\xf5 t\xfck\xf6rf\xfar\xf3g\xe9p"},
        {"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP", "\xc1RV\xcdZT\xdbR\xd5 T\xdcK\xd6RF\xdaR\xd3G\xc9P"},
        {"šśźą Łódź ˙ ×", "\xb9\xb6\xbc\xb1 \xa3\xf3\x64\xbc \xff \xd7"},
        {"\xc2\xa0", "\xa0"},  // no-break space
    };
    for (const auto& k : cases) {
        EXPECT_EQ(hex(utf8_to_latin2(k.utf8)), hex(k.latin2)) << k.utf8;
        EXPECT_EQ(latin2_to_utf8(k.latin2), k.utf8);
    }
}

TEST(Encoding, CharactersTheFontLacksBecomeQuestionMarks)
{
    struct {
        const char* what;
        std::string utf8, want;
    } cases[] = {
        {"euro sign, en dash, emoji, Cyrillic", "\xe2\x82\xac \xe2\x80\x93 \xf0\x9f\x98\x80 \xd0\x96",
         "? ? ? ?"},
        {"Latin-1 letters Latin-2 lacks", "\xc3\xb1\xc2\xa9\xc3\xa5", "???"},
        {"control codes other than the line feed", std::string("a\tb\rc\x01\x7f") + std::string(1, '\0'),
         "a?b?c???"},
        {"the largest values that are fine, none in the font", "\xf4\x8f\xbf\xbf\xef\xbf\xbf", "??"},
    };
    for (const auto& k : cases) EXPECT_EQ(hex(utf8_to_latin2(k.utf8)), hex(k.want)) << k.what;
    EXPECT_EQ(utf8_to_latin2(""), "");
}

TEST(Encoding, TextThatIsNotUtf8IsReadAsWindows1250)
{
    // A source saved in Windows-1250: the whole text is read in that code page, and its
    // characters become the built-in font's bytes, or '?' where Latin-2 has none.
    struct {
        const char* what;
        std::string given, want;
    } cases[] = {
        {"Hungarian letters (the same bytes in both)", "\xc1rv\xedzt\xfbr\xf5 t\xfck\xf6rf\xfar\xf3g\xe9p",
         "\xc1rv\xedzt\xfbr\xf5 t\xfck\xf6rf\xfar\xf3g\xe9p"},
        {"letters at codes the two order differently", "\x8a\x9a\x8e\x9e\xa5\xb9",
         "\xa9\xb9\xae\xbe\xa1\xb1"},
        {"a euro sign, a ż; what would be a continuation byte alone",
         "a\x80\xbf"
         "b",
         "a?\xbf"
         "b"},
        {"an Ă at the end, what would be a lead byte", "ab\xc3", "ab\xc3"},
        {"what would be an overlong form: Ŕ Ż", "\xc0\xaf", "\xc0\xaf"},
        {"đ ź, a byte Windows-1250 leaves undefined, Ă ˇ", "\xf0\x9f\x98\xc3\xa1", "\xf0\xbc?\xc3\xb7"},
    };
    for (const auto& k : cases) EXPECT_EQ(hex(utf8_to_latin2(k.given)), hex(k.want)) << k.what;
}

TEST(Encoding, PopBackRemovesTheWholeLastCharacter)
{
    // Valid text loses its last character, 1 to 4 bytes, and the built-in font shows
    // one character less; broken text loses its last broken sequence or stray byte.
    struct {
        const char* what;
        std::string utf8, left;
    } cases[] = {
        {"one byte", "ab", "a"},
        {"two bytes", "a\xc5\x91", "a"},
        {"three bytes", "\xc5\x91\xe2\x82\xac", "\xc5\x91"},
        {"four bytes (U+1F600)", "\xe2\x82\xac\xf0\x9f\x98\x80", "\xe2\x82\xac"},
        {"the only character", "\xf0\x9f\x98\x80", ""},
        {"a line feed", "a\n", "a"},
        {"a lead byte at the end", "ab\xc5", "ab"},
        {"a four-byte sequence cut short", "a\xf0\x9f\x98", "a"},
        {"stray continuation bytes: one at a time", "a\x80\xbf", "a\x80"},
        {"a stray byte after a whole character", "\xf0\x9f\x98\x80\x80", "\xf0\x9f\x98\x80"},
        {"four stray bytes", "\x80\x80\x80\x80", "\x80\x80\x80"},
        {"an overlong form, as one", "a\xc0\xaf", "a"},
        {"a surrogate, as one", "a\xed\xa0\x80", "a"},
        {"a byte that starts nothing", "a\xff", "a"},
    };
    for (const auto& k : cases) {
        std::string s = k.utf8;
        utf8_pop_back(s);
        EXPECT_EQ(hex(s), hex(k.left)) << k.what;
        // The built-in font shows one character less, the others unchanged (the first
        // six are valid UTF-8; a text that is not is read whole as Windows-1250).
        const std::string shown = utf8_to_latin2(k.utf8);
        if (&k - cases < 6) {
            EXPECT_EQ(hex(utf8_to_latin2(s)), hex(shown.substr(0, shown.size() - 1))) << k.what;
        }
    }
    std::string empty;
    utf8_pop_back(empty);
    EXPECT_EQ(empty, "");
    // Backspace over typed Hungarian text, to the start and beyond.
    std::string typed = "\xc5\x90r\xc3\xbc";  // Őrü
    for (const char* left : {"\xc5\x90r", "\xc5\x90", "", ""}) {
        utf8_pop_back(typed);
        EXPECT_EQ(hex(typed), hex(left));
    }
}

TEST(Encoding, EveryWindows1250KeyTypesItsCharacter)
{
    // Every character the key table moves arrives as its Windows-1250 byte and types
    // that character; the built-in font shows it, or '?' for the typographic signs
    // (dashes, quotes, the euro sign...) that ISO-8859-2 lacks.
    for (const genv::internal::key_row& row : genv::internal::charcode_tbl) {
        std::string want;
        const std::string utf8 = keycode_to_utf8(row.value);
        EXPECT_EQ(utf8_to_latin2(utf8).size(), 1u) << row.value;
        const std::string glyph = utf8_to_latin2(utf8);
        EXPECT_EQ(glyph == "?", row.key >= 0x2000) << "key " << row.value << " types " << hex(utf8);
        if (glyph != "?") {
            EXPECT_EQ(latin2_to_utf8(glyph), utf8) << row.value;
        }
        // The character is the table's code point: compare with it written as UTF-8.
        const unsigned cp = static_cast<unsigned>(row.key);
        const std::string expected = cp < 0x800 ? std::string{static_cast<char>(0xc0 | (cp >> 6)),
                                                              static_cast<char>(0x80 | (cp & 0x3f))}
                                                : std::string{static_cast<char>(0xe0 | (cp >> 12)),
                                                              static_cast<char>(0x80 | ((cp >> 6) & 0x3f)),
                                                              static_cast<char>(0x80 | (cp & 0x3f))};
        EXPECT_EQ(hex(utf8), hex(expected)) << "key " << row.value;
    }
    EXPECT_EQ(keycode_to_utf8(0xf5), "ő");  // as a Hungarian layout sends them
    EXPECT_EQ(keycode_to_utf8(0xfb), "ű");
    EXPECT_EQ(keycode_to_utf8(0xd5), "Ő");
    EXPECT_EQ(keycode_to_utf8(0x96), "–");
    EXPECT_EQ(keycode_to_utf8(0x80), "€");
}

TEST(Encoding, OtherKeyCodesPassThroughOrTypeNothing)
{
    std::set<int> moved;
    for (const genv::internal::key_row& row : genv::internal::charcode_tbl) moved.insert(row.value);
    // Bytes from 0xA0 that Windows-1250 shares with Latin-1 type that character; the
    // font shows it at the same byte or lacks it.
    for (int k = 0xa0; k <= 0xff; ++k) {
        if (moved.count(k) != 0) continue;
        const std::string utf8 = keycode_to_utf8(k);
        EXPECT_EQ(hex(utf8),
                  hex(std::string{static_cast<char>(0xc0 | (k >> 6)), static_cast<char>(0x80 | (k & 0x3f))}))
            << k;
        const std::string glyph = utf8_to_latin2(utf8);
        EXPECT_TRUE(glyph == std::string(1, static_cast<char>(k)) || glyph == "?")
            << k << " gives " << hex(glyph);
    }
    EXPECT_EQ(utf8_to_latin2(keycode_to_utf8(0xe9)), "\xe9");  // é
    EXPECT_EQ(utf8_to_latin2(keycode_to_utf8(0xa9)), "?");     // ©
    for (int k = 32; k <= 126; ++k) EXPECT_EQ(keycode_to_utf8(k), std::string(1, static_cast<char>(k)));

    // Undefined Windows-1250 bytes, control keys, releases, 0 and every special key.
    for (int k : {0x81, 0x83, 0x88, 0x90, 0x98, 0, 1, 8, 9, 13, 27, 31, 127, -65, -0xf5, -0x10000, INT_MIN})
        EXPECT_EQ(keycode_to_utf8(k), "") << k;
    for (int k = genv::key_up; k <= genv::key_scrl; ++k) EXPECT_EQ(keycode_to_utf8(k), "") << k;
    for (int k = genv::key_f0; k <= genv::key_f15; ++k) EXPECT_EQ(keycode_to_utf8(k), "") << k;

    // Characters Windows-1250 has no byte for arrive as themselves.
    EXPECT_EQ(keycode_to_utf8(0x416), "Ж");
    EXPECT_EQ(keycode_to_utf8(0x3b1), "α");
    EXPECT_EQ(keycode_to_utf8(0x20ac), "€");
    EXPECT_EQ(utf8_to_latin2(keycode_to_utf8(0x416)), "?");
    for (int k : {0xd800, 0xdfff, 0x110000, INT_MAX}) EXPECT_EQ(keycode_to_utf8(k), "") << k;
}

}  // namespace
