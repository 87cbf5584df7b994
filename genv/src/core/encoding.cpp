// encoding.cpp - text across encodings: UTF-8, the built-in font's ISO-8859-2 and the
// Windows-1250 key codes.
//
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

#include "codepages.hpp"
#include "utf8.hpp"

namespace genv {

namespace {

using internal::charcode_tbl;
using internal::latin2_tbl;

constexpr char missing = '?';

// The built-in font's byte for a code point: the printable ASCII characters, the line
// feed and the ISO-8859-2 letters and signs; '?' for every other character.
char latin2_byte(unsigned cp)
{
    if (cp == '\n' || (cp >= 0x20 && cp <= 0x7e)) return static_cast<char>(cp);
    for (unsigned i = 0; i < sizeof latin2_tbl / sizeof latin2_tbl[0]; ++i)
        if (latin2_tbl[i] == cp) return static_cast<char>(0xa0 + i);
    return missing;
}

bool special_key(int code)
{
    return (code >= key_up && code <= key_scrl) || (code >= key_f0 && code <= key_f15);
}

// True when every character of the text is valid UTF-8.
bool valid_utf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const internal::utf8_char ch = internal::utf8_at(s, i);
        if (ch.len == 0) return false;
        i += ch.len;
    }
    return true;
}

}  // namespace

unsigned internal::windows1250_code_point(unsigned char byte)
{
    for (const internal::key_row& row : charcode_tbl)
        if (row.value == byte) return static_cast<unsigned>(row.key);
    return byte < 0x80 || byte >= 0xa0 ? byte : 0xfffd;  // the others keep their Latin-1 value
}

std::string internal::as_utf8(const std::string& text)
{
    if (valid_utf8(text)) return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        internal::utf8_append(out, windows1250_code_point(static_cast<unsigned char>(ch)));
    }
    return out;
}

std::string utf8_to_latin2(const std::string& given)
{
    const std::string utf8 = internal::as_utf8(given);
    std::string out;
    out.reserve(utf8.size());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const internal::utf8_char ch = internal::utf8_at(utf8, i);
        out += ch.len != 0 ? latin2_byte(ch.cp) : missing;
        i += ch.len != 0 ? ch.len : ch.broken;
    }
    return out;
}

void utf8_pop_back(std::string& utf8)
{
    if (utf8.empty()) return;
    // Every byte that is no continuation byte (10xxxxxx) starts a character or a
    // broken sequence, and those are at most 4 bytes long; continuation bytes after
    // them are strays, one each.
    const std::size_t n = utf8.size();
    std::size_t start = n - 1;
    while (start > 0 && n - start < 4 && (static_cast<unsigned char>(utf8[start]) & 0xc0) == 0x80) --start;
    const internal::utf8_char ch = internal::utf8_at(utf8, start);
    const std::size_t len = ch.len != 0 ? ch.len : ch.broken;
    utf8.erase(start + len == n ? start : n - 1);
}

std::string latin2_to_utf8(const std::string& latin2)
{
    std::string out;
    out.reserve(latin2.size() * 2);
    for (const char ch : latin2) {
        const unsigned b = static_cast<unsigned char>(ch);
        internal::utf8_append(out, b < 0xa0 ? b : latin2_tbl[b - 0xa0]);
    }
    return out;
}

std::string keycode_to_utf8(int keycode)
{
    std::string out;
    if (keycode < 0x20 || keycode == 0x7f || special_key(keycode) || keycode > 0x10ffff
        || (keycode >= 0xd800 && keycode <= 0xdfff))
        return out;
    // A code from 0x80 to 0xFF is a Windows-1250 byte; the bytes it leaves undefined
    // type nothing.
    const unsigned cp = keycode <= 0xff
                            ? internal::windows1250_code_point(static_cast<unsigned char>(keycode))
                            : static_cast<unsigned>(keycode);
    if (cp == 0xfffd && keycode <= 0xff) return out;
    internal::utf8_append(out, cp);
    return out;
}

}  // namespace genv
