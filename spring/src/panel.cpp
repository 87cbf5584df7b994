// panel.cpp - the text panel of every frame: the commands with the current mass and
// damping in the top-right corner, the legend of the three plots in the top-left; on a
// portrait screen (a phone's) both in one column at the bottom left, clear of the
// spring, which hangs from the top edge in the middle.
//
// The texts are Windows-1250 bytes (the built-in font draws them: it agrees with
// Windows-1250 on every Hungarian letter), written as \x escapes: \xF6 = ö, \xED = í,
// \xF3 = ó, \xE9 = é, \xE1 = á.
//
// SPDX-License-Identifier: Zlib
#include "spring.hpp"

#include <algorithm>  // std::max
#include <climits>    // INT_MIN, INT_MAX
#include <cstddef>    // std::size_t
#include <cstdio>     // std::snprintf
#include <vector>     // std::vector

#include "graphics.hpp"  // genv::gout, move_to, color, text, primary_screen_size

namespace {

// The damping in per cent as an int. The product 100 * csillap is rounded to double
// before it is truncated, so three w presses (0.03 just above in binary) show 3;
// values beyond the int range saturate, and a NaN, which the commands cannot
// produce, shows 0.
int per_cent(double csillap)
{
    const double p = 100 * csillap;
    if (p >= 2147483648.0) return INT_MAX;
    if (p <= -2147483649.0) return INT_MIN;
    if (p != p) return 0;
    return static_cast<int>(p);
}

// One text of each panel line, made once.
std::vector<genv::text> texts_of(const char* Panel_line::*part)
{
    std::vector<genv::text> made;
    for (const Panel_line& line : panel_lines) made.emplace_back(line.*part);
    return made;
}

}  // namespace

Panel_number mass_text(double m)
{
    // %g is the conversion a default-formatted stream uses (six significant digits,
    // general notation), so this writes the same text, without allocating.
    Panel_number out;
    std::snprintf(out.str, sizeof out.str, "%g", m);
    return out;
}

Panel_number damping_text(double csillap)
{
    Panel_number out;
    std::snprintf(out.str, sizeof out.str, "%d", per_cent(csillap));
    return out;
}

constexpr Panel_line panel_lines[panel_line_count] = {
    // The mass line comes before the heading above it; the whole block is white.
    {200, true, 70, Color(255, 255, 255), "t\xF6meg: ", Panel_line::mass, "", 30, 4},
    {220, true, 50, Color(255, 255, 255), "PARANCSOK:", Panel_line::none, "", 10, 3},
    {200, true, 90, Color(255, 255, 255), "n\xF6vel: '+' cs\xF6kkent: '-'", Panel_line::none, "", 30, 5},
    {200, true, 120, Color(255, 255, 255), "csillap\xEDt\xE1s: ", Panel_line::damping, "%", 30, 6},
    {200, true, 140, Color(255, 255, 255), "n\xF6vel: 'w' cs\xF6kkent: 's'", Panel_line::none, "", 30, 7},
    // The legend, each line in its plot's colour ("Poz\xED" is split: c would extend the escape).
    {30, false, 30, Color(255, 100, 100),
     "Poz\xED"
     "ci\xF3    --  q",
     Panel_line::none, "", 10, 0},
    {30, false, 60, Color(100, 255, 100), "Sebess\xE9g   --  Dq/Dt", Panel_line::none, "", 10, 1},
    {30, false, 90, Color(100, 100, 255), "Gyorsul\xE1s  --  DDq/DDt", Panel_line::none, "", 10, 2},
};

int panel_x(const Panel_line& line, int width) { return line.from_right ? width - line.x : line.x; }

bool narrow_screen(int width, int height) { return height > width; }

Panel_pen panel_pen(const Panel_line& line, int width, int height)
{
    if (!narrow_screen(width, height)) return {panel_x(line, width), line.y};
    const int last = panel_line_count - 1;
    const int top = std::max(30, height - 10 - 20 * last);
    return {line.narrow_x, top + 20 * line.narrow_row};
}

void Ball::sz_ki() const
{
    using namespace genv;

    // Made once; a frame then draws them without copying (the values' short texts
    // fit std::string's inline buffer, so a frame allocates nothing here).
    static const std::vector<text> labels = texts_of(&Panel_line::label);
    static const std::vector<text> afters = texts_of(&Panel_line::after);

    const screen_size screen = primary_screen_size();
    for (int i = 0; i < panel_line_count; ++i) {
        const Panel_line& line = panel_lines[i];
        const Panel_pen pen = panel_pen(line, screen.width, screen.height);
        gout << move_to(pen.x, pen.y) << color(line.colour.r, line.colour.g, line.colour.b)
             << labels[static_cast<std::size_t>(i)];
        if (line.value == Panel_line::mass) gout << text(mass_text(m).str);
        if (line.value == Panel_line::damping) gout << text(damping_text(csillap).str);
        if (line.after[0] != '\0') gout << afters[static_cast<std::size_t>(i)];
    }
}
