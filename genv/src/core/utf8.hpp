// utf8.hpp - reading UTF-8 one character at a time (library-internal): the one decoder
// behind TrueType text's checks and the conversion to the built-in font's bytes.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_UTF8_HPP
#define GENV_UTF8_HPP

#include <cstddef>  // std::size_t
#include <string>   // std::string

namespace genv::internal {

// The character at s[i] (i < s.size()).
struct utf8_char {
    unsigned cp;         // its code point, when valid
    std::size_t len;     // its bytes when valid: shortest form, no surrogate, at most
                         // U+10FFFF; 0 when not
    std::size_t broken;  // when not valid, the bytes of the broken sequence: the lead
                         // and the continuation bytes after it, at most as many as the
                         // lead announces (a stray byte is 1)
};

inline utf8_char utf8_at(const std::string& s, std::size_t i)
{
    const unsigned c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {c, 1, 0};
    // The lead byte gives the length and the smallest code point that needs it.
    const std::size_t len = c >= 0xc0 && c <= 0xdf   ? 2
                            : c >= 0xe0 && c <= 0xef ? 3
                            : c >= 0xf0 && c <= 0xf7 ? 4
                                                     : 0;
    if (len == 0) return {0, 0, 1};  // a continuation byte without a lead, or 0xF8 to 0xFF
    std::size_t k = 1;
    while (k < len && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80) ++k;
    if (k < len) return {0, 0, k};  // cut short
    unsigned cp = c & (0x7f >> len);
    for (k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    const unsigned least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return {0, 0, len};
    return {cp, len, 0};
}

// Appends code point `cp`'s UTF-8 bytes to `out` (the caller passes a valid one).
inline void utf8_append(std::string& out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

}  // namespace genv::internal

#endif
