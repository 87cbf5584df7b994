// freetype_text.cpp - TrueType text on FreeType directly, with SDL_ttf 2.0.11's layout:
// whole-pixel glyph boxes from the hinted outlines, kerning from the face's table,
// glyphs placed at their bearings on one baseline, images one font height high or as
// deep as the lowest glyph reaches. Glyphs are cached within a budget, least recently
// used out first; the font file is read through a FreeType stream.
//
// SPDX-License-Identifier: Zlib
#include "freetype_text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H  // FT_Init_FreeType, FT_Open_Face, FT_Load_Glyph, FT_Render_Glyph

#include <algorithm>      // std::min, std::max
#include <array>          // the glyph cache's table
#include <climits>        // INT_MAX
#include <cstdlib>        // std::labs
#include <cstring>        // std::memcpy
#include <list>           // the glyph cache's order of use
#include <unordered_map>  // the glyph cache

#include "core/utf8.hpp"
#include "platform/platform.hpp"  // input_file

namespace genv::freetype {

namespace {

// 26.6 fixed point to whole pixels, down and up.
inline long floor_px(FT_Pos v) { return static_cast<long>((v & -64) / 64); }
inline long ceil_px(FT_Pos v) { return static_cast<long>(((v + 63) & -64) / 64); }

// A glyph as loaded once: its index, metrics and both renderings (row by row, one byte
// a pixel: 0/1 for solid, coverage for blended).
struct glyph {
    unsigned ch = 0;
    std::size_t bytes = 0;  // what it costs the cache
    int index = 0;
    glyph_metrics m;
    bool rendered[2] = {false, false};  // [solid]
    int width[2] = {0, 0}, rows[2] = {0, 0};
    std::vector<std::uint8_t> bits[2];
};

// The code points of a text: invalid bytes are U+FFFD, byte-order marks are left out.
std::vector<unsigned> code_points(const std::string& s)
{
    std::vector<unsigned> out;
    for (std::size_t i = 0; i < s.size();) {
        const internal::utf8_char ch = internal::utf8_at(s, i);
        if (ch.len == 0) {
            out.push_back(0xfffd);
            i += ch.broken;
            continue;
        }
        i += ch.len;
        if (ch.cp != 0xfeff) out.push_back(ch.cp);
    }
    return out;
}

// Where each glyph of a text goes: its bitmap's first column relative to the text's
// origin, and the text's extent.
struct layout {
    std::vector<glyph*> glyphs;
    std::vector<long long> left;  // bitmap column of each glyph, from the origin
    long long minx = 0, maxx = 0;
    int miny = 0;  // the lowest row any glyph reaches (0 for none)
};

// What a cached glyph costs beyond its images: the glyph, its list node and its entry
// in the index (an estimate of the containers' own bookkeeping).
constexpr std::size_t glyph_overhead = sizeof(glyph) + 64;

// FreeType's stream over a file opened through the platform.
unsigned long read_stream(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count)
{
    const auto* in = static_cast<const platform::input_file*>(stream->descriptor.pointer);
    if (count == 0) return offset <= stream->size ? 0 : 1;  // a seek: 0 when it is possible
    return in->read(static_cast<long long>(offset), buffer, count) ? count : 0;
}

void close_stream(FT_Stream) {}

// The strike of a face of bitmap strikes whose size is nearest `size` pixels, the
// smaller one of two as near.
int nearest_strike(FT_Face face, int size)
{
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        const long ppem = face->available_sizes[i].y_ppem, best_ppem = face->available_sizes[best].y_ppem;
        const long d = std::labs(ppem - static_cast<long>(size) * 64);
        const long best_d = std::labs(best_ppem - static_cast<long>(size) * 64);
        if (d < best_d || (d == best_d && ppem < best_ppem)) best = i;
    }
    return best;
}

}  // namespace

struct font::impl {
    std::unique_ptr<platform::input_file> file;
    FT_StreamRec stream{};
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The cached glyphs, most recently used first, and where each character's is: the
    // first 256 characters' in a table, the others' in a hash map.
    mutable std::list<glyph> used;
    mutable std::array<std::list<glyph>::iterator, 256> latin{};
    mutable std::array<bool, 256> latin_cached{};
    mutable std::unordered_map<unsigned, std::list<glyph>::iterator> cache;
    mutable std::size_t bytes = 0;
    // Kerning pairs looked up lately, each in the place its glyph indices hash to.
    struct kern_pair {
        bool set;
        std::uint32_t prev, next;
        int pixels;
    };
    mutable std::array<kern_pair, 1024> kerns{};

    ~impl()
    {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }

    // Drops the least recently used glyphs until the cache is within its budget; only
    // between calls, while no layout points at a glyph.
    void trim() const
    {
        while (bytes > glyph_cache_budget && !used.empty()) {
            const unsigned ch = used.back().ch;
            bytes -= used.back().bytes;
            if (ch < latin.size()) latin_cached[ch] = false;
            else cache.erase(ch);
            used.pop_back();
        }
    }

    // The kerning of two glyphs in whole pixels, remembered for the pairs met last.
    int kern(int prev_index, int index) const
    {
        if (prev_index < 0 || index < 0 || prev_index >= face->num_glyphs || index >= face->num_glyphs)
            return 0;
        const auto a = static_cast<std::uint32_t>(prev_index), b = static_cast<std::uint32_t>(index);
        kern_pair& known = kerns[((a * 2654435761u) ^ b) % kerns.size()];
        if (known.set && known.prev == a && known.next == b) return known.pixels;
        FT_Vector delta{0, 0};
        const int pixels = FT_Get_Kerning(face, a, b, FT_KERNING_DEFAULT, &delta) != 0
                               ? 0
                               : static_cast<int>(floor_px(delta.x));
        known = {true, a, b, pixels};
        return pixels;
    }

    // The text laid out (kerned when `kerning` is on and the face has a kerning table);
    // false with the reason in `error` when a glyph cannot be loaded.
    bool lay_out(bool kerning, const std::string& utf8, layout& out, std::string& error) const
    {
        const bool kern_pairs = kerning && FT_HAS_KERNING(face);
        long long x = 0;
        int prev = 0;
        for (unsigned ch : code_points(utf8)) {
            glyph* g = get(ch, error);
            if (g == nullptr) return false;
            if (kern_pairs && prev != 0 && g->index != 0) x += kern(prev, g->index);
            const long long left = x + g->m.minx;
            out.minx = std::min(out.minx, left);
            out.miny = std::min(out.miny, g->m.miny);
            out.maxx = std::max(out.maxx, x + std::max(g->m.advance, g->m.maxx));
            out.glyphs.push_back(g);
            out.left.push_back(left);
            x += g->m.advance;
            prev = g->index;
        }
        return true;
    }

    // The glyph of a character with its metrics; null with the reason in `error` when
    // FreeType cannot load it.
    glyph* get(unsigned ch, std::string& error) const
    {
        if (ch < latin.size() ? latin_cached[ch] : cache.count(ch) != 0) {
            const auto at = ch < latin.size() ? latin[ch] : cache.find(ch)->second;
            if (at != used.begin()) used.splice(used.begin(), used, at);
            return &*at;
        }
        glyph g;
        g.ch = ch;
        g.bytes = glyph_overhead;
        g.index = static_cast<int>(FT_Get_Char_Index(face, ch));
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(g.index), FT_LOAD_DEFAULT) != 0) {
            error = "Couldn't load glyph";
            return nullptr;
        }
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        g.m.minx = static_cast<int>(floor_px(m.horiBearingX));
        g.m.maxx = static_cast<int>(ceil_px(m.horiBearingX + m.width));
        g.m.maxy = static_cast<int>(floor_px(m.horiBearingY));
        g.m.miny = g.m.maxy - static_cast<int>(ceil_px(m.height));
        g.m.advance = static_cast<int>(ceil_px(m.horiAdvance));
        used.push_front(std::move(g));
        if (ch < latin.size()) {
            latin[ch] = used.begin();
            latin_cached[ch] = true;
        } else {
            cache.emplace(ch, used.begin());
        }
        bytes += used.front().bytes;
        return &used.front();
    }

    // The laid-out text's image, solid or blended, on a face of that ascent and
    // height; false with the reason in `error` when it has no width, is too large, or
    // a glyph cannot be rendered.
    bool draw(const layout& l, bool solid, int ascent, int face_height, image& out, std::string& error) const;

    // Renders the glyph solid (1) or blended (0) unless it is already; false with the
    // reason in `error` when FreeType fails.
    bool rasterise(glyph& g, int solid, std::string& error) const
    {
        if (g.rendered[solid]) return true;
        if (FT_Load_Glyph(face, static_cast<FT_UInt>(g.index), FT_LOAD_DEFAULT) != 0
            || FT_Render_Glyph(face->glyph, solid != 0 ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) {
            error = "Couldn't render glyph";
            return false;
        }
        const FT_Bitmap& b = face->glyph->bitmap;
        const int w = static_cast<int>(b.width), h = static_cast<int>(b.rows);
        std::vector<std::uint8_t>& bits = g.bits[solid];
        bits.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        for (int y = 0; y < h; ++y) {
            const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
            for (int x = 0; x < w; ++x) {
                std::uint8_t v = 0;
                if (b.pixel_mode == FT_PIXEL_MODE_MONO) v = (row[x >> 3] >> (7 - (x & 7))) & 1;
                else if (b.pixel_mode == FT_PIXEL_MODE_GRAY) v = row[x];
                if (solid != 0 && b.pixel_mode == FT_PIXEL_MODE_GRAY) v = v != 0;
                else if (solid == 0 && b.pixel_mode == FT_PIXEL_MODE_MONO) v = v != 0 ? 255 : 0;
                bits[static_cast<std::size_t>(y) * w + x] = v;
            }
        }
        g.width[solid] = w;
        g.rows[solid] = h;
        g.rendered[solid] = true;
        g.bytes += bits.capacity();
        bytes += bits.capacity();
        return true;
    }
};

font::font(std::unique_ptr<impl> p) : impl_(std::move(p)) {}

font::~font() = default;

std::unique_ptr<font> font::open(const std::string& file, int size, std::string& error)
{
    if (size < 0 || size > INT_MAX / 64) {
        error = size_refused;
        return nullptr;
    }
    auto p = std::make_unique<impl>();
    if (FT_Init_FreeType(&p->library) != 0) {
        p->library = nullptr;
        error = "Couldn't init FreeType engine";
        return nullptr;
    }
    p->file = std::make_unique<platform::input_file>(file);
    FT_Open_Args args{};
    if (p->file->size() >= 0) {
        p->stream.size = static_cast<unsigned long>(p->file->size());
        p->stream.descriptor.pointer = p->file.get();
        p->stream.read = read_stream;
        p->stream.close = close_stream;
        args.flags = FT_OPEN_STREAM;
        args.stream = &p->stream;
    }
    if (p->file->size() < 0 || FT_Open_Face(p->library, &args, 0, &p->face) != 0) {
        p->face = nullptr;
        error = "Couldn't open " + file;
        return nullptr;
    }
    FT_Face face = p->face;
    // SDL_ttf's character map: the first of Windows Unicode, Windows Symbol, ISO Unicode or
    // any Apple Unicode map, in the face's order. FreeType's own choice is a Unicode map
    // only, and a symbol font (only Mac Roman and Windows Symbol maps: Wingdings,
    // Webdings, Marlett) would have none, and draw its missing glyph for every character.
    for (int i = 0; i < face->num_charmaps; ++i) {
        const FT_CharMap map = face->charmaps[i];
        if ((map->platform_id == 3 && (map->encoding_id == 1 || map->encoding_id == 0))
            || (map->platform_id == 2 && map->encoding_id == 1) || map->platform_id == 0) {
            FT_Set_Charmap(face, map);
            break;
        }
    }
    std::unique_ptr<font> f(new font(std::move(p)));
    if (FT_IS_SCALABLE(face)) {
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size) * 64, 0, 0) != 0) {
            error = size_refused;
            return nullptr;
        }
        const FT_Fixed scale = face->size->metrics.y_scale;
        f->ascent_ = static_cast<int>(ceil_px(FT_MulFix(face->ascender, scale)));
        f->descent_ = static_cast<int>(ceil_px(FT_MulFix(face->descender, scale)));
        f->line_skip_ = static_cast<int>(ceil_px(FT_MulFix(face->height, scale)));
    } else {
        // A face of bitmap strikes: the strike's own metrics. (SDL_ttf 2.0.11 reads some
        // of them in the wrong unit there: a line skip of 1, glyph boxes 1 row high,
        // and its images are blank.)
        if (face->num_fixed_sizes <= 0 || FT_Select_Size(face, nearest_strike(face, size)) != 0) {
            error = size_refused;
            return nullptr;
        }
        f->ascent_ = static_cast<int>(ceil_px(face->size->metrics.ascender));
        f->descent_ = static_cast<int>(ceil_px(face->size->metrics.descender));
        f->line_skip_ = static_cast<int>(ceil_px(face->size->metrics.height));
    }
    return f;
}

int font::kerning_size(int prev_index, int index) const { return impl_->kern(prev_index, index); }

int font::glyph_index(unsigned ch) const { return static_cast<int>(FT_Get_Char_Index(impl_->face, ch)); }

bool font::metrics(unsigned ch, glyph_metrics& out, std::string& error) const
{
    const glyph* g = impl_->get(ch, error);
    if (g != nullptr) out = g->m;
    impl_->trim();
    return g != nullptr;
}

std::size_t font::cached_bytes() const { return impl_->bytes; }

bool font::size(const std::string& utf8, int& width, int& height, std::string& error) const
{
    layout l;
    const bool ok = impl_->lay_out(kerning_, utf8, l, error);
    impl_->trim();
    if (!ok) return false;
    const long long w = l.maxx - l.minx;
    width = w > INT_MAX ? INT_MAX : static_cast<int>(w);
    const long long tall = std::max<long long>(this->height(), static_cast<long long>(ascent_) - l.miny);
    height = tall > INT_MAX ? INT_MAX : static_cast<int>(tall);
    return true;
}

bool font::render(const std::string& utf8, bool solid, image& out, std::string& error) const
{
    layout l;
    const bool ok =
        impl_->lay_out(kerning_, utf8, l, error) && impl_->draw(l, solid, ascent_, height(), out, error);
    impl_->trim();
    return ok;
}

bool font::impl::draw(const layout& l, bool solid, int ascent, int face_height, image& out,
                      std::string& error) const
{
    const int s = solid ? 1 : 0;
    const long long w = l.maxx - l.minx;
    const long long tall = std::max<long long>(face_height, static_cast<long long>(ascent) - l.miny);
    const int h = tall > 32767 ? 32768 : static_cast<int>(tall);
    if (w <= 0) {
        error = "Text has zero width";
        return false;
    }
    if (w > 16383 || h <= 0 || h > 32767) {  // the largest surface genv makes
        error = "Text is too large";
        return false;
    }
    out.width = static_cast<int>(w);
    out.height = h;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(h), 0);
    for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
        glyph& g = *l.glyphs[i];
        if (!rasterise(g, s, error)) return false;
        const int x0 = static_cast<int>(l.left[i] - l.minx);
        const int y0 = ascent - g.m.maxy;
        // The glyph's rows and columns that fall on the image; as in SDL_ttf, no wider
        // than the glyph's box (a bitmap may be a column wider than the box FreeType
        // gives, as U+2669's 1-pixel one in its 0-wide box in Lato at small sizes).
        const int box = std::max(0, g.m.maxx - g.m.minx);
        const int top = std::max(0, -y0), bottom = std::min(g.rows[s], h - y0);
        const int left = std::max(0, -x0), right = std::min({g.width[s], box, out.width - x0});
        if (left >= right) continue;  // nothing of it shows (an empty bitmap among them)
        for (int y = top; y < bottom; ++y) {
            const std::uint8_t* from = &g.bits[s][static_cast<std::size_t>(y) * g.width[s]];
            std::uint8_t* row = &out.pixels[static_cast<std::size_t>(y0 + y) * out.width];
            for (int x = left; x < right; ++x) row[x0 + x] = static_cast<std::uint8_t>(row[x0 + x] | from[x]);
        }
    }
    return true;
}

SDL_Surface* blended_surface(const image& img, SDL_Color fg)
{
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, img.width, img.height, 32, 0x00ff0000u, 0x0000ff00u,
                                          0x000000ffu, 0xff000000u);
    if (s == nullptr) return nullptr;
    const Uint32 rgb = (Uint32(fg.r) << 16) | (Uint32(fg.g) << 8) | fg.b;
    for (int y = 0; y < img.height; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        const std::uint8_t* from = &img.pixels[static_cast<std::size_t>(y) * img.width];
        for (int x = 0; x < img.width; ++x) row[x] = (Uint32(from[x]) << 24) | rgb;
    }
    return s;
}

SDL_Surface* solid_surface(const image& img, SDL_Color fg)
{
    const SDL_Color off{static_cast<Uint8>(255 - fg.r), static_cast<Uint8>(255 - fg.g),
                        static_cast<Uint8>(255 - fg.b), 0};
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, img.width, img.height, 8, 0, 0, 0, 0);
    if (s != nullptr && s->format->palette != nullptr && s->format->palette->ncolors >= 2) {
        s->format->palette->colors[0] = off;
        s->format->palette->colors[1] = SDL_Color{fg.r, fg.g, fg.b, 0};
        for (int y = 0; y < img.height; ++y)
            std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch,
                        &img.pixels[static_cast<std::size_t>(y) * img.width],
                        static_cast<std::size_t>(img.width));
        SDL_SetColorKey(s, SDL_SRCCOLORKEY, 0);
        return s;
    }
    if (s != nullptr) SDL_FreeSurface(s);
    // An SDL with only 32-bit surfaces (the browser's): the same colours, keyed.
    s = SDL_CreateRGBSurface(SDL_SWSURFACE, img.width, img.height, 32, 0x00ff0000u, 0x0000ff00u, 0x000000ffu,
                             0);
    if (s == nullptr) return nullptr;
    const Uint32 on = (Uint32(fg.r) << 16) | (Uint32(fg.g) << 8) | fg.b;
    const Uint32 key = on ^ 0x00ffffffu;  // the 8-bit surface's colour 0
    for (int y = 0; y < img.height; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        const std::uint8_t* from = &img.pixels[static_cast<std::size_t>(y) * img.width];
        for (int x = 0; x < img.width; ++x) row[x] = from[x] != 0 ? on : key;
    }
    SDL_SetColorKey(s, SDL_SRCCOLORKEY, key);
    return s;
}

}  // namespace genv::freetype
