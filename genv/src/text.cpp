// text.cpp - text on a canvas: the built-in 8x17 bitmap font and TrueType fonts.
#include "graphics.hpp"

#include <SDL.h>       // SDL_UpperBlit, SDL_FreeSurface
#include <SDL_ttf.h>   // TTF_OpenFont, TTF_RenderUTF8_Blended, TTF_SizeUTF8
#include <algorithm>   // std::max
#include <array>       // std::array
#include <climits>     // INT_MAX
#include <cstdint>     // std::uint32_t

#include "surface.hpp"

namespace genv {

namespace {

#include "charfaces.inc"

using internal::blend;
using internal::pixel_access;

constexpr int glyph_rows = 17;
constexpr int glyph_cols = 8;
constexpr int ascent = 13;   // rows above the pen row
constexpr int descent = 4;   // rows from the pen row down
constexpr int line_step = 17;

// Rows of a line of built-in text around pen row y must lie on a surface h rows high.
inline bool line_fits(int y, int h) { return y >= ascent && y + descent < h; }

// The text with every byte that does not start a valid UTF-8 sequence replaced by
// U+FFFD. SDL_ttf decodes without checking, so a lead byte near the end (any
// Windows-1250 accented letter, for one) would make it read past the text.
std::string valid_utf8(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3
                        : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        if (ok && len > 1) {
            // The second byte's range excludes overlong forms, surrogates and code
            // points above U+10FFFF.
            unsigned lo = 0x80, hi = 0xbf;
            if (c == 0xe0) lo = 0xa0;
            if (c == 0xed) hi = 0x9f;
            if (c == 0xf0) lo = 0x90;
            if (c == 0xf4) hi = 0x8f;
            const unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            ok = c1 >= lo && c1 <= hi;
            for (std::size_t k = 2; ok && k < len; ++k)
                ok = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += "\xef\xbf\xbd";
            ++i;
        }
    }
    return out;
}

}  // namespace

void canvas::draw_text(const std::string& str)
{
    if (str.empty() || buf == nullptr) return;
    if (font != nullptr) {
        const std::string utf8 = valid_utf8(str);
        const SDL_Color fg{static_cast<Uint8>(draw_clr >> 16), static_cast<Uint8>(draw_clr >> 8),
                           static_cast<Uint8>(draw_clr), 0};
        SDL_Surface* img = antialias ? TTF_RenderUTF8_Blended(font, utf8.c_str(), fg)
                                     : TTF_RenderUTF8_Solid(font, utf8.c_str(), fg);
        if (img == nullptr) return;
        // The image's top-left corner goes to the pen; past the right edge nothing
        // shows, and the pen still advances (saturating, it can go on for ever).
        if (pt_x < buf->w && pt_y < buf->h) {
            SDL_Rect to{static_cast<Sint16>(pt_x), static_cast<Sint16>(pt_y), 0, 0};
            SDL_UpperBlit(img, nullptr, buf, &to);
        }
        pt_x = pt_x > INT_MAX - img->w ? INT_MAX : pt_x + img->w;
        SDL_FreeSurface(img);
        return;
    }

    pixel_access px(buf);
    if (!px.inside(pt_x, pt_y) || !line_fits(pt_y, px.height())) return;
    const int x0 = pt_x;
    const int last_col = px.width() - 1;
    for (const char ch : str) {
        const unsigned char code = static_cast<unsigned char>(ch);
        if (code == '\n') {
            if (!line_fits(pt_y + line_step, px.height())) return;
            pt_x = x0;
            pt_y += line_step;
            continue;
        }
        const std::uint32_t* glyph = &charfaces[glyph_rows * code];
        const int top = pt_y - ascent;
        for (int k = 0; k < glyph_cols; ++k) {
            for (int j = 0; j < glyph_rows; ++j) {
                std::uint32_t& p = px.at(pt_x, top + j);
                p = blend(p, draw_clr, (glyph[j] >> (4 * k)) & 0xf);
            }
            if (pt_x >= last_col) return;  // the text ends at the right edge
            ++pt_x;
        }
    }
}

int canvas::twidth(const std::string& str) const
{
    if (font != nullptr) {
        int w = 0;
        if (TTF_SizeUTF8(font, valid_utf8(str).c_str(), &w, nullptr) < 0) return 0;
        return w;
    }
    std::size_t longest = 0, line = 0;
    for (const char ch : str) {
        line = ch == '\n' ? 0 : line + 1;
        longest = std::max(longest, line);
    }
    return longest > static_cast<std::size_t>(INT_MAX / glyph_cols) ? INT_MAX
                                                                    : static_cast<int>(longest) * glyph_cols;
}

int canvas::cascent() const { return font != nullptr ? TTF_FontAscent(font) : ascent; }

int canvas::cdescent() const { return font != nullptr ? -TTF_FontDescent(font) : descent; }

bool canvas::load_font(const std::string& file, int size, bool aa)
{
    if (size < 0) size = 16;
    groutput::instance();  // the font library starts with the screen
    if (font != nullptr) {
        TTF_CloseFont(font);
        font = nullptr;
    }
    font = TTF_OpenFont(file.c_str(), size);
    if (font == nullptr) return false;
    font_name = file;
    font_size = size;
    antialias = aa;
    return true;
}

}  // namespace genv
