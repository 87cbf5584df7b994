// bmp.cpp - reading BMP files into canvas surfaces.
//
// The file comes from outside, so nothing is believed before it is checked: only a
// regular file is read (opened without blocking, so a FIFO cannot stall the reader),
// the header must describe a picture a canvas can hold, and the file must contain
// every pixel row the header claims before the surface is made. Read: the Windows
// and OS/2 headers (12, 40, 52, 56, 108 and 124 bytes), 1, 4 and 8 bits per pixel
// with a palette, 16 and 32 bits with or without channel masks, 24 bits, rows bottom
// up or top down. Compressed (RLE, JPEG, PNG) pictures are refused.
//
// SPDX-License-Identifier: Zlib
#include "bmp.hpp"

#include <cstdint>  // std::uint8_t, std::uint32_t
#include <vector>   // std::vector

#include "platform/platform.hpp"  // input_file
#include "surface.hpp"

namespace genv::internal {

namespace {

// Compression values of the info header.
constexpr std::uint32_t bi_rgb = 0, bi_bitfields = 3, bi_alphabitfields = 6;

using platform::input_file;

std::uint32_t u16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One colour channel given by a mask of contiguous bits, scaled to 0-255.
class channel {
public:
    // False when the mask's bits are not contiguous.
    bool set(std::uint32_t mask)
    {
        mask_ = mask;
        shift_ = 0;
        if (mask == 0) return true;
        while (((mask >> shift_) & 1) == 0) ++shift_;
        const std::uint64_t bits = mask >> shift_;
        max_ = static_cast<std::uint32_t>(bits);
        return (bits & (bits + 1)) == 0;
    }
    std::uint32_t operator()(std::uint32_t v) const
    {
        if (mask_ == 0) return 0;
        const std::uint64_t c = (v & mask_) >> shift_;
        return static_cast<std::uint32_t>((c * 255 + max_ / 2) / max_);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    std::uint32_t max_ = 1;
};

// What the headers say about the picture, checked.
struct layout {
    long long width = 0, height = 0;  // height > 0; rows_down: the first row in the file is the top
    bool rows_down = false;
    int bpp = 0;
    std::uint32_t compression = bi_rgb;
    channel red, green, blue;
    std::uint32_t palette[256] = {};  // 0x00RRGGBB; entries the file lacks are black
    long long pixels_at = 0;
    long long stride = 0;  // bytes per row in the file
};

// Reads and checks the headers and the palette; false when the file is no picture
// a canvas can hold or is cut short before its last row.
bool read_layout(const input_file& in, layout& l)
{
    std::uint8_t head[14 + 124 + 16];
    if (!in.read(0, head, 18) || head[0] != 'B' || head[1] != 'M') return false;
    const std::uint32_t info_size = u32(head + 14);
    const bool core = info_size == 12;
    if (!core && info_size != 40 && info_size != 52 && info_size != 56 && info_size != 108
        && info_size != 124)
        return false;
    if (!in.read(14, head + 14, info_size)) return false;
    const std::uint8_t* info = head + 14;
    l.pixels_at = u32(head + 10);
    if (core) {
        l.width = u16(info + 4);
        l.height = u16(info + 6);
        l.bpp = static_cast<int>(u16(info + 10));
    } else {
        l.width = static_cast<std::int32_t>(u32(info + 4));
        l.height = static_cast<std::int32_t>(u32(info + 8));
        l.bpp = static_cast<int>(u16(info + 14));
        l.compression = u32(info + 16);
    }
    if (l.height < 0) {
        l.rows_down = true;
        l.height = -l.height;
    }
    if (l.width <= 0 || l.height <= 0 || l.width > max_width || l.height > max_height) return false;

    const bool masked = l.compression == bi_bitfields || l.compression == bi_alphabitfields;
    if (l.compression != bi_rgb && !(masked && (l.bpp == 16 || l.bpp == 32))) return false;
    if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 16 && l.bpp != 24 && l.bpp != 32) return false;

    long long after_info = 14 + static_cast<long long>(info_size);
    if (masked) {
        // A 40-byte header is followed by the masks; the longer ones hold them.
        const std::uint8_t* masks = info + 40;
        if (info_size == 40) {
            const std::size_t n = l.compression == bi_alphabitfields ? 16 : 12;
            if (!in.read(after_info, head + 14 + 40, n)) return false;
            after_info += static_cast<long long>(n);
        }
        if (!l.red.set(u32(masks)) || !l.green.set(u32(masks + 4)) || !l.blue.set(u32(masks + 8)))
            return false;
    } else if (l.bpp == 16) {
        l.red.set(0x7c00), l.green.set(0x03e0), l.blue.set(0x001f);
    } else if (l.bpp == 32) {
        l.red.set(0xff0000), l.green.set(0x00ff00), l.blue.set(0x0000ff);
    }

    if (l.bpp <= 8) {
        const long long most = 1LL << l.bpp;
        long long entries = core ? most : u32(info + 32);
        if (entries == 0 || entries > most) entries = most;
        const int entry_size = core ? 3 : 4;
        std::uint8_t raw[256 * 4];
        // A palette cut short by the pixels or the file's end keeps what is there.
        const long long room = (l.pixels_at > after_info ? l.pixels_at : in.size()) - after_info;
        if (entries * entry_size > room) entries = room > 0 ? room / entry_size : 0;
        if (entries > 0 && !in.read(after_info, raw, static_cast<std::size_t>(entries * entry_size)))
            return false;
        for (long long i = 0; i < entries; ++i) {
            const std::uint8_t* e = raw + i * entry_size;
            l.palette[i] = (static_cast<std::uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0];
        }
    }

    l.stride = (l.width * l.bpp + 31) / 32 * 4;
    // Every row must be in the file before anything is allocated for it.
    return l.pixels_at >= 14 && l.stride * l.height <= in.size() - l.pixels_at;
}

// One row of the file as pixels 0x00RRGGBB.
void convert_row(const layout& l, const std::uint8_t* from, std::uint32_t* to)
{
    const long long w = l.width;
    switch (l.bpp) {
    case 1:
    case 4:
    case 8: {
        const int per_byte = 8 / l.bpp;
        const unsigned mask = (1u << l.bpp) - 1;
        for (long long x = 0; x < w; ++x) {
            const int shift = 8 - l.bpp * (static_cast<int>(x % per_byte) + 1);
            to[x] = l.palette[(from[x / per_byte] >> shift) & mask];
        }
        break;
    }
    case 24:
        for (long long x = 0; x < w; ++x, from += 3)
            to[x] = (static_cast<std::uint32_t>(from[2]) << 16) | (from[1] << 8) | from[0];
        break;
    default:  // 16 and 32 bits, through the channel masks
        for (long long x = 0; x < w; ++x) {
            const std::uint32_t v = l.bpp == 16 ? u16(from + 2 * x) : u32(from + 4 * x);
            to[x] = (l.red(v) << 16) | (l.green(v) << 8) | l.blue(v);
        }
        break;
    }
}

}  // namespace

SDL_Surface* read_bmp(const std::string& file)
{
    const input_file in(file);
    layout l;
    if (in.size() < 0 || !read_layout(in, l)) return nullptr;
    SDL_Surface* s = new_surface(static_cast<unsigned>(l.width), static_cast<unsigned>(l.height));
    if (s == nullptr) return nullptr;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(l.stride));
    {
        const pixel_access px(s);
        bool ok = px.ok();
        for (long long r = 0; ok && r < l.height; ++r) {
            ok = in.read(l.pixels_at + r * l.stride, row.data(), row.size());
            if (ok) convert_row(l, row.data(), px.row(static_cast<int>(l.rows_down ? r : l.height - 1 - r)));
        }
        if (ok) return s;
    }
    SDL_FreeSurface(s);
    return nullptr;
}

}  // namespace genv::internal
