// panel.cpp - the text panel of every frame: the commands with the current mass and
// damping in the top-right corner, the legend of the three plots in the top-left.
//
// The texts are Windows-1250 bytes (the built-in font draws them: it agrees with
// Windows-1250 on every Hungarian letter), written as \x escapes: \xF6 = ö, \xED = í,
// \xF3 = ó, \xE9 = é, \xE1 = á.
#include "spring.hpp"

#include <climits>  // INT_MIN, INT_MAX
#include <cstdio>   // std::snprintf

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

int screen_width() { return genv::primary_screen_size().width; }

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

void Ball::sz_ki() const
{
    using namespace genv;

    // Made once; a frame then draws them without copying (the values' short texts
    // fit std::string's inline buffer, so a frame allocates nothing here).
    static const text mass_label("t\xF6meg: ");
    static const text heading("PARANCSOK:");
    static const text mass_keys("n\xF6vel: '+' cs\xF6kkent: '-'");
    static const text damping_label("csillap\xEDt\xE1s: ");
    static const text per_cent_sign("%");
    static const text damping_keys("n\xF6vel: 'w' cs\xF6kkent: 's'");
    static const text legend_q("Poz\xED" "ci\xF3    --  q");  // split: c would extend the escape
    static const text legend_dq("Sebess\xE9g   --  Dq/Dt");
    static const text legend_ddq("Gyorsul\xE1s  --  DDq/DDt");

    // The mass line comes before the heading above it; the whole block is white.
    gout << move_to(screen_width() - 200, 70) << color(255, 255, 255) << mass_label
         << text(mass_text(m).str);
    gout << move_to(screen_width() - 220, 50) << heading;
    gout << move_to(screen_width() - 200, 90) << mass_keys;
    gout << move_to(screen_width() - 200, 120) << damping_label << text(damping_text(csillap).str)
         << per_cent_sign;
    gout << move_to(screen_width() - 200, 140) << damping_keys;

    // The legend, each line in its plot's colour.
    gout << move_to(30, 30) << color(255, 100, 100) << legend_q;
    gout << move_to(30, 60) << color(100, 255, 100) << legend_dq;
    gout << move_to(30, 90) << color(100, 100, 255) << legend_ddq;
}
