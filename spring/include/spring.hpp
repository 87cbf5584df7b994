// spring.hpp - the damped-spring simulation: the model of a ball on a vertical spring,
// its drawing on genv::gout (spring, shaded ball, trace plots, text panel) and the
// steps of one frame of the main loop.
//
// Lengths are screen pixels from the top-left corner, x to the right, y down. Time is
// counted in ticks: one tick is one integration step, one per timer event. Velocities
// are pixels per tick, accelerations pixels per tick per tick.
//
// SPDX-License-Identifier: Zlib
#ifndef SPRING_SPRING_HPP
#define SPRING_SPRING_HPP

#include <cstddef>           // std::size_t
#include <initializer_list>  // std::initializer_list
#include <vector>            // std::vector

namespace genv {
struct event;  // graphics.hpp
}

// Gravity, pixels per tick per tick, downwards: 9.81.
extern const double g;
// Spring constant: 0.1.
extern const double D;
// Rest length of the spring, pixels from the top edge: the primary screen's height / 3
// in integer division, so always a whole number (1080 -> 360, 1024 -> 341).
extern const double l;

// A point in pixels: a sample of the position history (x a column, y a row), or a
// point of a derived plot series.
struct Coord {
    double x;
    double y;
    Coord(double x, double y);
};

// A colour: red, green, blue, 0 to 255 each.
struct Color {
    int r;
    int g;
    int b;
    constexpr Color(int r, int g, int b) : r(r), g(g), b(b) {}
};

// The position history of the plots, oldest sample first: what a sequence of every
// sample ever appended would draw, in bounded memory.
//
// A sample's x is its screen column; paint_wave moves every sample one column to the
// left per frame. Once a sample is left of the screen, nothing it draws can reach the
// screen again except through the pen: its dots, and those of its differences, land
// on the pixel of the last successful move, which ends up white. So a sample left of
// the screen is dropped, and the history keeps instead what such samples still decide:
// - samples 0 and 1 for ever: the first difference of sample 0 is taken against the
//   middle of the screen over all n samples, and the second differences of samples 0
//   and 1 change with n and with the newest sample;
// - the two samples before the oldest one kept, for the differences of that one;
// - for each of the three plots, whether any dropped sample's value has a row at all
//   (a dot whose row is not finite or does not fit an int is left out, so it does
//   not touch the pen's pixel).
// Every later difference of a dropped sample is fixed once the sample exists:
// consecutive samples of a ball lie exactly one column apart.
class Wave {
public:
    Wave() = default;
    Wave(std::initializer_list<Coord> samples);
    template <typename It>
    Wave(It first, It last)
    {
        for (; first != last; ++first) push_back(*first);
    }

    // Appends a sample (the newest); drops the oldest ones that are left of the screen.
    void push_back(const Coord& sample);
    // Moves every sample one column to the left (paint_wave does this first).
    void shift();
    // Forgets every sample.
    void clear();

    // Samples appended since the start (or the last clear), dropped ones included.
    std::size_t size() const { return total_; }
    bool empty() const { return total_ == 0; }
    // Samples held in memory: W / 2 + 5 in the demo (the on-screen ones, the two
    // oldest, the two before the on-screen ones).
    std::size_t held() const { return heads() + (tail_.size() - start_) + (dropped_ > 0 ? 2 : 0); }
    // Whether sample k (0 = the oldest ever) is held, and the sample itself.
    bool holds(std::size_t k) const { return k < heads() || (k >= first_tail() && k < total_); }
    const Coord& operator[](std::size_t k) const;
    const Coord& back() const { return (*this)[total_ - 1]; }

private:
    friend void paint_wave(Wave& wave);

    std::size_t heads() const { return total_ < 2 ? total_ : 2; }
    std::size_t first_tail() const { return 2 + dropped_; }
    void drop_oldest_tail();

    Coord head_[2] = {Coord(0, 0), Coord(0, 0)};    // samples 0 and 1
    std::vector<Coord> tail_;                       // samples from 2 + dropped_ on, from start_
    std::size_t start_ = 0;                         // first live element of tail_
    std::size_t total_ = 0;                         // samples appended
    std::size_t dropped_ = 0;                       // samples 2 .. 1 + dropped_ are gone
    Coord before_[2] = {Coord(0, 0), Coord(0, 0)};  // the samples just before the tail: newer first
    bool reaches_[3] = {false, false, false};       // a dropped value has a row, per plot
    std::vector<Coord> ki_, ki2_;                   // paint_wave's differences of the tail
};

// A ball of mass m hanging on a damped spring whose upper end is fixed at (x, 0).
// It moves only vertically: the horizontal acceleration stays 0.
class Ball {
public:
    // A ball at rest at (x, y) pixels with radius r pixels and colour c; mass 1, damping 0.
    Ball(double x, double y, double r, Color c);

    // Computes the vertical acceleration from the current state:
    // ay = -D * (y - l) / m + g - csillap * vy.
    void accelerate();
    // One integration step (semi-implicit Euler: velocity first, then position with
    // the new velocity); appends the new position to `wave`.
    void moving(Wave& wave);

    // Doubles the mass.
    void m_plus();
    // Halves the mass.
    void m_minus();
    // Raises the damping by 0.01 (once per key press).
    void csillap_p();
    // Lowers the damping by 0.01 (once per key press).
    void csillap_m();

    // Draws the white spring from (x, 0) to the centre and the disc shaded by the
    // distance from the centre, on genv::gout.
    void paint() const;
    // Draws the text panel on genv::gout: commands, mass and damping top right, the
    // legend of the plots top left.
    void sz_ki() const;

    // Read access to the state.
    double pos_x() const { return x; }          // column of the centre, pixels
    double pos_y() const { return y; }          // row of the centre, pixels
    double radius() const { return r; }         // pixels
    double vel_x() const { return vx; }         // pixels per tick
    double vel_y() const { return vy; }         // pixels per tick, positive downwards
    double acc_x() const { return ax; }         // pixels per tick per tick
    double acc_y() const { return ay; }         // pixels per tick per tick, positive downwards
    double mass() const { return m; }           // 1 for a new ball
    double damping() const { return csillap; }  // per tick, 0 for a new ball
    Color colour() const { return c; }

private:
    double x;        // column of the centre
    double y;        // row of the centre, the spring's lower end
    double r;        // radius
    double vx;       // horizontal velocity
    double vy;       // vertical velocity, positive downwards
    double ax;       // horizontal acceleration, never computed: stays 0
    double ay;       // vertical acceleration, positive downwards
    double m;        // mass
    double csillap;  // damping coefficient
    Color c;         // colour
};

// Clears the whole screen to black; leaves the pen at (W - 1, H - 1) and the colour black.
void blankscr();

// Shifts every sample of the history one column to the left and draws the three trace
// plots from it: the position q (rows as they are), its first difference (about row
// velocity_axis(H)) and its second difference (about row acceleration_axis(H)), each
// to the left of the sample's column with a white mirror image at column W - x.
void paint_wave(Wave& wave);

// Row of value 0 of the first-difference plot on a screen h pixels high: (2 * h) / 3.
int velocity_axis(int h);
// Row of value 0 of the second-difference plot on a screen h pixels high: h - h / 4.
int acceleration_axis(int h);

// A number written as the panel shows it, NUL-terminated, held without allocation.
struct Panel_number {
    char str[32];
};
// The mass as a default-formatted output stream writes it: six significant digits,
// exponent notation where the general format takes it (1, 0.5, 1.04858e+06, inf).
Panel_number mass_text(double m);
// The damping in per cent: the double product 100 * csillap truncated toward zero
// (0.03 -> 3, -0.01 -> -1); beyond the int range it saturates to INT_MIN or INT_MAX.
Panel_number damping_text(double csillap);

// One frame of the main loop without showing it: clears the screen, draws the plots
// (shifting the history), advances the ball one step, draws ball and spring, draws the panel.
void frame(Ball& b, Wave& wave);

// On a wide screen every text of the panel lies above this row; the plots scroll below it.
constexpr int panel_rows = 150;

// A line of the panel as Ball::sz_ki draws it: its pen position, its colour and its
// text (Windows-1250 bytes); the mass and the damping line have their value (mass_text,
// damping_text) between `label` and `after`.
struct Panel_line {
    enum Value { none, mass, damping };
    int x;  // pen column: from the left edge, or with from_right from the right one
    bool from_right;
    int y;  // pen row
    Color colour;
    const char* label;
    Value value;
    const char* after;
    int narrow_x;    // pen column on a narrow screen, from the left edge
    int narrow_row;  // place in the narrow screen's column of lines, 0 the topmost
};
// The panel's lines in the order sz_ki draws them (the commands, then the legend).
// Constant-initialised: usable from any other file's static initialisers.
constexpr int panel_line_count = 8;
extern const Panel_line panel_lines[panel_line_count];
// A line's pen column on a screen `width` pixels wide, in the wide layout.
int panel_x(const Panel_line& line, int width);

// Whether a screen takes the narrow layout: taller than wide (a phone upright, where the commands
// in the top-right corner would cross the spring and the legend). A square or landscape screen,
// 160x120 and 16400x200 among them, takes the wide layout.
bool narrow_screen(int width, int height);
// A pen position in pixels.
struct Panel_pen {
    int x, y;
};
// A line's pen on a screen width x height. Wide layout: (panel_x, y). Narrow layout: one column of
// lines 20 rows apart at the bottom left, the legend above the commands, the last pen row 10 above the
// bottom edge (the first no higher than row 30 on a screen too low for all of them).
Panel_pen panel_pen(const Panel_line& line, int width, int height);

// What the demo's loop works on: the ball, the plots' history and the screen's size.
// Made only by start_demo, so that every demo starts as the program's does; a key
// command may start it afresh: d = start_demo(d.width, d.height).
class Demo {
public:
    Ball ball;
    Wave wave;
    int width, height;  // the screen's, pixels

private:
    Demo(const Ball& b, int w, int h) : ball(b), width(w), height(h) {}
    friend Demo start_demo(int width, int height);
};

// The ball as the demo starts on a screen of width x height pixels: white, radius 20,
// at rest at (width / 2, height / 2 + 50) in integer division.
Ball start_ball(int width, int height);
// The demo as it starts on a screen of width x height pixels: start_ball, no history.
// The only way to make a Demo (its constructor is private).
Demo start_demo(int width, int height);

// Applies a key code to the demo: '+' doubles the mass, '-' halves it, 'w' raises the
// damping, 's' lowers it; every other code (releases are negative, 0 is no key)
// changes nothing.
void key_command(Demo& d, int keycode);

// What the loop does with one event: a timer tick draws the next frame without showing
// it, and returns true (the caller shows it); a key press applies its command (an
// event's keycode is 0 for every other event). Esc is the caller's to handle.
bool step(Demo& d, const genv::event& ev);

#endif  // SPRING_SPRING_HPP
