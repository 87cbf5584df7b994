// bad_input_test.cpp - the library called in every wrong way: font files that are no
// fonts, sizes no font or surface can have, files that cannot be written, canvases
// without pixels, bytes that are no text, coordinates that are no numbers, timer
// periods out of range. Each gives the promised false result or has no effect.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>       // SDL_PushEvent, SDL_Delay
#include <sys/stat.h>  // mkdir, mkfifo, chmod
#include <unistd.h>    // getpid, geteuid, symlink
#include <algorithm>   // std::min
#include <cfloat>      // FLT_MAX
#include <climits>     // INT_MAX, INT_MIN
#include <cmath>       // NAN, INFINITY
#include <filesystem>  // std::filesystem::remove_all
#include <fstream>     // std::ifstream, std::ofstream
#include <iterator>    // std::istreambuf_iterator
#include <limits>      // std::numeric_limits
#include <random>      // std::mt19937
#include <string>      // std::string
#include <vector>      // std::vector

#include "graphics.hpp"
#include "probe.hpp"

using namespace genv;
using genv_test::painted;
using genv_test::probe;
using genv_test::pt;

namespace {

const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
const std::string sans = dejavu + "DejaVuSans.ttf";
constexpr std::uint32_t blue = 0x0000ff;

// A folder of its own for each test program, removed at the end.
class BadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = "/tmp/genv_bad_input_" + std::to_string(getpid());
        mkdir(folder.c_str(), 0700);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    static std::string path(const std::string& name) { return folder + "/" + name; }
    static std::string copy_of_sans(const std::string& name, std::size_t bytes)
    {
        std::ifstream in(sans, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        data.resize(std::min(bytes, data.size()));
        std::ofstream(path(name), std::ios::binary) << data;
        return path(name);
    }
    static std::string folder;
};
std::string BadInput::folder;

// Text drawn with whatever font a canvas has must stay on the canvas and move the pen
// by its width or not at all.
void draw_everything(canvas& c)
{
    for (const char* t : {"Hello", "jjj fjord", "\xc5\x91\xc3\xa9", "\xe2\x82\xac", "A"}) {
        const int w = c.twidth(t);
        EXPECT_GE(w, 0) << t;
        probe::set_pen(c, 1, 15);
        c.draw_text(t);
        if (probe::has_font(c)) {
            EXPECT_TRUE(c.x() == 1 || c.x() == 1 + w) << t << " moved the pen to " << c.x();
        }
    }
}

TEST_F(BadInput, FontFilesThatAreNoFontsAreRefused)
{
    // Missing, a folder, empty, noise and the first 2000 bytes are refused in text_test.
    mkfifo(path("fifo.ttf").c_str(), 0600);  // opening it would wait for a writer
    symlink(path("loop.ttf").c_str(), path("loop.ttf").c_str());
    const std::string bad[] = {copy_of_sans("cut100000.ttf", 100000),
                               path("fifo.ttf"),
                               path("loop.ttf"),
                               "/dev/null",
                               "/dev/zero",
                               "",
                               std::string(5000, 'x') + ".ttf",
                               std::string("\0", 1) + sans};
    for (const std::string& file : bad) {
        canvas c(100, 40);
        EXPECT_FALSE(c.load_font(file, 12)) << file.substr(0, 60);
        EXPECT_FALSE(probe::has_font(c));
        EXPECT_EQ(c.cascent(), 13);
        draw_everything(c);
    }
}

TEST_F(BadInput, DamagedFontsDrawWhatTheyCan)
{
    // Both open: one whole in length with noise over parts of its glyph outlines, one
    // cut inside its last table. Glyphs that do not load leave their text undrawn.
    std::ifstream in(sans, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::mt19937 rng(2749);
    for (std::size_t at = 60000; at + 2000 < 600000; at += 20000)
        for (std::size_t k = at; k < at + 2000; ++k) data[k] = static_cast<char>(rng());
    std::ofstream(path("damaged.ttf"), std::ios::binary) << data;
    const std::string cut = copy_of_sans("cut759000.ttf", 759000);
    std::string every_byte;
    for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
    for (const std::string& file : {path("damaged.ttf"), cut})
        for (bool aa : {false, true}) {
            canvas c(200, 60);
            ASSERT_TRUE(c.load_font(file, 20, aa)) << file;
            draw_everything(c);
            probe::set_pen(c, 0, 0);
            c.draw_text(every_byte);
        }
}

TEST_F(BadInput, FontSizesBeyondWhatSdlTtfTakesAreRefused)
{
    // Sizes travel in 1/64 points: beyond INT_MAX / 64 they would wrap to a tiny font.
    struct {
        int size;
        bool loads;
    } cases[] = {
        {0, true}, {1, true}, {INT_MIN, true}, {100000, false}, {INT_MAX / 64 + 1, false}, {INT_MAX, false},
    };
    for (const auto& k : cases) {
        canvas c(200, 60);
        EXPECT_EQ(c.load_font(sans, k.size), k.loads) << k.size;
        EXPECT_EQ(probe::has_font(c), k.loads);
        draw_everything(c);
    }
}

TEST_F(BadInput, SavingWhereNoFileCanBeWrittenFails)
{
    // A missing folder and a folder as the file are refused in canvas_test. A read-only
    // folder stops everyone but root, and tests may run as root: a path through a plain
    // file, /proc and a full device stop root too.
    mkdir(path("read-only").c_str(), 0500);
    std::ofstream(path("plain")) << "x";
    mkfifo(path("fifo.bmp").c_str(), 0600);  // opening it would wait for a reader
    std::vector<std::string> bad = {path("plain/x.bmp"),
                                    "/proc/genv.bmp",
                                    "/dev/full",
                                    path("fifo.bmp"),
                                    "",
                                    path(std::string(5000, 'x') + ".bmp")};
    if (geteuid() != 0) bad.push_back(path("read-only/x.bmp"));
    canvas c(7, 5);
    for (const std::string& file : bad) EXPECT_FALSE(c.save(file)) << file.substr(0, 60);
    EXPECT_TRUE(c.save(path("fine.bmp")));
    chmod(path("read-only").c_str(), 0700);
}

TEST_F(BadInput, CanvasesOfEverySizeTakeEveryOperation)
{
    // Sizes a surface cannot have give none; 0 wide or high give one without pixels.
    struct {
        int w, h;
        bool surface;
    } cases[] = {
        {0, 0, true},          {0, 5, true},      {5, 0, true},
        {-1, 5, false},        {5, -1, false},    {INT_MIN, INT_MIN, false},
        {INT_MAX, 1, false},   {16384, 1, false}, {1, 32768, false},
        {70000, 70000, false},
    };
    canvas other(9, 7);
    genv_test::fill(other, blue);
    const canvas before(other);
    for (const auto& k : cases) {
        canvas c(k.w, k.h);
        EXPECT_EQ(probe::has_surface(c), k.surface) << k.w << "x" << k.h;
        EXPECT_EQ(c.width() * c.height(), 0);
        EXPECT_FALSE(c.move_point(0, 0));
        c << color(255, 0, 0) << dot << line_to(3, 3) << box(2, 2) << move_to(0, 0) << text("Ab\ncd");
        c.draw_line(INT_MAX, INT_MIN);
        c.draw_box(-1, -1);
        c.set_transparent(true);
        other.blitfrom(c, -1, -1, -1, -1, 0, 0);  // nothing to copy from
        c.blitfrom(other, -1, -1, -1, -1, 0, 0);  // nowhere to copy to
        c.blitfrom(c, 0, 0, 5, 5, 1, 1);
        EXPECT_EQ(c.save(path("sized.bmp")), k.surface) << k.w << "x" << k.h;
        canvas copy(c), assigned;
        assigned = c;
        EXPECT_EQ(probe::has_surface(copy), k.surface);
        EXPECT_EQ(probe::has_surface(assigned), k.surface);
        ASSERT_TRUE(c.load_font(sans, 12));
        c << move_to(0, 0) << text("Ab");
        EXPECT_EQ(genv_test::first_difference(other, before), "") << k.w << "x" << k.h;
    }
}

TEST_F(BadInput, OpeningAgainStartsAfresh)
{
    canvas c(7, 5);
    ASSERT_TRUE(c.load_font(sans, 12));
    c << color(9, 8, 7) << move_to(1, 1) << box(3, 3);
    ASSERT_TRUE(c.open(7, 5));
    EXPECT_TRUE(painted(c).empty());
    EXPECT_EQ((pt{c.x(), c.y()}), (pt{3, 2}));
    EXPECT_FALSE(c.open(70000, 1));  // refused: the old surface is gone
    EXPECT_FALSE(probe::has_surface(c));
    EXPECT_FALSE(c.open(0xffffffffu, 0xffffffffu));
    ASSERT_TRUE(c.open(3, 3));
    EXPECT_TRUE(probe::has_font(c));
    EXPECT_EQ(genv_test::rgb(probe::colour(c)), genv_test::rgb(9, 8, 7));
    c << move_to(0, 0) << dot;
    EXPECT_EQ(painted(c), (std::vector<pt>{{0, 0}}));
}

TEST_F(BadInput, BlitsBetweenCanvasesWithoutPixelsDoNothing)
{
    // Without a surface is covered in lines_test; these have surfaces without pixels.
    canvas full(6, 4), empty_wide(6, 0), empty_high(0, 4), none;
    genv_test::fill(full, blue);
    const canvas before(full);
    for (canvas* c : {&empty_wide, &empty_high, &none}) {
        for (bool transparent : {false, true}) {
            c->set_transparent(transparent);
            full.set_transparent(transparent);
            for (int a : {-1, 0, INT_MIN, INT_MAX}) {
                full.blitfrom(*c, a, a, a, a, a, a);
                c->blitfrom(full, a, a, a, a, a, a);
                c->blitfrom(*c, a, a, a, a, a, a);
            }
        }
        EXPECT_EQ(genv_test::first_difference(full, before), "");
    }
}

TEST_F(BadInput, EveryByteValueInBothFontsAndEveryFace)
{
    // Bytes 1-255 one by one in DejaVu Sans are in text_test; here all 256 in one text,
    // a NUL among them (TrueType text ends there, as its width does), in every face.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>((b + 1) & 255);  // 1..255, then NUL
    const std::string with_tail = all + "tail";
    for (const char* face :
         {"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSansMono.ttf"})
        for (bool aa : {false, true}) {
            canvas c(16383, 2), d(400, 60);
            ASSERT_TRUE(d.load_font(dejavu + face, 14, aa));
            EXPECT_EQ(d.twidth(with_tail), d.twidth(all)) << face;
            probe::set_pen(d, 0, 0);
            d.draw_text(with_tail);
            EXPECT_EQ(d.x(), d.twidth(all)) << face;
            probe::set_pen(c, 0, 0);
            c.draw_text(with_tail);  // the built-in font: 2 rows are too few for any line
            EXPECT_EQ(c.x(), 0);
        }
    canvas builtin(2100, 20);
    probe::set_pen(builtin, 0, 13);
    builtin.draw_text(with_tail);  // 260 cells wide: '\n' is byte 10, so it draws 9
    EXPECT_EQ(builtin.x(), 9 * 8);
}

TEST_F(BadInput, CoordinatesOfEveryTypeThatAreNoNumbersOrTooLarge)
{
    // Doubles are covered in operators_test; float, long double and unsigned here.
    canvas c(13, 9);
    const auto from_centre = [&](auto x, auto y) {
        probe::set_pen(c, 6, 4);
        c << move_to(x, y);
        return pt{c.x(), c.y()};
    };
    EXPECT_EQ(from_centre(std::numeric_limits<float>::quiet_NaN(), 1.0f), (pt{6, 4}));
    EXPECT_EQ(from_centre(-std::numeric_limits<float>::infinity(), 1), (pt{6, 4}));
    EXPECT_EQ(from_centre(FLT_MAX, -FLT_MAX), (pt{6, 4}));
    EXPECT_EQ(from_centre(1e4000L, 2.0L), (pt{6, 4}));
    EXPECT_EQ(from_centre(-std::numeric_limits<long double>::quiet_NaN(), 0), (pt{6, 4}));
    EXPECT_EQ(from_centre(std::numeric_limits<unsigned long long>::max(), 3u), (pt{6, 4}));
    EXPECT_EQ(from_centre(-0.0f, 8.999L), (pt{0, 8}));
    for (auto target : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        canvas d(13, 9);
        d << move_to(6, 4) << line_to(target, 4.0f);  // runs to the edge and stops there
        EXPECT_EQ(painted(d).size(), 7u);
    }
    canvas e(13, 9);
    // nowhere: up and out
    e << move_to(6, 0) << line_to(6.0L, std::numeric_limits<long double>::quiet_NaN());
    EXPECT_EQ(painted(e), (std::vector<pt>{{6, 0}}));
}

// Must stay last: it reads the input's events (which end at once without a screen).
TEST_F(BadInput, TimerPeriodsOutOfRangeStopItOrWaitLong)
{
    ASSERT_TRUE(gout.open(32, 24));
    const int marker = 424242;
    const auto next_is_marker = [&] {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        e.user.code = marker;
        SDL_PushEvent(&e);
        event ev = nullev;
        gin >> ev;
        return ev.type == ev_timer && ev.time == marker;
    };
    for (int i = 0; i < 1000; ++i) gin.timer(1 + i % 3);  // re-armed over and over
    for (int period : {INT_MIN, -1, 0}) {
        gin.timer(5);
        SDL_Delay(20);
        gin.timer(period);
        SDL_Delay(30);
        SDL_Event queued[128];
        while (SDL_PeepEvents(queued, 128, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {}
        SDL_Delay(30);
        EXPECT_TRUE(next_is_marker()) << "a tick came after timer(" << period << ")";
    }
    gin.timer(INT_MAX);  // the first tick in 24 days
    SDL_Delay(30);
    EXPECT_TRUE(next_is_marker());
    gin.timer(0);
}

}  // namespace
