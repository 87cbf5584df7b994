// main.cpp - a program built against an installed genv: draws one red dot on a 7x5
// canvas, saves it as BMP and reads the file back to check size and pixels.
//
//     genv_consumer OUT.bmp      exits 0 when the file holds exactly that picture
//
// SPDX-License-Identifier: Zlib
#include <cstdint>   // std::uint8_t, std::uint32_t
#include <fstream>   // std::ifstream
#include <iostream>  // std::cerr
#include <iterator>  // std::istreambuf_iterator
#include <vector>    // std::vector

#include "graphics.hpp"

using namespace genv;

namespace {

// Little-endian integer of `n` bytes at `at`.
long le(const std::vector<std::uint8_t>& b, std::size_t at, int n)
{
    unsigned long v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return n == 4 ? static_cast<long>(static_cast<std::int32_t>(v)) : static_cast<long>(v);
}

int fail(const char* what)
{
    std::cerr << "genv_consumer: " << what << '\n';
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) return fail("usage: genv_consumer OUT.bmp");
    const int w = 7, h = 5, dot_x = 1, dot_y = 3;

    canvas c(w, h);
    c << move_to(dot_x, dot_y) << color(255, 0, 0) << dot;
    if (!c.save(argv[1])) return fail("save failed");

    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return fail("not a BMP file");
    const long offset = le(b, 10, 4), bw = le(b, 18, 4), bh = le(b, 22, 4), bpp = le(b, 28, 2);
    if (bw != w || (bh != h && bh != -h)) return fail("wrong size");
    if (bpp != 24 && bpp != 32) return fail("unexpected pixel format");
    const long stride = (bw * bpp / 8 + 3) / 4 * 4;
    if (static_cast<long>(b.size()) < offset + stride * h) return fail("file too short");

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const long row = bh > 0 ? h - 1 - y : y;  // positive height: bottom row first
            const std::size_t p = offset + row * stride + x * bpp / 8;
            const std::uint32_t rgb = (std::uint32_t(b[p + 2]) << 16) | (b[p + 1] << 8) | b[p];
            const std::uint32_t want = x == dot_x && y == dot_y ? 0xff0000 : 0;
            if (rgb != want) {
                std::cerr << "genv_consumer: pixel (" << x << ", " << y << ") is " << std::hex << rgb
                          << ", expected " << want << '\n';
                return 1;
            }
        }
    return 0;
}
