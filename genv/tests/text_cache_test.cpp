// text_cache_test.cpp - the glyph cache of genv's FreeType text stays within its budget:
// a sweep over every character of the Basic Multilingual Plane below the surrogates,
// one text each, in a large font at a large size, grows the cache and the heap by at
// most the budget, and the glyphs used last are the ones kept.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <malloc.h>  // mallinfo2

#include <algorithm>  // std::max
#include <cstddef>    // std::size_t
#include <cstdio>     // std::printf
#include <string>     // std::string

#include "text/freetype_text.hpp"

namespace ft = genv::freetype;

namespace {

const char* const unifont = "/usr/share/fonts/opentype/unifont/unifont.otf";

std::string utf8(unsigned cp)
{
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xc0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        s += static_cast<char>(0xe0 | cp >> 12);
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        s += static_cast<char>(0x80 | (cp & 0x3f));
    }
    return s;
}

std::size_t heap_in_use() { return mallinfo2().uordblks; }

TEST(TextCache, ASweepOverTheBmpStaysWithinTheBudget)
{
    std::string error;
    const auto f = ft::font::open(unifont, 48, error);
    ASSERT_NE(f, nullptr) << error;
    const std::size_t heap_before = heap_in_use();
    std::size_t most = 0;
    long long drawn = 0;
    for (unsigned cp = 0x20; cp < 0xd800; ++cp) {
        ft::image img;
        if (!f->render(utf8(cp), false, img, error)) continue;  // no width (a control, a mark)
        ++drawn;
        most = std::max(most, f->cached_bytes());
        ASSERT_LE(f->cached_bytes(), ft::glyph_cache_budget) << "after U+" << std::hex << cp;
    }
    EXPECT_GT(drawn, 40000);
    EXPECT_GT(most, ft::glyph_cache_budget * 9 / 10);  // it does cache
    const std::size_t heap_after = heap_in_use();
    const long long growth = static_cast<long long>(heap_after) - static_cast<long long>(heap_before);
    std::printf("%lld characters drawn; the cache held at most %zu bytes, the heap grew by %lld\n", drawn,
                most, growth);
    // The heap holds the cache and FreeType's own state; the images drawn are freed.
    EXPECT_LE(heap_after, heap_before + ft::glyph_cache_budget + (std::size_t{1} << 20))
        << "the heap grew by " << growth << " bytes";
}

// After the sweep the last glyphs are cached and the first are not: drawing a recent
// one again adds nothing, an early one adds its glyph again.
TEST(TextCache, TheLeastRecentlyUsedGlyphsGoFirst)
{
    std::string error;
    const auto f = ft::font::open(unifont, 48, error);
    ASSERT_NE(f, nullptr) << error;
    ft::image img;
    for (unsigned cp = 0x4e00; cp < 0x4e00 + 3000; ++cp) f->render(utf8(cp), false, img, error);
    ASSERT_TRUE(f->render(utf8(0x4e00 + 2999), false, img, error));
    const std::size_t full = f->cached_bytes();
    ASSERT_TRUE(f->render(utf8(0x4e00 + 2990), false, img, error));
    EXPECT_EQ(f->cached_bytes(), full);  // a hit: nothing new, nothing dropped
    // A miss on a dropped glyph: the cache stays within its budget (it dropped the
    // least recently used to make room) and holds the glyph now.
    ASSERT_TRUE(f->render(utf8(0x4e00), false, img, error));
    EXPECT_LE(f->cached_bytes(), ft::glyph_cache_budget);
    const std::size_t with_it = f->cached_bytes();
    ASSERT_TRUE(f->render(utf8(0x4e00), false, img, error));
    EXPECT_EQ(f->cached_bytes(), with_it);
}

}  // namespace
