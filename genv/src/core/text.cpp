// text.cpp - text on a canvas: the built-in 8x17 bitmap font and TrueType fonts.
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

#include <SDL.h>      // SDL_UpperBlit, SDL_FreeSurface, SDL_PixelFormat
#include <algorithm>  // std::max, std::min
#include <array>      // std::array
#include <climits>    // INT_MAX
#include <cstdint>    // std::uint32_t
#include <cstring>    // std::strlen, std::memcmp
#include <string>     // std::to_string
#include <utility>    // std::pair
#include <vector>     // std::vector

#include "errors.hpp"             // last_error_text
#include "platform/platform.hpp"  // input_file
#include "text/truetype.hpp"      // open, size, render, glyph_metrics
#include "codepages.hpp"          // as_utf8
#include "damage.hpp"             // drawn: what of the screen changed
#include "surface.hpp"
#include "utf8.hpp"

namespace genv {

namespace {

#include "charfaces.inc"

using internal::blend;
using internal::blend_over;
using internal::pixel_access;

constexpr int glyph_rows = 17;
constexpr int glyph_cols = 8;
constexpr int ascent = 13;  // rows above the pen row
constexpr int descent = 4;  // rows from the pen row down
constexpr int line_step = 17;

// Rows of a line of built-in text around pen row y must lie on a surface h rows high.
inline bool line_fits(int y, int h) { return y >= ascent && y + descent < h; }

// Valid UTF-8 (as_utf8's: a text that is not UTF-8 was read as Windows-1250) as
// SDL_ttf can take it; a byte that starts no valid sequence would still be U+FFFD
// (SDL_ttf decodes without checking, and a lead byte near the end would make it read
// past the text). What
// SDL_ttf's 16-bit characters cannot carry becomes U+FFFD too: a code point above
// U+FFFF (it would be cut to its low bits, and U+10000 to the end of the text) and
// U+FFFE (read as a byte-order mark, it would byte-swap all the text after it).
std::string valid_utf8(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const internal::utf8_char ch = internal::utf8_at(s, i);
        if (ch.len != 0 && ch.len < 4 && ch.cp != 0xfffe) out.append(s, i, ch.len);
        else out += "\xef\xbf\xbd";
        i += ch.len != 0 ? ch.len : 1;
    }
    return out;
}

// A glyph of a text where SDL_ttf 2.0.11 lays it out: its origin x (advances and
// kerning pairs summed from 0) and the first column of its bitmap, x + left bearing.
struct placed_glyph {
    std::size_t byte;  // where its character starts in the text
    long long x;
    long long left;
};

// SDL_ttf's layout of a valid UTF-8 text (U+FEFF has no glyph: SDL_ttf reads it as a
// byte-order mark); false when a glyph cannot be loaded, as rendering would fail too.
bool lay_out(truetype::font& font, const std::string& utf8, std::vector<placed_glyph>& out)
{
    const bool kerning = truetype::kerning(font);
    long long x = 0;
    int prev_index = 0, prev_advance = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t at = i;
        const internal::utf8_char next = internal::utf8_at(utf8, i);
        const unsigned cp = next.cp;
        i += next.len != 0 ? next.len : 1;  // the text is valid: len is never 0
        if (cp == 0xfeff) continue;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        const Uint16 ch = static_cast<Uint16>(cp);
        if (!truetype::glyph_metrics(font, ch, minx, maxx, miny, maxy, advance)) return false;
        const int index = truetype::glyph_index(font, ch);  // the glyph's index in the face
        if (!out.empty()) {
            x += prev_advance;
            if (kerning && prev_index != 0 && index != 0)
                x += truetype::kerning_size(font, prev_index, index);
        }
        out.push_back({at, x, x + minx});
        prev_index = index;
        prev_advance = advance;
    }
    return true;
}

// The glyphs where the text is cut into pieces that SDL_ttf renders within their
// images; the first piece starts at glyph 0. SDL_ttf 2.0.11 sizes a text's image for
// the leftmost bitmap of all glyphs but starts drawing at the first glyph's, so a
// later glyph reaching further left (a combining mark over a narrow letter, a letter
// with a negative left bearing after a zero-width character) is written before its
// row: into the row above or, on the top row, before the image's memory. A piece
// starts at each such glyph, which SDL_ttf then draws first.
std::vector<std::size_t> piece_starts(const std::vector<placed_glyph>& glyphs)
{
    std::vector<std::size_t> starts{0};
    long long bound = glyphs.empty() ? 0 : std::min(glyphs[0].x, glyphs[0].left);
    for (std::size_t g = 1; g < glyphs.size(); ++g)
        if (glyphs[g].left < bound) {
            starts.push_back(g);
            bound = std::min(glyphs[g].x, glyphs[g].left);
        }
    return starts;
}

// True when the format holds 32-bit pixels with red, green and blue in the default
// 0x00RRGGBB places and the top byte masked as `alpha_mask` says.
bool default_layout(const SDL_PixelFormat& f, Uint32 alpha_mask)
{
    return f.BytesPerPixel == 4 && f.Rmask == 0x00ff0000u && f.Gmask == 0x0000ff00u && f.Bmask == 0x000000ffu
           && f.Amask == alpha_mask;
}

// The image with its top-left corner at (x, y) of the surface, clipped to it.
//
// Antialiased text (a 32-bit image with per-pixel alpha) is mixed here rather than
// blitted by SDL, so that a program draws the same pixels on every SDL 1.2: classic
// SDL 1.2.15 and sdl12-compat (the SDL 1.2 API over SDL 2, what most distributions
// ship now) round the mix differently, by one step per channel at the letters' edges.
// The mix here is classic SDL's. Solid text (an 8-bit image with a colour key) comes
// out the same from both libraries' blits, so it is left to SDL_UpperBlit, and so is
// any image or surface in a layout not handled here: SDL_ttf 2.0 hands back these two
// formats on both libraries, but nothing promises it.
void put_image(SDL_Surface* img, SDL_Surface* surf, int x, int y)
{
    internal::drawn(surf, x, y, x + (img->w - 1), y + (img->h - 1));
    const bool per_pixel_alpha = (img->flags & (SDL_SRCALPHA | SDL_SRCCOLORKEY)) == SDL_SRCALPHA
                                 && img->format->alpha == SDL_ALPHA_OPAQUE;
    if (per_pixel_alpha && default_layout(*img->format, 0xff000000u) && default_layout(*surf->format, 0)) {
        const pixel_access from(img), to(surf);
        if (from.ok() && to.ok()) {
            const int left = std::max(0, -x), top = std::max(0, -y);
            const int right = std::min(from.width(), to.width() - x);
            const int bottom = std::min(from.height(), to.height() - y);
            for (int j = top; j < bottom; ++j) {
                const std::uint32_t* src = from.row(j);
                std::uint32_t* dst = to.row(y + j);
                for (int i = left; i < right; ++i) dst[x + i] = blend_over(dst[x + i], src[i]);
            }
            return;
        }
    }
    SDL_Rect to{static_cast<Sint16>(x), static_cast<Sint16>(y), 0, 0};
    SDL_UpperBlit(img, nullptr, surf, &to);
}

}  // namespace

void canvas::draw_text(const std::string& str)
{
    if (str.empty() || buf == nullptr) return;
    if (font != nullptr) {
        std::string utf8 = valid_utf8(internal::as_utf8(str));
        utf8.resize(std::strlen(utf8.c_str()));  // SDL_ttf reads up to the first NUL
        const SDL_Color fg{static_cast<Uint8>(draw_clr >> 16), static_cast<Uint8>(draw_clr >> 8),
                           static_cast<Uint8>(draw_clr), 0};
        const auto render = [&](const std::string& t) {
            return truetype::render(*font, t.c_str(), fg, antialias);
        };
        std::vector<placed_glyph> glyphs;
        if (!lay_out(*font, utf8, glyphs)) return;
        const std::vector<std::size_t> starts = piece_starts(glyphs);
        // The images, each with the columns between the text's left edge and its own.
        std::vector<std::pair<SDL_Surface*, long long>> pieces;
        int width = 0;
        if (starts.size() == 1) {
            SDL_Surface* img = render(utf8);
            if (img == nullptr) return;
            pieces.emplace_back(img, 0);
            width = img->w;
        } else {
            int height = 0;
            if (!truetype::size(*font, utf8.c_str(), width, height)) return;
            long long leftmost = 0;
            for (const placed_glyph& g : glyphs) leftmost = std::min(leftmost, g.left);
            for (std::size_t p = 0; p < starts.size(); ++p) {
                const placed_glyph& first = glyphs[starts[p]];
                const std::size_t from = p == 0 ? 0 : first.byte;
                const std::size_t to = p + 1 < starts.size() ? glyphs[starts[p + 1]].byte : utf8.size();
                const std::string piece = utf8.substr(from, to - from);
                int piece_width = 0, piece_height = 0;
                bool ok = truetype::size(*font, piece.c_str(), piece_width, piece_height);
                if (ok && piece_width == 0) continue;  // zero-width characters: nothing to draw
                SDL_Surface* img = ok ? render(piece) : nullptr;
                if (img == nullptr) {
                    for (auto& drawn : pieces) SDL_FreeSurface(drawn.first);
                    return;
                }
                pieces.emplace_back(img, std::min(first.x, first.left) - leftmost);
            }
        }
        // The image's top-left corner goes to the pen; past the right edge nothing
        // shows, and the pen still advances (saturating, it can go on for ever).
        for (auto& [img, offset] : pieces) {
            if (pt_x < buf->w && pt_y < buf->h && offset < static_cast<long long>(buf->w) - pt_x)
                put_image(img, buf, pt_x + static_cast<int>(offset), pt_y);
            SDL_FreeSurface(img);
        }
        pt_x = pt_x > INT_MAX - width ? INT_MAX : pt_x + width;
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
        internal::drawn(buf, pt_x, top, pt_x + (glyph_cols - 1), top + (glyph_rows - 1));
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
        int w = 0, h = 0;
        return truetype::size(*font, valid_utf8(internal::as_utf8(str)).c_str(), w, h) ? w : 0;
    }
    std::size_t longest = 0, line = 0;
    for (const char ch : str) {
        line = ch == '\n' ? 0 : line + 1;
        longest = std::max(longest, line);
    }
    return longest > static_cast<std::size_t>(INT_MAX / glyph_cols) ? INT_MAX
                                                                    : static_cast<int>(longest) * glyph_cols;
}

int canvas::cascent() const { return font != nullptr ? truetype::ascent(*font) : ascent; }

int canvas::cdescent() const { return font != nullptr ? -truetype::descent(*font) : descent; }

namespace {

// Where a font file's tables end, from its table directory (of the first font of a
// collection); 0 when the file holds no table directory, all ones when the directory
// itself is cut short. (FreeType reads most tables only when it needs them: a file cut
// inside its glyphs still opens, and draws what it can.)
unsigned long long tables_end(const platform::input_file& in)
{
    const auto be32 = [](const unsigned char* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    };
    unsigned char head[12];
    if (!in.read(0, head, sizeof head)) return 0;
    const auto sfnt = [](const unsigned char* tag) {
        return std::memcmp(tag, "\0\1\0\0", 4) == 0 || std::memcmp(tag, "true", 4) == 0
               || std::memcmp(tag, "OTTO", 4) == 0;
    };
    long long dir = 0;
    if (std::memcmp(head, "ttcf", 4) != 0 && !sfnt(head)) return 0;
    if (std::memcmp(head, "ttcf", 4) == 0) {
        unsigned char first[4];
        if (!in.read(12, first, sizeof first)) return ~0ull;
        dir = be32(first);
        if (!in.read(dir, head, sizeof head)) return ~0ull;
        if (!sfnt(head)) return 0;
    }
    const unsigned tables = (unsigned{head[4]} << 8) | head[5];
    unsigned long long end = 0;
    for (unsigned t = 0; t < tables; ++t) {
        unsigned char entry[16];
        if (!in.read(dir + 12 + 16 * static_cast<long long>(t), entry, sizeof entry)) return ~0ull;
        end = std::max(end, static_cast<unsigned long long>(be32(entry + 8)) + be32(entry + 12));
    }
    return end;
}

// The reason a font file cannot be read, before FreeType tries it; empty when none.
std::string unreadable(const std::string& file)
{
    const platform::input_file in(file);
    using fault = platform::input_file::fault;
    switch (in.why()) {
    case fault::none: break;
    case fault::missing:
        return "there is no such file (a name without a folder is looked for in the "
               "folder the program was started in)";
    case fault::folder: return "it is a folder, not a file";
    case fault::not_regular: return "it is not a file on a disk (a device or a pipe)";
    case fault::denied: return "the file may not be read (permission denied, or another program holds it)";
    case fault::other: return "the file cannot be opened";
    }
    if (in.size() == 0) return "the file is empty";
    return "";
}

// The reason a file that FreeType could not open as a font is none.
std::string no_font(const std::string& file)
{
    const platform::input_file in(file);
    const unsigned long long end = tables_end(in);
    if (end > static_cast<unsigned long long>(in.size()))
        return "the file is cut short (a download that broke off?): it has " + std::to_string(in.size())
               + " bytes, its tables need " + (end == ~0ull ? std::string("more") : std::to_string(end));
    return "it is not a font file (TrueType or OpenType) that can be read";
}

}  // namespace

bool canvas::load_font(const std::string& file, int size, bool aa)
{
    if (size < 0) size = 16;
    groutput::instance();  // the font library starts with the screen
    truetype::close(font);
    font = nullptr;
    std::string& reason = internal::last_error_text();
    const auto fail = [&](const std::string& why) {
        reason = "cannot load the font \"" + file + "\" at size " + std::to_string(size) + ": " + why;
        return false;
    };
    // Sizes go on in 1/64 points: a larger one would overflow an int.
    if (size > INT_MAX / 64)
        return fail("the size is too large (at most " + std::to_string(INT_MAX / 64) + ")");
    // Only a regular file can hold a font; opening a FIFO would wait for a writer for ever.
    const std::string why = unreadable(file);
    if (!why.empty()) return fail(why);
    bool size_refused = false;
    font = truetype::open(file, size, size_refused);
    if (font == nullptr) return fail(size_refused ? "the font cannot be made that large" : no_font(file));
    reason.clear();
    font_name = file;
    font_size = size;
    antialias = aa;
    return true;
}

std::string last_error() { return internal::last_error_text(); }

}  // namespace genv
