// canvas_fuzzer.cpp - libFuzzer target: the input is a sequence of canvas operations on
// three canvases (see canvas_ops.hpp), every one checked as it is carried out; a
// failed check aborts. At exit it prints how many operations ran.
//
// Run it on an X server: with-xvfb 320x240 canvas_fuzzer -max_total_time=60 CORPUS.
// With GENV_FUZZ_DUMP set, each operation is printed (as a regression-table row)
// before it runs: canvas_fuzzer crash-file prints the steps of a finding.
//
// SPDX-License-Identifier: Zlib
#include <unistd.h>    // mkdtemp
#include <climits>     // INT_MAX, INT_MIN
#include <cmath>       // NAN, INFINITY
#include <cstdint>     // std::uint8_t
#include <cstdio>      // std::fprintf
#include <cstdlib>     // std::abort, std::atexit, std::getenv
#include <cstring>     // std::memcpy
#include <filesystem>  // std::filesystem::remove_all
#include <optional>    // std::optional
#include <string>      // std::string

#include "canvas_ops.hpp"

namespace {

using genv_ops::kind;
using genv_ops::step;

unsigned long long operations = 0;
std::string folder;
bool dump = false;

// The input read front to back; past its end every read gives 0.
class reader {
public:
    reader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool done() const { return p_ == end_; }
    unsigned byte() { return p_ == end_ ? 0 : *p_++; }
    template <typename T>
    T raw()
    {
        unsigned char b[sizeof(T)] = {};
        for (auto& c : b) c = static_cast<unsigned char>(byte());
        T v;
        std::memcpy(&v, b, sizeof v);
        return v;
    }
    template <typename T, std::size_t N>
    T pick(const T (&table)[N])
    {
        return table[byte() % N];
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Sizes: small both ways; wider or taller than 64 only with at most 2 the other way;
// or refused outright, so nothing large is ever allocated.
void size(reader& r, long long& w, long long& h)
{
    static const long long big[] = {65,    100,   255,   256,   1000,       4096,       16383,     16384,
                                    32767, 32768, 65535, 70000, 0x7fffffff, 0x80000000, 0xffffffff};
    static const long long too_wide[] = {16384, 32768, 70000, 0x80000000, 0xfffffffe, 0xffffffff};
    static const long long too_tall[] = {32768, 65536, 70000, 0x80000000, 0xffffffff};
    switch (r.byte() % 4) {
    case 0: w = r.byte() % 65, h = r.byte() % 65; break;
    case 1: w = r.pick(big), h = r.byte() % 3; break;
    case 2: w = r.byte() % 3, h = r.pick(big); break;
    default:
        if (r.byte() & 1) w = r.pick(too_wide), h = r.pick(big);
        else w = r.pick(big), h = r.pick(too_tall);
        if (w <= 16383 && h <= 32767) w = 16384;  // should both pick allowed sizes
    }
}

long long coordinate(reader& r)
{
    static const long long special[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, -1,
                                        0,       1,           16383,   16384,       32767,
                                        32768,   65535,       65536,   -65536,      -32768};
    switch (r.byte() % 4) {
    case 0: return static_cast<signed char>(r.byte());
    case 1: return r.raw<int>();
    case 2: return r.pick(special);
    default: return r.byte() % 66;
    }
}

double real(reader& r)
{
    static const double special[] = {NAN,          -NAN,         INFINITY,      -INFINITY,     1e300, -1e300,
                                     2147483647.5, 2147483648.0, -2147483648.9, -2147483649.0, -0.0,  0.5,
                                     -0.5,         -0.999,       63.999,        4.9e-324};
    switch (r.byte() % 3) {
    case 0: return static_cast<double>(static_cast<signed char>(r.byte())) + r.byte() / 256.0;
    case 1: return r.raw<double>();  // any bit pattern: NaNs, infinities, subnormals
    default: return r.pick(special);
    }
}

// Raw bytes, or pieces that stress TrueType layout: negative left bearings, zero-width
// characters, combining marks, byte-order marks, code points SDL_ttf cannot hold.
std::string text(reader& r)
{
    // clang-format off
    static const char* const pieces[] = {
        "j", "f", "i", "l", "W", "AV", " ", "\n", "\t", "\xc6\x92" /* ƒ */, "\xc4\xb4" /* Ĵ */,
        "\xc4\xb5" /* ĵ */, "\xcd\x8f" /* U+034F */, "\xe2\x80\x8b" /* U+200B */, "\xcd\x84" /* U+0344 */,
        "\xcd\x9d" /* U+035D */, "\xcc\x81" /* U+0301 */, "\xef\xbb\xbf" /* U+FEFF */,
        "\xef\xbf\xbe" /* U+FFFE */,
        "\xef\xbf\xbf", "\xf0\x90\x80\x80" /* U+10000 */, "\xf0\x9f\x98\x80", "\xc3", "\xe0\x80",
        "\xed\xa0\x80",
        "\xf5", "\xff", "\x80", "\xf6", "\xe9", "\x7f", "\x01"};
    // clang-format on
    std::string t;
    const unsigned n = r.byte() % 40;
    if (r.byte() & 1) {
        for (unsigned i = 0; i < n && !r.done(); ++i) t += static_cast<char>(r.byte());
    } else {
        for (unsigned i = 0; i < n / 2 && !r.done(); ++i) t += r.pick(pieces);
    }
    return t;
}

// A step's kind is its code in GENV_CANVAS_OPS: the byte read, modulo a number that
// does not grow with the list. A kind added at the end takes the next code and the
// seeds' bytes keep naming the kinds they named; a code no kind has yet is no step.
constexpr unsigned kind_codes = 64;
static_assert(genv_ops::kind_count <= static_cast<int>(kind_codes), "more kinds than codes");

// The next operation of the input; none when its code names no kind.
std::optional<step> next(reader& r, int& saves_left)
{
    namespace st = genv_ops::steps;
    const unsigned code = r.byte() % kind_codes;
    if (code >= static_cast<unsigned>(genv_ops::kind_count)) return std::nullopt;
    const kind k = static_cast<kind>(code);
    const int on = static_cast<int>(r.byte() % 3);
    step s = st::make(k, on);
    switch (k) {
    case kind::open:
    case kind::construct: {
        long long w = 0, h = 0;
        size(r, w, h);
        if (k == kind::construct && (r.byte() & 3) == 0) w = -static_cast<long long>(r.byte() % 3) - 1;
        s.n[0] = k == kind::construct ? static_cast<int>(static_cast<unsigned>(w)) : w;
        s.n[1] = k == kind::construct ? static_cast<int>(static_cast<unsigned>(h)) : h;
        break;
    }
    case kind::set_color:
    case kind::color:
        for (int i = 0; i < 3; ++i) s.n[i] = (r.byte() & 1) ? r.raw<int>() : static_cast<long long>(r.byte());
        break;
    case kind::move_point:
    case kind::draw_line:
    case kind::draw_box:
    case kind::move_to:
    case kind::line_to:
    case kind::box:
        s.n[0] = coordinate(r);
        s.n[1] = coordinate(r);
        break;
    case kind::move_to_real:
    case kind::line_to_real:
        s.r[0] = real(r);
        s.r[1] = real(r);
        break;
    case kind::text:
    case kind::draw_text:
    case kind::twidth: s.bytes = text(r); break;
    case kind::text_char:
    case kind::set_transparent:
        s.n[0] = r.byte();
        if (k == kind::set_transparent) s.n[0] &= 1;
        break;
    case kind::blitfrom:
        s.other = static_cast<int>(r.byte() % 3);
        for (int i = 0; i < 6; ++i) s.n[i] = (r.byte() & 3) == 0 ? -1 : coordinate(r);
        break;
    case kind::copy:
    case kind::assign: s.other = static_cast<int>(r.byte() % 3); break;
    case kind::load_font: {
        static const long long sizes[] = {0,  -1, -5, 1,   2,   5,      9,       12,      16,     20,
                                          27, 40, 72, 150, 400, 100000, 1000000, INT_MAX, INT_MIN};
        s.n[0] = r.byte() % genv_ops::font_file_count;
        s.n[1] = r.pick(sizes);
        s.n[2] = r.byte() & 1;
        break;
    }
    case kind::save:
        // Writing files is slow: one save in an input, and a rare one.
        s.n[0] = r.byte() % genv_ops::save_target_count;
        if (saves_left > 0 && (r.byte() & 7) == 0) --saves_left;
        else s.what = kind::metrics;
        break;
    case kind::load: s.n[0] = r.byte() % genv_ops::load_source_count; break;
    case kind::pen_at: {
        static const long long columns[] = {0, 17, 64, 65, 16383, 16384, 100000, INT_MAX - 1, INT_MAX};
        s.n[0] = r.pick(columns);
        s.n[1] = r.byte();
        break;
    }
    case kind::draw_dot:
    case kind::dot:
    case kind::metrics:
    case kind::refresh: break;  // no arguments
    }
    return s;
}

void finish()
{
    std::fprintf(stderr, "canvas_fuzzer: %llu operations\n", operations);
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string name = std::filesystem::temp_directory_path().string() + "/genv_fuzz.XXXXXX";
    if (mkdtemp(&name[0]) == nullptr) {
        std::perror("canvas_fuzzer: mkdtemp");
        std::abort();
    }
    folder = name;
    genv_ops::world::prepare(folder);
    dump = std::getenv("GENV_FUZZ_DUMP") != nullptr;
    std::atexit(finish);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reader r(data, size);
    genv_ops::world w(folder);
    int saves_left = 1;
    for (int count = 0; count < 2000 && !r.done(); ++count) {
        const std::optional<step> next_step = next(r, saves_left);
        if (!next_step) continue;
        const step& s = *next_step;
        if (dump) std::fprintf(stderr, "    %s,\n", genv_ops::describe(s).c_str());
        ++operations;
        const std::string broken = w.apply(s);
        if (!broken.empty()) {
            std::fprintf(stderr, "canvas_fuzzer: check failed: %s\n", broken.c_str());
            std::abort();
        }
    }
    return 0;
}
