// json.cpp - JSON written piece by piece, and read: a recursive-descent parser over
// the whole text.
//
// SPDX-License-Identifier: Zlib
#include "json.hpp"

#include <cmath>    // std::isfinite
#include <cstdio>   // std::snprintf
#include <cstdlib>  // std::strtod

#include "common/text.hpp"  // json_quote
#include "core/utf8.hpp"    // utf8_append

namespace genv::tools {

namespace {

// Reads a whole JSON text into a tree of json values and makes the small pieces JSON is written
// from. json::parse sets one reader on the text and asks it for a single value. The reader's
// methods share the position `at` and move it past what they consume, and value() calls itself for
// members and items. A mistake leaves through fail() as an exception, so no half-built tree
// reaches the caller. The constant here is what operator[] refers to when there is no such member,
// so lookups can be chained without a check between them.
const json null_value;

}  // namespace

struct json::reader {
    const std::string& text;
    std::size_t at = 0;

    [[noreturn]] void fail(const char* what) const
    {
        throw std::runtime_error("bad JSON at byte " + std::to_string(at) + ": " + what);
    }
    void skip_space()
    {
        while (at < text.size()
               && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
    }
    // Moves on only when the whole word is there, so after a false another word can be tried at
    // the same place. What follows the word is not looked at: in "truex" the x is left for the
    // next read to refuse.
    bool take(const char* word)
    {
        const std::string w = word;
        if (text.compare(at, w.size(), w) != 0) return false;
        at += w.size();
        return true;
    }
    // Takes exactly four digits, highest first: 20AC goes 2, 32, 522, 8364.
    unsigned long hex4()
    {
        if (at + 4 > text.size()) fail("short \\u escape");
        unsigned long v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[at++];
            v = v * 16
                + static_cast<unsigned long>(c >= '0' && c <= '9'   ? c - '0'
                                             : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                    : (fail("bad \\u escape"), 0));
        }
        return v;
    }
    std::string string_literal()
    {
        std::string out;
        ++at;  // the opening quote
        for (;;) {
            if (at >= text.size()) fail("unterminated string");
            const char c = text[at++];
            if (c == '"') return out;
            // Without the cast, bytes from 0x80 on would be negative where char is signed, and
            // UTF-8 text would be refused.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= text.size()) fail("unterminated escape");
            const char e = text[at++];
            switch (e) {
            case '"':
            case '\\':
            case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned long cp = hex4();
                // A high half followed by a low one makes one code point: D83D DE00 gives 0x10000
                // + 0xF400 + 0x200 = 0x1F600.
                if (cp >= 0xD800 && cp < 0xDC00 && take("\\u")) {
                    const unsigned long low = hex4();
                    cp = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00)
                                                       : 0xFFFD;
                } else if (cp >= 0xD800 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                genv::internal::utf8_append(out, cp);
                break;
            }
            default: fail("unknown escape");
            }
        }
    }
    json value(int depth)
    {
        // The outermost value has depth 0, and a number in an array is one deeper than the array.
        // The bound keeps a long run of opening brackets from using up the stack.
        if (depth >= 64) fail("nested too deeply");
        skip_space();
        if (at >= text.size()) fail("a value is missing");
        json v;
        const char c = text[at];
        if (c == '{') {
            v.kind_ = object;
            ++at;
            skip_space();
            if (take("}")) return v;
            for (;;) {
                skip_space();
                // Also reached after a comma, so an object that ends in one is refused here.
                if (at >= text.size() || text[at] != '"') fail("a member name is missing");
                std::string name = string_literal();
                skip_space();
                if (!take(":")) fail("':' is missing");
                v.members_[name] = value(depth + 1);
                skip_space();
                if (take("}")) return v;
                if (!take(",")) fail("',' or '}' is missing");
            }
        }
        if (c == '[') {
            v.kind_ = array;
            ++at;
            skip_space();
            if (take("]")) return v;
            for (;;) {
                v.items_.push_back(value(depth + 1));
                skip_space();
                if (take("]")) return v;
                if (!take(",")) fail("',' or ']' is missing");
            }
        }
        if (c == '"') {
            v.kind_ = string;
            v.string_ = string_literal();
            return v;
        }
        if (take("true") || take("false")) {
            v.kind_ = boolean;
            // take() is already past the word, so its end is looked at: "ue" or "se".
            v.bool_ = text[at - 1] == 'e' && text[at - 2] == 'u';  // "true", not "false"
            return v;
        }
        if (take("null")) return v;
        if (c == '-' || (c >= '0' && c <= '9')) {
            std::size_t end = at;
            // Gathers whatever a number could hold and lets strtod judge it: "1-2" is one run,
            // strtod stops at the minus, and the run is refused.
            while (end < text.size() && std::string("+-.eE0123456789").find(text[end]) != std::string::npos)
                ++end;
            const std::string digits = text.substr(at, end - at);
            char* stop = nullptr;
            v.number_ = std::strtod(digits.c_str(), &stop);
            if (stop != digits.c_str() + digits.size()) fail("bad number");
            v.kind_ = number;
            // Moved only now, so that "bad number" names the byte where the number starts.
            at = end;
            return v;
        }
        fail("unexpected character");
    }
};

long json::as_long(long fallback) const
{
    if (kind_ != number || !std::isfinite(number_)) return fallback;
    // Both bounds are tested before the cast, which is undefined for a value that long cannot
    // hold. Within them the fraction is dropped: -2.9 gives -2.
    if (number_ <= -2147483648.0) return -2147483647L - 1;
    if (number_ >= 2147483647.0) return 2147483647L;
    return static_cast<long>(number_);
}

// The result refers into this value or to the shared null, so it must not be used after this value
// is gone.
const json& json::operator[](const std::string& name) const
{
    if (kind_ != object) return null_value;
    const auto it = members_.find(name);
    return it == members_.end() ? null_value : it->second;
}

json json::parse(const std::string& text)
{
    reader r{text};
    json v = r.value(0);
    r.skip_space();
    // Only white space may follow: "1 2" is refused at byte 2.
    if (r.at != text.size()) r.fail("text after the value");
    return v;
}

std::string quote(const std::string& text) { return json_quote(text); }

std::string quote_or_null(const std::string& text) { return text.empty() ? "null" : json_quote(text); }

std::string count_or_null(long long n) { return n < 0 ? "null" : std::to_string(n); }

const char* boolean(bool b) { return b ? "true" : "false"; }

std::string number(double v, int digits)
{
    // JSON has no way to write infinity or NaN.
    if (!std::isfinite(v)) return "null";
    char text[48];
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    return text;
}

}  // namespace genv::tools
