// graphics.hpp - genv, a tiny graphics environment over SDL 1.2, with TrueType text on FreeType
//
// A drawable pixel canvas with a pen and a current colour, stream-style drawing
// operators, a built-in 8x17 bitmap font and TrueType text, the screen `gout`
// and the input `gin` (keys, mouse, a periodic timer):
//
//     #include "graphics.hpp"
//     using namespace genv;
//
//     int main()
//     {
//         gout.open(800, 600);
//         gin.timer(40);
//         event ev;
//         while (gin >> ev && ev.keycode != key_escape) {
//             if (ev.type == ev_timer)
//                 gout << move_to(10, 20) << color(255, 100, 100) << dot << refresh;
//         }
//         return 0;
//     }
//
// The guide, docs/guide.md in the sources, explains it line by line.
//
// Coordinates are pixels, origin at the top-left corner, x to the right, y down.
// Colours are three 0-255 channels; a canvas keeps the low 8 bits of each.
// Text is a byte string; the built-in font draws ISO-8859-2 (Latin-2) glyphs. Every
// other string genv takes as text (TrueType text, the window's caption, utf8_to_latin2's
// argument) is read as UTF-8 when it is valid UTF-8, else as Windows-1250, the whole
// string; file names so on Windows, with the system's code page for Windows-1250.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_GRAPHICS_HPP
#define GENV_GRAPHICS_HPP

// genv is C++17. Visual C++ reports its standard in _MSVC_LANG (__cplusplus stays
// 199711L there unless /Zc:__cplusplus is given).
#if defined(_MSVC_LANG) && _MSVC_LANG > __cplusplus
#define GENV_CPLUSPLUS _MSVC_LANG
#else
#define GENV_CPLUSPLUS __cplusplus
#endif
#if GENV_CPLUSPLUS < 201703L
#error "genv needs C++17 or newer: compile with -std=c++17 (Visual C++: /std:c++17)"
#endif
#undef GENV_CPLUSPLUS

// This header's version of genv, MAJOR.MINOR.PATCH (CHANGELOG.md): MAJOR grows when a
// program built for the one before may no longer build or link, MINOR when calls are
// added, PATCH for mends alone. GENV_VERSION is the three as one number for #if
// (10000 * MAJOR + 100 * MINOR + PATCH: 1.2.3 is 10203); GENV_VERSION_STRING is "1.2.3".
#define GENV_VERSION_MAJOR 1
#define GENV_VERSION_MINOR 0
#define GENV_VERSION_PATCH 0
#define GENV_VERSION (GENV_VERSION_MAJOR * 10000 + GENV_VERSION_MINOR * 100 + GENV_VERSION_PATCH)
#define GENV_VERSION_STRING "1.0.0"

#include <climits>      // INT_MIN, INT_MAX
#include <cstdint>      // std::uint32_t
#include <string>       // std::string
#include <type_traits>  // std::is_floating_point, std::is_signed, std::is_invocable

struct SDL_Surface;

namespace genv {

namespace truetype {
struct font;  // a TrueType font at one size (library-internal)
}

// ---------------------------------------------------------------------------
// Canvas
// ---------------------------------------------------------------------------

// A pixel surface (32 bits per pixel, 0x00RRGGBB) with a pen, a current colour,
// a transparency flag for copies onto other canvases and an optional TrueType
// font. Open it (constructor with a size, or `open`) before drawing; pen and
// drawing calls on a canvas without a surface do nothing.
class canvas {
public:
    // A canvas without a surface; colour white, built-in font.
    canvas();
    // A canvas with a new black surface of width x height pixels, pen in the centre.
    canvas(int width, int height);
    // A deep copy: own pixels, same pen, colour, flags; the font file is opened again.
    canvas(const canvas& other);
    // Deep copy with the copy constructor's meaning.
    canvas& operator=(const canvas& other);
    virtual ~canvas();

    // Replaces the surface with a black one of width x height pixels and puts the pen
    // in its centre; false (and no surface) when it cannot be made. Widths above
    // 16383 and heights above 32767 pixels cannot be made.
    bool open(unsigned int width, unsigned int height);
    // Writes the surface to a BMP file; false when the file cannot be written.
    bool save(const std::string& file) const;
    // Reads a BMP file (what `save` writes, and uncompressed BMPs of 1 to 32 bits per
    // pixel): the canvas gets a surface of the picture's size holding its pixels and
    // the pen in its centre; colour, font and transparency stay. False, and the canvas
    // unchanged, when the file cannot be read, is no such picture, is cut short or is
    // larger than `open` allows; always false for the screen `gout`.
    bool load(const std::string& file);

    // Sets the current colour; each channel keeps its low 8 bits (256 -> 0, -1 -> 255).
    void set_color(int red, int green, int blue);
    // Moves the pen by (dx, dy) pixels; false (pen unchanged) if the target lies outside.
    bool move_point(int dx, int dy);
    // Sets the pixel under the pen to the current colour.
    void draw_dot();
    // Draws a one-pixel line from the pen along (dx, dy), both ends included; the pen
    // ends on the last pixel drawn, which is the end point unless the line left the surface.
    void draw_line(int dx, int dy);
    // Fills the rectangle between the pen and the opposite corner pen + (dx, dy), both
    // included, and moves the pen there; nothing happens if that corner lies outside.
    // A pen off the canvas (after TrueType text) still fills the part that is on it.
    void draw_box(int dx, int dy);
    // Copies the rectangle (x, y, w, h) of `src` to (dest_x, dest_y) of this canvas,
    // clipped to both canvases; -1 for x, y, w or h means 0, 0, the full width, the
    // full height. Another negative w or h is taken modulo 65536 (-2 is 65534: the
    // rest of the row or column). With the source transparent, its black pixels are
    // not copied, and from then on never: the source keeps black as its colour key
    // (also when nothing was copied), through set_transparent(false), until `open`,
    // `load` or a copy gives it new pixels. The pens do not move.
    void blitfrom(const canvas& src, int x, int y, int w, int h, int dest_x, int dest_y);

    // Whether black pixels of this canvas are left out when it is copied with `blitfrom`
    // (once it was the source of a transparent `blitfrom`, they are left out anyway).
    void set_transparent(bool on) { transp = on; }
    bool transparent() const { return transp; }

    // Pen column and row, pixels.
    int x() const { return pt_x; }
    int y() const { return pt_y; }
    // Size of the surface in pixels; 0 without a surface.
    int width() const;
    int height() const;

    // Shows the canvas: nothing for an off-screen canvas, the frame flip for the screen.
    virtual void refresh();

    // Calls `meth` with the size (vec_x, vec_y) shortened by one pixel toward zero in
    // each non-zero direction, so that a box of w x h covers exactly |w| x |h| pixels;
    // (0, 0) calls nothing.
    template <typename Method>
    void call_with_rel(Method meth, int vec_x, int vec_y)
    {
        if (vec_x == 0 && vec_y == 0) return;
        (this->*meth)(vec_x - sgn(vec_x), vec_y - sgn(vec_y));
    }

    // Text. In the built-in font the pen row is the row below the baseline: a line
    // uses 13 rows above the pen row and 4 from it down, and each byte advances the
    // pen 8 columns (a line feed returns to the start column 17 rows lower). In a
    // TrueType font the pen is the top-left corner and the text is UTF-8 (a text that is
    // not valid UTF-8 is read as Windows-1250); characters above U+FFFF draw as U+FFFD.
    void draw_text(const std::string& text);
    // Width of the text in pixels (the longest line, in the built-in font).
    int twidth(const std::string& text) const;
    // Rows above the pen row (built-in: 13) and from the pen row down (built-in: 4).
    int cascent() const;
    int cdescent() const;
    // Opens a TrueType font file at a point size (negative: 16); false when it cannot be
    // opened, and the canvas then writes in the built-in font; genv::last_error() then
    // says why (no such file, a folder, a file cut short, not a font, too large a size).
    bool load_font(const std::string& file, int size, bool antialias = true);

protected:
    // 1, -1 or 0 by the sign of `a`.
    template <typename T>
    static int sgn(const T& a)
    {
        return (a > T(0)) - (a < T(0));
    }

    int pt_x;                // pen column
    int pt_y;                // pen row
    SDL_Surface* buf;        // the pixels, owned; null = no surface
    std::uint32_t draw_clr;  // current colour as a pixel value, 0x00RRGGBB
    bool transp;             // black pixels are skipped when this canvas is blitted
    truetype::font* font;    // owned; null = the built-in font
    bool antialias;          // TrueType text blended (true) or solid (false)
    std::string font_name;   // file `font` was opened from
    int font_size;           // point size `font` was opened with
};

// Why the last load_font or gout.open that failed did, in one line of English, e.g.
// cannot load the font "arial.ttf" at size 20: there is no such file (...). Empty
// until one fails, and again after either succeeds.
//     if (!gout.load_font("LiberationSans-Regular.ttf", 20)) std::cerr << last_error() << '\n';
std::string last_error();

// ---------------------------------------------------------------------------
// Drawing operators: gout << move_to(x, y) << color(255, 0, 0) << dot;
// ---------------------------------------------------------------------------

namespace detail {

// A coordinate as the operators store it: truncated toward zero. Values beyond the
// int range saturate to INT_MIN or INT_MAX, and NaN becomes INT_MIN; all of these
// lie off every canvas.
template <typename T>
constexpr int to_coord(T v)
{
    static_assert(std::is_arithmetic<T>::value, "coordinates are numbers");
    if constexpr (std::is_floating_point<T>::value) {
        if (!(v >= static_cast<T>(INT_MIN))) return INT_MIN;  // also NaN
        if (v >= static_cast<T>(2147483648.0)) return INT_MAX;
        return static_cast<int>(v);
    } else if constexpr (std::is_signed<T>::value) {
        if (static_cast<long long>(v) < INT_MIN) return INT_MIN;
        if (static_cast<long long>(v) > INT_MAX) return INT_MAX;
        return static_cast<int>(v);
    } else {
        if (static_cast<unsigned long long>(v) > static_cast<unsigned long long>(INT_MAX)) return INT_MAX;
        return static_cast<int>(v);
    }
}

// target - pen without overflow, saturated to the int range.
constexpr int rel(int target, int pen) { return to_coord(static_cast<long long>(target) - pen); }

}  // namespace detail

// Applies a drawing operator to the canvas and returns the canvas, so chains run
// left to right. Anything callable with a canvas& is an operator; anything else (a
// string, a number) fails to compile with a message saying how to draw it as text.
template <typename Op>
inline canvas& operator<<(canvas& out, Op oper)
{
    static_assert(std::is_invocable<Op&, canvas&>::value,
                  "only drawing operators can be streamed into a canvas; to draw a string write "
                  "gout << text(\"Hello\"), to draw a number gout << text(std::to_string(42))");
    if constexpr (std::is_invocable<Op&, canvas&>::value) oper(out);
    return out;
}

// Sets the current colour (channels keep their low 8 bits).
struct color {
    int red, green, blue;
    color(int r, int g, int b) : red(r), green(g), blue(b) {}
    void operator()(canvas& out) const { out.set_color(red, green, blue); }
};

// Moves the pen to (x, y); a target outside the canvas leaves the pen where it was.
struct move_to {
    int pos_x, pos_y;
    template <typename X, typename Y>
    move_to(X x, Y y) : pos_x(detail::to_coord(x)), pos_y(detail::to_coord(y))
    {}
    void operator()(canvas& out) const
    {
        out.move_point(detail::rel(pos_x, out.x()), detail::rel(pos_y, out.y()));
    }
};

// Draws a line from the pen to (x, y) (it stops at the canvas's edge).
struct line_to {
    int pos_x, pos_y;
    template <typename X, typename Y>
    line_to(X x, Y y) : pos_x(detail::to_coord(x)), pos_y(detail::to_coord(y))
    {}
    void operator()(canvas& out) const
    {
        out.draw_line(detail::rel(pos_x, out.x()), detail::rel(pos_y, out.y()));
    }
};

// Fills |x| x |y| pixels from the pen, to the right/left and down/up by the signs.
struct box {
    int vec_x, vec_y;
    box(int x, int y) : vec_x(x), vec_y(y) {}
    void operator()(canvas& out) const { out.call_with_rel(&canvas::draw_box, vec_x, vec_y); }
};

// Draws the text at the pen (see canvas::draw_text).
struct text {
    std::string str;
    text(const std::string& s) : str(s) {}
    // The one-character text; a number is a character code, so text(0) is the byte 0
    // (a blank glyph in the built-in font) and text(42) is "*".
    text(char c) : str(1, c) {}
    void operator()(canvas& out) const { out.draw_text(str); }
};

// A named text streams without being copied.
inline canvas& operator<<(canvas& out, const text& t)
{
    out.draw_text(t.str);
    return out;
}

// Sets the pixel under the pen.
inline void dot(canvas& out) { out.draw_dot(); }
// Shows the canvas (the frame flip for the screen).
inline void refresh(canvas& out) { out.refresh(); }

// ---------------------------------------------------------------------------
// Text encodings: UTF-8 (source files, TrueType fonts), ISO-8859-2 (the built-in
// font) and Windows-1250 (key codes)
// ---------------------------------------------------------------------------

// A text as the built-in font's bytes: line feeds, printable ASCII and the ISO-8859-2
// letters and signs keep their meaning; every other character becomes '?'. The text is
// read by genv's one rule for text: UTF-8 when it is valid UTF-8, else Windows-1250
// (a whole text; a byte Windows-1250 leaves undefined becomes '?'), so a source saved
// in either encoding draws the same.
//     gout << text(utf8_to_latin2("árvíztűrő"));
std::string utf8_to_latin2(const std::string& utf8);
// The built-in font's ISO-8859-2 bytes as UTF-8, for TrueType fonts.
std::string latin2_to_utf8(const std::string& latin2);
// The UTF-8 text of the character a key press typed (`event::keycode`); empty for the
// special keys (key_up ... key_f15, Delete among them), releases (negative codes), 0,
// control keys (Tab, Enter, Backspace, Escape) and bytes Windows-1250 leaves
// undefined. A code from 128 to 255 is read as Windows-1250 (0xF5 is ő, 0x9A is š),
// a larger one as the Unicode character itself.
//     utf8_to_latin2(keycode_to_utf8(ev.keycode))  for the built-in font
//     keycode_to_utf8(ev.keycode)                  for a TrueType font
std::string keycode_to_utf8(int keycode);
// Removes the last character of a UTF-8 text, as Backspace does: one to four bytes,
// nothing from an empty text. Where the text is not valid UTF-8 it removes a broken
// sequence (a lead byte with the continuation bytes after it), or a single stray byte.
// (The built-in font's bytes are one per character: pop_back() is right for them.)
//     if (ev.keycode == key_backspace) utf8_pop_back(typed);
void utf8_pop_back(std::string& utf8);

// ---------------------------------------------------------------------------
// Screen
// ---------------------------------------------------------------------------

// The screen: a canvas whose surface is the display window. Its one instance
// starts the video, timer and font services and stops them at process exit.
class groutput : public canvas {
public:
    static groutput& instance();

    // Sets the video mode, 32 bits per pixel, full screen when asked; pen to the
    // centre (width / 2, height / 2) even when it fails. False when the mode cannot be
    // set, and always for sizes no canvas can have: wider than 16383 or higher than
    // 32767 pixels; it then writes one line on stderr, "genv: cannot open a WxH screen:
    // the cause (the largest ...; the display is ...)", which last_error() also gives,
    // and, while no screen is open, the input ends at once (see grinput::wait_event).
    bool open(unsigned int width, unsigned int height, bool fullscreen = false);
    // Sets the window caption, read as text is (UTF-8, or else Windows-1250); until it
    // is set, the caption is the program's file name, without ".exe".
    void set_title(const std::string& title);
    // Puts the finished frame on the display.
    void refresh() override;
    // Shows or hides the mouse pointer.
    void showmouse(bool on);
    // Moves the mouse pointer to (x, y) in the window.
    void movemouse(int x, int y);

    groutput(const groutput&) = delete;
    groutput& operator=(const groutput&) = delete;
    ~groutput() override;

private:
    groutput();
};

// Width and height of the primary screen in pixels.
struct screen_size {
    int width;
    int height;
};

// The primary screen's size: the desktop size the video driver reports before any
// video mode is set, read once and the same at every call; 1024 x 768 when the
// driver knows none. Safe to call during static initialisation.
screen_size primary_screen_size();

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------

enum event_type { ev_key = 1, ev_mouse = 2, ev_timer = 3 };

// Key codes. Keys that type a character arrive as its Windows-1250 code (or its
// Unicode value when Windows-1250 has none); the keys below have codes of their own.
// clang-format off
enum keycode_t {
    key_tab = 9, key_backspace = 8, key_enter = 13, key_escape = 27, key_space = 32,
    key_up = 0x10000, key_down, key_right, key_left,
    key_insert, key_delete, key_home, key_end, key_pgup, key_pgdn,
    key_lshift, key_rshift, key_lctrl, key_rctrl, key_lalt, key_ralt,
    key_lwin, key_rwin, key_menu, key_numl, key_capsl, key_scrl,
    key_f0 = 0x20000, key_f1, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8,
    key_f9, key_f10, key_f11, key_f12, key_f13, key_f14, key_f15
};
// clang-format on

// One input event; fields that do not belong to its type are 0.
struct event {
    int keycode;  // key: the code, positive for a press, negated for a release
    int pos_x;    // mouse: pointer column in the window
    int pos_y;    // mouse: pointer row in the window
    int button;   // mouse button: 1 left, 2 middle, 3 right, 4/5 wheel; negated on release
    int time;     // timer: milliseconds since the start of the video library
    int type;     // an event_type
};

// An event with all fields 0.
inline constexpr event nullev = {0, 0, 0, 0, 0, 0};

// The input: keyboard, mouse, window close and the periodic timer.
class grinput {
public:
    static grinput& instance();

    // Waits for the next key, mouse or timer event and fills `ev`; once the window
    // is closed (or waiting fails), and whenever no screen is open (gout.open was not
    // called or failed), it returns at once with `ev` all zeros and the input ends.
    grinput& wait_event(event& ev);
    // Stops the running timer and, when ms > 0, starts one that delivers a timer
    // event every ms milliseconds.
    void timer(int ms);
    // Non-null until the input has ended, so `while (gin >> ev)` works.
    operator const void*() const;

    grinput(const grinput&) = delete;
    grinput& operator=(const grinput&) = delete;

private:
    grinput();
    bool quit;
};

// Waits for the next event: `while (gin >> ev) { ... }`.
inline grinput& operator>>(grinput& inp, event& ev) { return inp.wait_event(ev); }

// The screen and the input, bound during static initialisation.
extern groutput& gout;
extern grinput& gin;

}  // namespace genv

#endif  // GENV_GRAPHICS_HPP
