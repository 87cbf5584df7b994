// text.hpp - text that every reader of genv-run's and genv-grade's files and messages
// takes: the one sanitiser of strings that come from anywhere (a program's output, a
// compiler's messages, names, paths, a script), and the one JSON string writer on it.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_TEXT_HPP
#define GENV_TOOLS_TEXT_HPP

#include <cstddef>  // std::size_t
#include <string>   // std::string

#include "core/utf8.hpp"  // genv::internal::utf8_at, utf8_append

namespace genv::tools {

// True for a code point that XML 1.0 allows and that is no control character: tab,
// line feed and carriage return, U+0020 to U+007E, U+00A0 to U+D7FF, U+E000 to U+FFFD
// and U+10000 to U+10FFFF (DEL and the C1 controls U+0080 to U+009F, which XML allows
// but terminals obey, are left out, as are U+FFFE and U+FFFF).
inline bool allowed_character(unsigned cp)
{
    if (cp == '\t' || cp == '\n' || cp == '\r') return true;
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) return false;
    if (cp >= 0xd800 && cp < 0xe000) return false;
    return cp != 0xfffe && cp != 0xffff && cp <= 0x10ffff;
}

// `text` as valid UTF-8 of allowed characters only: each broken sequence (a stray byte,
// a sequence cut short, an overlong form, a surrogate, a code point past U+10FFFF) and
// each character allowed_character refuses becomes one U+FFFD.
inline std::string clean_text(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const genv::internal::utf8_char c = genv::internal::utf8_at(text, i);
        if (c.len == 0 || !allowed_character(c.cp)) {
            out += "\xEF\xBF\xBD";
            i += c.len == 0 ? c.broken : c.len;
            continue;
        }
        out.append(text, i, c.len);
        i += c.len;
    }
    return out;
}

// `text` cleaned (clean_text) as a JSON string literal, quotes included: a quote, a
// backslash, tab, line feed and carriage return escaped, the rest as UTF-8.
inline std::string json_quote(const std::string& text)
{
    std::string out = "\"";
    for (const char c : clean_text(text)) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// `text` for one line of a terminal: as clean_text, but a control character, line
// ends and tabs included, is written as an escape (\n, \t, \r, \xHH; DEL \x7f; a C1
// control \u0080 to \u009f), so that a name can neither move the cursor nor start a
// line of its own. A backslash stays one (Windows' paths have them).
inline std::string terminal_text(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const genv::internal::utf8_char c = genv::internal::utf8_at(text, i);
        if (c.len == 0 || (c.cp >= 0xd800 && c.cp < 0xe000) || c.cp == 0xfffe || c.cp == 0xffff) {
            out += "\xEF\xBF\xBD";
            i += c.len == 0 ? c.broken : c.len;
            continue;
        }
        i += c.len;
        if (c.cp == '\n' || c.cp == '\t' || c.cp == '\r') {
            out += c.cp == '\n' ? "\\n" : c.cp == '\t' ? "\\t" : "\\r";
        } else if (c.cp < 0x20 || c.cp == 0x7f) {
            out += "\\x";
            out += digits[c.cp >> 4];
            out += digits[c.cp & 15];
        } else if (c.cp >= 0x80 && c.cp < 0xa0) {
            out += "\\u00";
            out += digits[c.cp >> 4];
            out += digits[c.cp & 15];
        } else {
            genv::internal::utf8_append(out, c.cp);
        }
    }
    return out;
}

}  // namespace genv::tools

#endif
