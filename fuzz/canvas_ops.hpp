// canvas_ops.hpp - sequences of canvas operations replayed on three canvases, with the
// checks every operation's result and every canvas must pass afterwards. The fuzzer
// replays the sequences it decodes from its input; the regression test replays a
// table of them.
//
//     genv_ops::world::prepare(folder);      // once: writes the files that are no font
//     genv_ops::world w(folder);
//     std::string broken = w.apply(step);    // empty, or what went wrong
//
// Header-only; the program must link genv and tests/support/probe.cpp.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_FUZZ_CANVAS_OPS_HPP
#define GENV_FUZZ_CANVAS_OPS_HPP

#include <SDL.h>             // SDL_Surface, SDL_SRCCOLORKEY, SDL_MapRGB
#include <sys/stat.h>        // mkdir, mkfifo
#include <algorithm>         // std::max, std::min
#include <climits>           // INT_MAX
#include <cmath>             // std::isnan, std::trunc
#include <cstdint>           // std::uint32_t
#include <cstdio>            // std::remove
#include <fstream>           // std::ifstream, std::ofstream
#include <iterator>          // std::istreambuf_iterator
#include <initializer_list>  // std::initializer_list
#include <memory>            // std::unique_ptr
#include <random>            // std::mt19937
#include <sstream>           // std::ostringstream
#include <string>            // std::string
#include <utility>           // std::pair, std::move
#include <vector>            // std::vector

#include "graphics.hpp"
#include "probe.hpp"

namespace genv_ops {

// The font files a step can load: three DejaVu faces, a monospaced one, and files
// that are no font (created by `world` in its folder).
// clang-format off
enum font_file {
    sans, sans_oblique, serif_italic, mono,
    missing_file, a_directory, empty_file, random_bytes, a_fifo, cut_at_2000, cut_at_100000,
    damaged,  // DejaVu Sans with noise over parts of its glyph outlines: it opens
    font_file_count
};

// Where a step saves: a new file in the folder, and places no file can be written.
enum save_target {
    new_file, missing_folder, onto_directory, under_proc, under_a_file, empty_name, onto_fifo,
    save_target_count
};

// What a step loads: an 11 x 7 picture that `world` saved, the same cut short or with
// a header claiming 100000 x 100000 pixels, and files that are no picture.
enum load_source {
    picture, picture_cut_short, picture_claiming_huge, no_file, folder_not_file, empty, noise, fifo, a_font,
    load_source_count
};
// clang-format on

// Every kind of step, with the public calls of genv's header it makes: canvas members
// (canvas for a constructor) and drawing operators. The regression test reads the
// header and fails when one of its canvas calls or operators is in no entry, so a new
// drawing call cannot go unfuzzed. A new entry needs a case in `world::apply`, in the
// fuzzer's decoder and in `describe` (their switches have no default, and a case left
// out is an error: -Werror=switch). A kind's place in the list is its code in the
// fuzzer's input, so a new entry goes at the end: the seeds keep their meaning.
#define GENV_CANVAS_OPS(X)                            \
    X(open, "open width height")                      \
    X(construct, "canvas ~canvas")                    \
    X(set_color, "set_color")                         \
    X(move_point, "move_point")                       \
    X(draw_dot, "draw_dot")                           \
    X(draw_line, "draw_line")                         \
    X(draw_box, "draw_box")                           \
    X(move_to, "move_to")                             \
    X(line_to, "line_to")                             \
    X(move_to_real, "move_to")                        \
    X(line_to_real, "line_to")                        \
    X(box, "box call_with_rel")                       \
    X(color, "color")                                 \
    X(dot, "dot")                                     \
    X(text, "text")                                   \
    X(text_char, "text")                              \
    X(blitfrom, "blitfrom")                           \
    X(set_transparent, "set_transparent transparent") \
    X(copy, "canvas")                                 \
    X(assign, "operator=")                            \
    X(draw_text, "draw_text")                         \
    X(load_font, "load_font")                         \
    X(twidth, "twidth")                               \
    X(metrics, "cascent cdescent")                    \
    X(save, "save")                                   \
    X(pen_at, "x y")                                  \
    X(refresh, "refresh")                             \
    X(load, "load")

enum class kind {
#define GENV_CANVAS_OP_KIND(name, calls) name,
    GENV_CANVAS_OPS(GENV_CANVAS_OP_KIND)
#undef GENV_CANVAS_OP_KIND
};
// How many kinds there are.
constexpr int kind_count = 0
#define GENV_CANVAS_OP_ONE(name, calls) +1
    GENV_CANVAS_OPS(GENV_CANVAS_OP_ONE)
#undef GENV_CANVAS_OP_ONE
    ;
// The kinds the seeds were written with keep their codes: new kinds come after load.
static_assert(static_cast<int>(kind::load) == 27, "a new kind of step goes at the end of GENV_CANVAS_OPS");

// The header's calls each kind of step makes, space-separated, by kind.
inline const char* const kind_calls[] = {
#define GENV_CANVAS_OP_CALLS(name, calls) calls,
    GENV_CANVAS_OPS(GENV_CANVAS_OP_CALLS)
#undef GENV_CANVAS_OP_CALLS
};

// One operation on canvas `on`; `other` is the second canvas of a blit, copy or assignment.
struct step {
    kind what = kind::refresh;
    int on = 0;
    int other = 0;
    long long n[6] = {0, 0, 0, 0, 0, 0};  // integer arguments in the order of the call
    double r[2] = {0, 0};                 // real coordinates
    std::string bytes;                    // text
};

// Constructors that read like the calls they stand for.
namespace steps {
inline step make(kind k, int on, std::initializer_list<long long> n = {}, int other = 0)
{
    step s;
    s.what = k, s.on = on, s.other = other;
    int i = 0;
    for (long long v : n) s.n[i++] = v;
    return s;
}
inline step open(int on, unsigned w, unsigned h) { return make(kind::open, on, {w, h}); }
inline step construct(int on, int w, int h) { return make(kind::construct, on, {w, h}); }
inline step set_color(int on, int r, int g, int b) { return make(kind::set_color, on, {r, g, b}); }
inline step move_point(int on, int dx, int dy) { return make(kind::move_point, on, {dx, dy}); }
inline step draw_dot(int on) { return make(kind::draw_dot, on); }
inline step draw_line(int on, int dx, int dy) { return make(kind::draw_line, on, {dx, dy}); }
inline step draw_box(int on, int dx, int dy) { return make(kind::draw_box, on, {dx, dy}); }
inline step move_to(int on, int x, int y) { return make(kind::move_to, on, {x, y}); }
inline step line_to(int on, int x, int y) { return make(kind::line_to, on, {x, y}); }
inline step move_to_real(int on, double x, double y)
{
    step s = make(kind::move_to_real, on);
    s.r[0] = x, s.r[1] = y;
    return s;
}
inline step line_to_real(int on, double x, double y)
{
    step s = make(kind::line_to_real, on);
    s.r[0] = x, s.r[1] = y;
    return s;
}
inline step box(int on, int w, int h) { return make(kind::box, on, {w, h}); }
inline step color(int on, int r, int g, int b) { return make(kind::color, on, {r, g, b}); }
inline step dot(int on) { return make(kind::dot, on); }
inline step text(int on, std::string t)
{
    step s = make(kind::text, on);
    s.bytes = std::move(t);
    return s;
}
inline step text_char(int on, char c) { return make(kind::text_char, on, {static_cast<unsigned char>(c)}); }
inline step blitfrom(int on, int src, int x, int y, int w, int h, int dx, int dy)
{
    return make(kind::blitfrom, on, {x, y, w, h, dx, dy}, src);
}
inline step set_transparent(int on, bool t) { return make(kind::set_transparent, on, {t}); }
inline step copy(int on, int src) { return make(kind::copy, on, {}, src); }
inline step assign(int on, int src) { return make(kind::assign, on, {}, src); }
inline step draw_text(int on, std::string t)
{
    step s = make(kind::draw_text, on);
    s.bytes = std::move(t);
    return s;
}
inline step load_font(int on, font_file f, int size, bool aa = true)
{
    return make(kind::load_font, on, {f, size, aa});
}
inline step twidth(int on, std::string t)
{
    step s = make(kind::twidth, on);
    s.bytes = std::move(t);
    return s;
}
inline step metrics(int on) { return make(kind::metrics, on); }
inline step save(int on, save_target t) { return make(kind::save, on, {t}); }
// Puts the pen where TrueType text can leave it: column x (at or beyond the right
// edge), row y on the surface.
inline step pen_at(int on, int x, int y) { return make(kind::pen_at, on, {x, y}); }
inline step refresh(int on) { return make(kind::refresh, on); }
inline step load(int on, load_source from) { return make(kind::load, on, {from}); }
}  // namespace steps

// A step as C++ source, for turning a finding into a row of the regression table.
inline std::string describe(const step& s)
{
    static const char* const names[] = {
#define GENV_CANVAS_OP_NAME(name, calls) #name,
        GENV_CANVAS_OPS(GENV_CANVAS_OP_NAME)
#undef GENV_CANVAS_OP_NAME
    };
    static_assert(sizeof names / sizeof names[0] == kind_count, "one name per kind");
    std::ostringstream os;
    os.precision(17);
    os << names[static_cast<int>(s.what)] << "(" << s.on;
    const auto ints = [&](int count) {
        for (int i = 0; i < count; ++i) os << ", " << s.n[i];
    };
    const auto quoted = [&] {
        os << ", \"";
        for (unsigned char ch : s.bytes) {
            const char* hex = "0123456789abcdef";
            if (ch >= 32 && ch < 127 && ch != '"' && ch != '\\' && ch != '?') os << ch;
            else os << "\\x" << hex[ch >> 4] << hex[ch & 15] << "\" \"";
        }
        os << "\"";
    };
    switch (s.what) {
    // clang-format off
    case kind::open: case kind::construct: case kind::move_point: case kind::draw_line: case kind::draw_box:
    case kind::move_to: case kind::line_to: case kind::box: case kind::pen_at: ints(2); break;
    case kind::set_color: case kind::color: case kind::load_font: ints(3); break;
    case kind::text_char: case kind::set_transparent: case kind::save: case kind::load: ints(1); break;
    case kind::move_to_real: case kind::line_to_real: os << ", " << s.r[0] << ", " << s.r[1]; break;
    case kind::text: case kind::draw_text: case kind::twidth: quoted(); break;
    case kind::blitfrom: os << ", " << s.other; ints(6); break;
    case kind::copy: case kind::assign: os << ", " << s.other; break;
    case kind::draw_dot: case kind::dot: case kind::metrics: case kind::refresh: break;  // no arguments
        // clang-format on
    }
    os << ")";
    return os.str();
}

// Three canvases, what each should be like, and the fixture files.
class world {
public:
    static constexpr int canvases = 3;

    // Three canvases without surfaces; `folder` holds the files that `prepare` wrote.
    explicit world(const std::string& folder)
        // clang-format off
        : folder_(folder), fonts_(font_paths(folder)),
          pictures_{folder + "/picture.bmp", folder + "/picture-cut.bmp", folder + "/picture-huge.bmp",
                    fonts_[missing_file], fonts_[a_directory], fonts_[empty_file], fonts_[random_bytes],
                    fonts_[a_fifo], fonts_[sans]}
    // clang-format on
    {
        for (auto& c : c_) c = std::make_unique<genv::canvas>();
    }

    // Writes the files that are no font (and a plain file) into the existing `folder`.
    static void prepare(const std::string& folder)
    {
        const std::vector<std::string> fonts = font_paths(folder);
        mkdir(fonts[a_directory].c_str(), 0700);
        mkfifo(fonts[a_fifo].c_str(), 0600);  // opening it for reading or writing would wait
        std::ofstream{fonts[empty_file]};
        std::ofstream noise(fonts[random_bytes], std::ios::binary);
        std::mt19937 rng(2749);
        for (int i = 0; i < 8192; ++i) noise.put(static_cast<char>(rng()));
        for (auto [which, bytes] :
             {std::pair<int, std::size_t>{cut_at_2000, 2000}, {cut_at_100000, 100000}}) {
            std::ifstream in(fonts[sans], std::ios::binary);
            std::string head(bytes, '\0');
            in.read(&head[0], static_cast<std::streamsize>(bytes));
            std::ofstream(fonts[which], std::ios::binary) << head;
        }
        std::ifstream in(fonts[sans], std::ios::binary);
        std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::size_t at = 60000; at + 2000 < 600000 && at + 2000 < whole.size(); at += 20000)
            for (std::size_t k = at; k < at + 2000; ++k) whole[k] = static_cast<char>(rng());
        std::ofstream(fonts[damaged], std::ios::binary) << whole;
        std::ofstream(folder + "/plain-file") << "not a folder";

        genv::canvas picture(11, 7);
        picture << genv::color(255, 0, 0) << genv::move_to(0, 0) << genv::line_to(10, 6)
                << genv::color(0, 0, 255) << genv::box(-3, 2);
        picture.save(folder + "/picture.bmp");
        std::ifstream saved(folder + "/picture.bmp", std::ios::binary);
        std::string bmp((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        std::ofstream(folder + "/picture-cut.bmp", std::ios::binary) << bmp.substr(0, bmp.size() - 20);
        // 100000 wide and high
        for (int at : {18, 22}) bmp.replace(at, 4, std::string("\xa0\x86\x01\x00", 4));
        std::ofstream(folder + "/picture-huge.bmp", std::ios::binary) << bmp;
    }

    static std::vector<std::string> font_paths(const std::string& folder)
    {
        const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
        // clang-format off
        return {dejavu + "DejaVuSans.ttf", dejavu + "DejaVuSans-Oblique.ttf",
                dejavu + "DejaVuSerif-Italic.ttf",
                dejavu + "DejaVuSansMono.ttf", folder + "/missing.ttf", folder + "/folder.ttf",
                folder + "/empty.ttf", folder + "/noise.ttf", folder + "/fifo", folder + "/cut2000.ttf",
                folder + "/cut100000.ttf", folder + "/damaged.ttf"};
    }
    // clang-format on

    genv::canvas& at(int i) { return *c_[i]; }
    const std::string& font_path(font_file f) const { return fonts_[f]; }

    // Carries out the step; empty when its result and every canvas are as they must be.
    std::string apply(const step& s)
    {
        using genv_test::probe;
        const int i = index(s.on), j = index(s.other);
        genv::canvas& c = *c_[i];
        model& m = m_[i];
        const int w = c.width(), h = c.height();
        const int x0 = c.x(), y0 = c.y();
        const auto inside = [&](long long x, long long y) { return x >= 0 && y >= 0 && x < w && y < h; };
        const bool pen_inside = inside(x0, y0);
        std::ostringstream fail;
        const auto pen = [&] {
            std::ostringstream os;
            os << "pen (" << c.x() << ", " << c.y() << ")";
            return os.str();
        };
        const auto arg = [&](int k) { return static_cast<int>(s.n[k]); };

        switch (s.what) {
        case kind::open: {
            const unsigned ww = static_cast<unsigned>(s.n[0]), hh = static_cast<unsigned>(s.n[1]);
            const bool ok = c.open(ww, hh);
            if (ok != (ww <= 16383 && hh <= 32767)) fail << "open gave " << ok;
            else if (ok
                     && (c.width() != int(ww) || c.height() != int(hh) || c.x() != int(ww / 2)
                         || c.y() != int(hh / 2)))
                fail << "opened " << c.width() << "x" << c.height() << ", " << pen();
            if (ok) m.pen_may_be_right = false;
            break;
        }
        case kind::construct: {
            c_[i] = std::make_unique<genv::canvas>(arg(0), arg(1));
            const bool can = s.n[0] >= 0 && s.n[0] <= 16383 && s.n[1] >= 0 && s.n[1] <= 32767;
            if (probe::has_surface(*c_[i]) != can) fail << "constructed with surface " << !can;
            m = model{};
            break;
        }
        case kind::set_color:
        case kind::color: {
            if (s.what == kind::set_color) c.set_color(arg(0), arg(1), arg(2));
            else c << genv::color(arg(0), arg(1), arg(2));
            const std::uint32_t want = (std::uint32_t(arg(0) & 255) << 16)
                                       | (std::uint32_t(arg(1) & 255) << 8) | std::uint32_t(arg(2) & 255);
            if (probe::colour(c) != want) fail << "colour " << genv_test::rgb(probe::colour(c));
            break;
        }
        case kind::move_point: {
            const bool ok = c.move_point(arg(0), arg(1));
            const long long tx = static_cast<long long>(x0) + s.n[0],
                            ty = static_cast<long long>(y0) + s.n[1];
            if (ok != inside(tx, ty)) fail << "move_point gave " << ok;
            else if (ok ? c.x() != tx || c.y() != ty : c.x() != x0 || c.y() != y0)
                fail << "moved to " << pen();
            if (ok) m.pen_may_be_right = false;
            break;
        }
        case kind::move_to:
        case kind::move_to_real: {
            long long tx = s.n[0], ty = s.n[1];
            bool reachable = inside(tx, ty);
            if (s.what == kind::move_to) c << genv::move_to(arg(0), arg(1));
            else {
                c << genv::move_to(s.r[0], s.r[1]);
                // A coordinate truncates toward zero: -0.5 is column 0.
                const auto lands = [](double v, int size) { return v > -1.0 && std::trunc(v) < size; };
                reachable = lands(s.r[0], w) && lands(s.r[1], h);
                if (reachable)
                    tx = static_cast<long long>(std::trunc(s.r[0])),
                    ty = static_cast<long long>(std::trunc(s.r[1]));
            }
            if (reachable ? c.x() != tx || c.y() != ty : c.x() != x0 || c.y() != y0)
                fail << "moved to " << pen();
            if (reachable) m.pen_may_be_right = false;
            break;
        }
        case kind::draw_dot:
        case kind::dot:
            if (s.what == kind::dot) c << genv::dot;
            else c.draw_dot();
            if (pen_inside && probe::pixel(c, x0, y0) != probe::colour(c)) fail << "no dot under the pen";
            if (c.x() != x0 || c.y() != y0) fail << "the dot moved the " << pen();
            break;
        case kind::draw_line:
        case kind::line_to:
        case kind::line_to_real: {
            long long tx = x0 + s.n[0], ty = y0 + s.n[1];
            if (s.what == kind::draw_line) c.draw_line(arg(0), arg(1));
            else if (s.what == kind::line_to) c << genv::line_to(arg(0), arg(1)), tx = s.n[0], ty = s.n[1];
            else c << genv::line_to(s.r[0], s.r[1]), tx = -1;  // only the pen's landing is checked
            if (pen_inside && inside(tx, ty) && (c.x() != tx || c.y() != ty))
                fail << "line ended at " << pen();
            if (!pen_inside && (c.x() != x0 || c.y() != y0))
                fail << "a line from outside moved the " << pen();
            if (pen_inside && probe::pixel(c, x0, y0) != probe::colour(c))
                fail << "the line left out its start";
            break;
        }
        case kind::draw_box:
        case kind::box: {
            // The far corner: the step itself, or the size shortened by one toward zero.
            const auto step_of = [&](int k) {
                return s.what == kind::draw_box ? s.n[k] : s.n[k] - (s.n[k] > 0) + (s.n[k] < 0);
            };
            const bool called = s.what == kind::draw_box || s.n[0] != 0 || s.n[1] != 0;
            const long long tx = x0 + step_of(0), ty = y0 + step_of(1);
            if (s.what == kind::draw_box) c.draw_box(arg(0), arg(1));
            else c << genv::box(arg(0), arg(1));
            if (!called || !inside(tx, ty)) {
                if (c.x() != x0 || c.y() != y0) fail << "a box not drawn moved the " << pen();
            } else if (c.x() != tx || c.y() != ty) {
                fail << "box ended at " << pen();
            } else {
                // The first corner where the canvas holds it (the pen may have been off it).
                const int cx = static_cast<int>(std::min<long long>(std::max(x0, 0), w - 1));
                const int cy = static_cast<int>(std::min<long long>(std::max(y0, 0), h - 1));
                if (probe::pixel(c, cx, cy) != probe::colour(c)
                    || probe::pixel(c, c.x(), c.y()) != probe::colour(c))
                    fail << "box left out a corner";
                m.pen_may_be_right = false;
            }
            break;
        }
        case kind::text:
        case kind::text_char:
        case kind::draw_text: {
            const std::string t =
                s.what == kind::text_char ? std::string(1, static_cast<char>(s.n[0])) : s.bytes;
            const bool ttf = probe::has_font(c);
            const int advance = ttf ? c.twidth(t) : 0;
            if (s.what == kind::text) c << genv::text(t);
            else if (s.what == kind::text_char) c << genv::text(static_cast<char>(s.n[0]));
            else c.draw_text(t);
            if (ttf && probe::has_surface(c)) {
                const long long moved = static_cast<long long>(x0) + advance;
                if (c.y() != y0 || (c.x() != x0 && c.x() != (moved > INT_MAX ? INT_MAX : moved)))
                    fail << "TrueType text of width " << advance << " took the pen from (" << x0 << ", " << y0
                         << ") to (" << c.x() << ", " << c.y() << ")";
                m.pen_may_be_right = true;
            }
            break;
        }
        case kind::blitfrom: {
            const genv::canvas& src = *c_[j];
            c.blitfrom(src, arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
            if (c.x() != x0 || c.y() != y0) fail << "the blit moved the " << pen();
            // A transparent source keeps black as its key, copied or not.
            const SDL_Surface* from = probe::surface(src);
            if (src.transparent() && from != nullptr
                && (!(from->flags & SDL_SRCCOLORKEY)
                    || from->format->colorkey != SDL_MapRGB(from->format, 0, 0, 0)))
                fail << "the transparent source has no black colour key";
            break;
        }
        case kind::set_transparent:
            c.set_transparent(s.n[0] != 0);
            if (c.transparent() != (s.n[0] != 0)) fail << "transparency not kept";
            break;
        case kind::copy:
            c_[i] = std::make_unique<genv::canvas>(*c_[j]);
            m_[i] = m_[j];
            break;
        case kind::assign:
            c = *c_[j];
            m_[i] = m_[j];
            break;
        case kind::load_font: {
            const font_file f = static_cast<font_file>(index(s.n[0], font_file_count));
            const int size = arg(1);
            const bool aa = s.n[2] != 0;
            const bool ok = c.load_font(fonts_[f], size, aa);
            if (ok != probe::has_font(c)) fail << "load_font gave " << ok;
            const bool bad_file = f >= missing_file && f <= cut_at_2000;
            if (ok && bad_file) fail << "a file that is no font loaded";
            if (ok && size > INT_MAX / 64) fail << "a size SDL_ttf cannot take loaded";
            if (!ok && !bad_file && f != cut_at_100000 && size >= -1000000 && size <= 1000)
                fail << "a good font did not load at size " << size;
            if (ok) {
                m.font_name = fonts_[f];
                m.font_size = size < 0 ? 16 : size;
                if (probe::antialias(c) != aa) fail << "antialias not kept";
            }
            break;
        }
        case kind::twidth:
            if (c.twidth(s.bytes) < 0) fail << "negative width";
            break;
        case kind::metrics:
            if (!probe::has_font(c) && (c.cascent() != 13 || c.cdescent() != 4))
                fail << "built-in font metrics";
            else if (c.cascent() < 0 || c.cdescent() < 0) fail << "negative font metrics";
            break;
        case kind::save: {
            const save_target t = static_cast<save_target>(index(s.n[0], save_target_count));
            // clang-format off
            const std::string where[] = {folder_ + "/saved.bmp", folder_ + "/no-such-folder/x.bmp", folder_,
                                         "/proc/genv-saved.bmp", folder_ + "/plain-file/x.bmp", "",
                                         fonts_[a_fifo]};
            // clang-format on
            const bool ok = c.save(where[t]);
            if (ok && (t != new_file || !probe::has_surface(c)))
                fail << "save to " << where[t] << " reported success";
            if (t == new_file) std::remove(where[t].c_str());
            break;
        }
        case kind::pen_at:
            if (w > 0 && h > 0) {
                probe::set_pen(c, std::max(arg(0), w), std::min(std::max(arg(1), 0), h - 1));
                m.pen_may_be_right = true;
            }
            break;
        case kind::load: {
            const auto from = static_cast<load_source>(index(s.n[0], load_source_count));
            const bool ok = c.load(pictures_[from]);
            if (ok != (from == picture)) fail << "load of " << pictures_[from] << " gave " << ok;
            else if (ok && (c.width() != 11 || c.height() != 7 || c.x() != 5 || c.y() != 3))
                fail << "loaded " << c.width() << "x" << c.height() << ", " << pen();
            else if (!ok && (c.width() != w || c.height() != h || c.x() != x0 || c.y() != y0))
                fail << "a failed load changed the canvas to " << c.width() << "x" << c.height() << ", "
                     << pen();
            if (ok) m.pen_may_be_right = false;
            break;
        }
        case kind::refresh:
            c << genv::refresh;
            if (c.x() != x0 || c.y() != y0) fail << "refresh moved the " << pen();
            break;
        }
        if (!fail.str().empty()) return describe(s) + ": " + fail.str();
        const std::string broken = check();
        return broken.empty() ? broken : describe(s) + ": " + broken;
    }

    // Empty when every canvas is sound: its pen on its surface (beyond the right edge
    // only after TrueType text), colour in the low 24 bits, font file and size as loaded.
    std::string check() const
    {
        using genv_test::probe;
        std::ostringstream os;
        for (int i = 0; i < canvases; ++i) {
            const genv::canvas& c = *c_[i];
            const model& m = m_[i];
            const int w = c.width(), h = c.height();
            if (!probe::has_surface(c) && (w != 0 || h != 0))
                os << "canvas " << i << " is " << w << "x" << h << " without a surface; ";
            if (probe::has_surface(c) && w > 0 && h > 0) {
                if (c.y() < 0 || c.y() >= h || c.x() < 0 || (c.x() >= w && !m.pen_may_be_right))
                    os << "canvas " << i << " (" << w << "x" << h << ") has its pen at (" << c.x() << ", "
                       << c.y() << "); ";
            }
            if (probe::colour(c) >> 24 != 0)
                os << "canvas " << i << " colour " << genv_test::rgb(probe::colour(c)) << "; ";
            if (probe::has_font(c)
                && (probe::font_name(c) != m.font_name || probe::font_size(c) != m.font_size))
                os << "canvas " << i << " font " << probe::font_name(c) << " at " << probe::font_size(c)
                   << " instead of " << m.font_name << " at " << m.font_size << "; ";
        }
        return os.str();
    }

private:
    struct model {
        bool pen_may_be_right = false;  // TrueType text may have left the pen beyond the right edge
        std::string font_name;
        int font_size = 0;
    };

    static int index(long long v, int count = canvases)
    {
        const long long k = v % count;
        return static_cast<int>(k < 0 ? k + count : k);
    }

    std::string folder_;
    std::vector<std::string> fonts_;
    std::string pictures_[load_source_count];
    std::unique_ptr<genv::canvas> c_[canvases];
    model m_[canvases];
};

}  // namespace genv_ops

#endif
