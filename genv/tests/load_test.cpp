// load_test.cpp - loading BMP files into a canvas: what save writes, the BMP layouts
// other programs write, and files that are no picture a canvas can hold.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <sys/stat.h>  // mkfifo, mkdir
#include <unistd.h>    // mkdtemp, truncate
#include <climits>     // INT_MIN
#include <cstdint>     // std::uint32_t
#include <cstdio>      // std::remove
#include <filesystem>  // std::filesystem::remove_all, temp_directory_path
#include <fstream>     // std::ofstream, std::ifstream
#include <functional>  // std::function
#include <iterator>    // std::istreambuf_iterator
#include <string>      // std::string
#include <vector>      // std::vector

#include "graphics.hpp"
#include "probe.hpp"

using genv::canvas;
using genv_test::probe;
using genv_test::pt;
using genv_test::rgb;

namespace {

// One temporary folder serves the whole suite: gtest calls the static set-up once before the first
// test and the static tear-down once after the last. Files written by one test are still there for
// the next, so each test picks names of its own.
class Load : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer that ends in
        // them. The finished name is copied to folder only once the directory exists.
        std::string name = std::filesystem::temp_directory_path().string() + "/genv_load.XXXXXX";
        ASSERT_NE(mkdtemp(&name[0]), nullptr);
        folder = name;
    }
    // Removes the files, the FIFO and the subdirectory together, so no test has to clean up after
    // itself.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    static std::string path(const std::string& name) { return folder + "/" + name; }
    // Returns the full path, so a call can stand where a file name is expected, as in the case
    // table below.
    static std::string write(const std::string& name, const std::string& bytes)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to load.
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
    // A file that cannot be opened gives an empty string, not an error; callers have to check the
    // size.
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static std::string folder;
};
std::string Load::folder;

// A 13 x 9 canvas, every pixel a different colour, red at the top left.
canvas gradient()
{
    canvas c(13, 9);
    // Red depends on x alone (7 to 235) and green on y alone (1 to 233), so no two pixels match,
    // and a flipped, shifted or channel-swapped picture shows. Blue runs from 250 down to 38, so
    // nothing leaves 0 to 255.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x)
            probe::set_pixel(c, x, y, rgb(19 * x + 7, 29 * y + 1, 250 - 17 * x - y).v);
    // The formula would give (7, 1, 250) here. Pure red is still unique, since green is at least 1
    // in all the other pixels.
    probe::set_pixel(c, 0, 0, 0xff0000);
    return c;
}

// Everything of a canvas that a failed load must leave alone.
struct snapshot {
    canvas pixels;
    pt pen;
    std::uint32_t colour;
    bool transparent;
    explicit snapshot(const canvas& c)
        : pixels(c), pen{c.x(), c.y()}, colour(probe::colour(c)), transparent(c.transparent())
    {}
    // Gives an empty string when nothing changed, otherwise a text naming what did, so that one
    // comparison with "" both checks and explains.
    std::string changes(const canvas& c) const
    {
        std::string diff = genv_test::first_difference(pixels, c);
        if (pt{c.x(), c.y()} != pen) diff += " pen moved";
        if (probe::colour(c) != colour || c.transparent() != transparent)
            diff += " colour or transparency changed";
        return diff;
    }
};

TEST_F(Load, WhatSaveWroteComesBackExactly)
{
    const canvas picture = gradient();
    const std::string file = path("gradient.bmp");
    ASSERT_TRUE(picture.save(file));

    // Size, colour and transparency all differ from a plain 13 x 9 canvas: load has to replace the
    // size but keep the other two.
    canvas c(3, 4);
    c.set_color(1, 2, 3);
    c.set_transparent(true);
    ASSERT_TRUE(c.load(file));
    EXPECT_EQ(genv_test::first_difference(picture, c), "");
    // The pen is expected in the middle of the new picture: 13 / 2 = 6 and 9 / 2 = 4, rounded
    // down.
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{6, 4}));
    EXPECT_EQ(rgb(probe::colour(c)), rgb(1, 2, 3));
    EXPECT_TRUE(c.transparent());

    canvas none;  // a canvas without a surface gets one
    ASSERT_TRUE(none.load(file));
    EXPECT_EQ(genv_test::first_difference(picture, none), "");
    none.set_color(255, 255, 255);
    none.draw_dot();  // drawable like any canvas
    EXPECT_EQ(rgb(probe::pixel(none, 6, 4)), rgb(255, 255, 255));
}

// A BMP file written byte by byte: a file header, an info header of `info_size` bytes
// (12: the OS/2 one), masks after a 40-byte header when `compression` asks for them,
// the palette, then rows padded to 4 bytes. `raw` gives each pixel's stored value
// (a palette index, a 16- or 32-bit word, or 0xRRGGBB for 24 bits).
struct bmp_layout {
    const char* name;
    int info_size, bpp;
    std::uint32_t compression;
    // Red, green, blue, in that order. make_bmp writes them only for compression 3 or an info
    // header longer than 40 bytes.
    std::uint32_t masks[3];
    // Stored in the file as a negative height; the 12-byte header has no place for it, and
    // make_bmp ignores it there.
    bool top_down;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
};

// Appends the lowest `bytes` bytes of v, least significant first: 0x1234 in 2 bytes becomes 34 12.
// A negative int arrives as its two's complement, so a height of -3 is stored as 0xfffffffd.
// `bytes` must not exceed 4, as a shift by 32 is undefined.
void put(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// `raw` is asked in picture coordinates, y = 0 being the top row, whichever way the rows are
// stored. The info string collects header, masks and palette, so its length also tells where the
// pixels start.
std::string make_bmp(const bmp_layout& l, int w, int h, const std::function<std::uint32_t(int, int)>& raw)
{
    std::string info;
    put(info, l.info_size, 4);
    if (l.info_size == 12) {
        put(info, w, 2), put(info, h, 2), put(info, 1, 2), put(info, l.bpp, 2);
    } else {
        put(info, w, 4), put(info, l.top_down ? -h : h, 4), put(info, 1, 2), put(info, l.bpp, 2);
        put(info, l.compression, 4), put(info, 0, 4), put(info, 2835, 4), put(info, 2835, 4);
        put(info, static_cast<std::uint32_t>(l.palette.size()), 4), put(info, 0, 4);
        // Exactly 40 bytes are written by now. The longer headers hold their masks at that offset,
        // and a 40-byte header is followed by them, so one loop serves both.
        if (l.info_size > 40 || l.compression == 3)
            for (std::uint32_t m : l.masks) put(info, m, 4);
        // Pads the longer headers with zeros to their full size. A 40-byte header with masks must
        // stay at 40 + 3 * 4 = 52, or the masks would be cut off again, although its size field
        // still says 40.
        info.resize(l.compression == 3 && l.info_size == 40 ? 52 : l.info_size, '\0');
    }
    // Little-endian 0x00RRGGBB comes out as blue, green, red and a zero byte; the 12-byte header's
    // palette has no fourth byte.
    for (std::uint32_t c : l.palette) put(info, c, l.info_size == 12 ? 3 : 4);
    std::string pixels;
    // Bits rounded up to whole 32-bit words, in bytes: 5 pixels of 24 bits are 120 bits, (120 +
    // 31) / 32 * 4 = 16, that is 15 bytes of colour and one of padding.
    const int stride = (w * l.bpp + 31) / 32 * 4;
    for (int r = 0; r < h; ++r) {
        // Without top_down the file starts with the bottom row: for h = 3, r = 0 is y = 2.
        const int y = l.top_down ? r : h - 1 - r;
        std::string row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = raw(x, y);
            if (l.bpp < 8) {
                const int per_byte = 8 / l.bpp;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 is shifted by 4 and
                // x = 1 by 0. The value must fit in bpp bits, or it would spill into its
                // neighbour.
                row[x / per_byte] =
                    static_cast<char>(row[x / per_byte] | (v << (8 - l.bpp * (x % per_byte + 1))));
            } else {
                for (int i = 0; i < l.bpp / 8; ++i)
                    row[x * (l.bpp / 8) + i] = static_cast<char>((v >> (8 * i)) & 0xff);
            }
        }
        pixels += row;
    }
    std::string file = "BM";
    // 14 is the length of the file header: the signature's 2 bytes and three 4-byte fields, the
    // last being the offset of the pixels.
    put(file, static_cast<std::uint32_t>(14 + info.size() + pixels.size()), 4);
    put(file, 0, 4);
    put(file, static_cast<std::uint32_t>(14 + info.size()), 4);
    return file + info + pixels;
}

std::vector<std::uint32_t> sixteen_colours()
{
    std::vector<std::uint32_t> p;
    // Red rises by 16 with each entry, so all sixteen differ and a wrong index shows as a wrong
    // colour.
    for (int i = 0; i < 16; ++i) p.push_back(rgb(16 * i, 255 - 15 * i, (i * 97) & 255).v);
    return p;
}

TEST_F(Load, ReadsTheLayoutsOtherProgramsWrite)
{
    // A 5 x 3 picture (rows padded in every depth), each layout stored so that it
    // should give the colours `want`.
    constexpr int w = 5, h = 3;
    const auto colour = [](int x, int y) { return rgb(50 * x + 3, 100 * y + 7, 200 - 40 * x).v; };
    const std::vector<std::uint32_t> pal16 = sixteen_colours();
    // With n = 16 the values run from 0 to 8 (x = 4, y = 2), inside the sixteen-entry palette.
    // With n = 2 only the parity of x counts.
    const auto index = [](int x, int y, int n) { return static_cast<std::uint32_t>((x + 2 * y) % n); };
    struct case_ {
        // `raw` is what the file stores for a pixel, `want` the 0xRRGGBB that load should make of
        // it.
        bmp_layout layout;
        std::function<std::uint32_t(int, int)> raw, want;
    };
    const auto direct = [&](int x, int y) { return colour(x, y); };
    const auto bgr32 = [&](int x, int y) { return colour(x, y) | 0xff000000u; };  // the top byte is no colour
    // 16 bits, 5-6-5 and 5-5-5: full channels, one channel at 16 of 31 (132 of 255).
    const auto word565 = [](int x, int y) {
        return ((x & 1) ? 31u << 11 : 0) | ((y & 1) ? 63u << 5 : 0) | (x == 2 ? 16u : 31u);
    };
    // A 5-bit 16 scaled to 8 bits is 16 * 255 / 31 = 131.6, rounded to 132. A full 31, or 63 in
    // the 6-bit green, must reach 255.
    const auto want565 = [](int x, int y) {
        return rgb((x & 1) ? 255 : 0, (y & 1) ? 255 : 0, x == 2 ? 132 : 255).v;
    };
    // This layout is stored with compression 0 and no masks, so the reader has to assume 5-5-5 by
    // itself: red from bit 10, green from bit 5.
    const auto word555 = [](int x, int y) {
        return ((x & 1) ? 31u << 10 : 0) | ((y & 1) ? 16u << 5 : 0) | 31u;
    };
    const auto want555 = [](int x, int y) { return rgb((x & 1) ? 255 : 0, (y & 1) ? 132 : 0, 255).v; };
    // Red in the lowest byte, blue in the third: masks decide, not the usual order.
    const auto rgbx = [&](int x, int y) {
        // Pixel (0, 0) has red 3, green 7 and blue 200, and is stored as 0xc80703.
        const rgb c(colour(x, y));
        return static_cast<std::uint32_t>(c.r() | (c.g() << 8) | (c.b() << 16));
    };
    // The 12-byte header has no palette count, so "8_bits_os2" supplies all 256 entries; the
    // 40-byte ones record how many follow.
    const std::vector<case_> cases = {
        {{"24_bits", 40, 24, 0, {}, false, {}}, direct, direct},
        {{"24_bits_top_down", 40, 24, 0, {}, true, {}}, direct, direct},
        {{"24_bits_os2", 12, 24, 0, {}, false, {}}, direct, direct},
        {{"32_bits", 40, 32, 0, {}, false, {}}, bgr32, direct},
        {{"32_bits_masks_v5", 124, 32, 3, {0xff, 0xff00, 0xff0000}, false, {}}, rgbx, direct},
        {{"32_bits_masks_after_header", 40, 32, 3, {0xff, 0xff00, 0xff0000}, true, {}}, rgbx, direct},
        {{"16_bits_565_v4", 108, 16, 3, {0xf800, 0x07e0, 0x001f}, false, {}}, word565, want565},
        {{"16_bits_555", 40, 16, 0, {}, false, {}}, word555, want555},
        {{"8_bits", 40, 8, 0, {}, false, pal16},
         [&](int x, int y) { return index(x, y, 16); },
         [&](int x, int y) { return pal16[index(x, y, 16)]; }},
        {{"8_bits_os2", 12, 8, 0, {}, false, std::vector<std::uint32_t>(256, 0x123456)},
         [](int x, int) { return static_cast<std::uint32_t>(x); },
         [](int, int) { return 0x123456u; }},
        {{"4_bits", 40, 4, 0, {}, false, pal16},
         [&](int x, int y) { return index(x, y, 16); },
         [&](int x, int y) { return pal16[index(x, y, 16)]; }},
        {{"1_bit", 40, 1, 0, {}, true, {0xff0000, 0x00ff00}},
         [&](int x, int y) { return index(x, y, 2); },
         [&](int x, int y) { return index(x, y, 2) ? 0x00ff00u : 0xff0000u; }},
        // Indices beyond the palette the file holds are black.
        {{"8_bits_short_palette", 40, 8, 0, {}, false, {0xabcdef, 0x00ff00}},
         [](int x, int) { return static_cast<std::uint32_t>(x); },
         [](int x, int) { return x == 0   ? 0xabcdefu
                                 : x == 1 ? 0x00ff00u
                                          : 0u; }},
    };
    for (const case_& k : cases) {
        const std::string file = write(std::string(k.layout.name) + ".bmp", make_bmp(k.layout, w, h, k.raw));
        canvas want(w, h), c(2, 2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) probe::set_pixel(want, x, y, k.want(x, y));
        ASSERT_TRUE(c.load(file)) << k.layout.name;
        EXPECT_EQ(genv_test::first_difference(want, c), "") << k.layout.name;
        EXPECT_EQ((pt{c.x(), c.y()}), (pt{2, 1})) << k.layout.name;
    }
}

TEST_F(Load, FilesThatAreNoPictureItCanHoldLeaveTheCanvasAlone)
{
    // The lambda saves the picture before it names the file to read. The result of save is not
    // looked at here: a failed one leaves too few bytes for the size check that follows.
    const std::string good = read([&] {
        gradient().save(path("good.bmp"));
        return path("good.bmp");
    }());
    ASSERT_GT(good.size(), 100u);
    // The file with the little-endian value at byte `at` replaced (4 bytes, or `bytes`).
    const auto patch = [](std::string s, std::size_t at, std::uint32_t v, int bytes = 4) {
        std::string value;
        put(value, v, bytes);
        return s.replace(at, value.size(), value);
    };
    const auto patched = [&](std::size_t at, std::uint32_t v, int bytes = 4) {
        return patch(good, at, v, bytes);
    };
    mkfifo(path("fifo").c_str(), 0600);  // opened for reading, it would wait for a writer
    mkdir(path("folder").c_str(), 0700);
    const bmp_layout rgb24{"", 40, 24, 0, {}, false, {}};
    const auto black = [](int, int) { return 0u; };
    // Most entries are the good file with one thing broken. The too wide and too tall ones are
    // complete, so only the size limit can refuse them; the tall one uses 1 bit per pixel, 4 bytes
    // a row, to stay small.
    struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"missing", path("missing.bmp")},
        {"a directory", path("folder")},
        {"a FIFO", path("fifo")},
        {"empty", write("empty.bmp", "")},
        {"only the signature", write("bm.bmp", "BM")},
        {"no BMP signature", write("png.bmp", "\x89PNG" + good.substr(4))},
        {"cut in the file header", write("cut10.bmp", good.substr(0, 10))},
        {"cut in the info header", write("cut30.bmp", good.substr(0, 30))},
        {"cut before the pixels", write("cut54.bmp", good.substr(0, 54))},
        {"cut in the middle", write("cut_half.bmp", good.substr(0, good.size() / 2))},
        {"cut one byte short", write("cut_end.bmp", good.substr(0, good.size() - 1))},
        {"100000 x 100000 claimed", write("huge.bmp", patch(patched(18, 100000), 22, 100000))},
        {"wider than a canvas can be, every row there", write("wide.bmp", make_bmp(rgb24, 16384, 1, black))},
        {"taller than a canvas can be, every row there",
         write("tall.bmp", make_bmp({"", 40, 1, 0, {}, false, {}}, 1, 32768, black))},
        {"width 0", write("w0.bmp", patched(18, 0))},
        {"height 0", write("h0.bmp", patched(22, 0))},
        {"negative width", write("wneg.bmp", patched(18, static_cast<std::uint32_t>(-13)))},
        {"height INT_MIN", write("hmin.bmp", patched(22, static_cast<std::uint32_t>(INT_MIN)))},
        {"2 bits per pixel", write("bpp2.bmp", patched(28, 2, 2))},
        {"64 bits per pixel", write("bpp64.bmp", patched(28, 64, 2))},
        {"run-length encoded", write("rle8.bmp", patch(patched(28, 8, 2), 30, 1))},
        {"masks on 24 bits", write("mask24.bmp", patched(30, 3))},
        {"an unknown info header", write("info64.bmp", patched(14, 64))},
        {"an info header longer than the file", write("info200.bmp", patched(14, 124).substr(0, 100))},
        {"pixels beyond the end", write("far.bmp", patched(10, 0x7fffffff))},
        {"pixels in the file header", write("early.bmp", patched(10, 0))},
        {"non-contiguous mask",
         write("holes.bmp", make_bmp({"", 40, 32, 3, {0xf0f000, 0xff00, 0xff}, false, {}}, 3, 2, black))},
    };
    for (const auto& k : cases) {
        canvas c = gradient();
        c.set_color(9, 8, 7);
        c.set_transparent(true);
        // Away from the middle (6, 4), where a successful load puts the pen, so a load that fails
        // late but has already moved it is noticed.
        probe::set_pen(c, 2, 3);
        const snapshot before(c);
        EXPECT_FALSE(c.load(k.file)) << k.what;
        EXPECT_EQ(before.changes(c), "") << k.what;
    }
    canvas none;
    EXPECT_FALSE(none.load(path("missing.bmp")));
    EXPECT_FALSE(probe::has_surface(none));
    // The largest picture a canvas can hold still loads.
    canvas widest;
    // 16383 is one less than the width refused above. Only the last pixel is red, which shows that
    // the row was read to its end.
    ASSERT_TRUE(widest.load(write(
        "widest.bmp", make_bmp(rgb24, 16383, 1, [](int x, int) { return x == 16382 ? 0xff0000u : 0u; }))));
    EXPECT_EQ(widest.width(), 16383);
    EXPECT_EQ(rgb(probe::pixel(widest, 16382, 0)), rgb(0xff0000));
}

TEST_F(Load, TheScreenKeepsItsWindow)
{
    // The file must be a good one: an ordinary canvas without a surface accepts such a picture, so
    // the refusal below is down to gout itself.
    ASSERT_TRUE(gradient().save(path("for_screen.bmp")));
    EXPECT_FALSE(genv::gout.load(path("for_screen.bmp")));
    EXPECT_FALSE(probe::has_surface(genv::gout));
}

}  // namespace
