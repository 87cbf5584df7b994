// text_layout.cpp - placing text: left, centred and right, in both fonts.
//
// Shows:  measuring text with twidth, cascent and cdescent; centring text in the
//         window and in a button; a TrueType heading written on a canvas of its own.
// Keys:   Esc (or closing the window) ends the program.
//
// SPDX-License-Identifier: Zlib
#include <string>  // std::string

#include "graphics.hpp"

using namespace genv;

const int width = 640;
const int height = 480;
const std::string font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Writes a line in the built-in font so that its middle is at column centre_x.
// In the built-in font the pen is on the row just below the letters.
void centred_text(const std::string& line, int centre_x, int pen_y)
{
    gout << move_to(centre_x - gout.twidth(line) / 2, pen_y) << text(line);
}

// Draws a button: a box with its label in the middle, both ways.
void button(const std::string& label, int left, int top, int w, int h)
{
    gout << move_to(left, top) << color(70, 110, 180) << box(w, h);
    gout << move_to(left + 2, top + 2) << color(110, 150, 220) << box(w - 4, h - 4);
    // The letters reach cascent() rows above the pen row and cdescent() rows down
    // from it: that many rows in all, centred in the box.
    int letters_height = gout.cascent() + gout.cdescent();
    int pen_y = top + (h - letters_height) / 2 + gout.cascent();
    gout << color(255, 255, 255);
    centred_text(label, left + w / 2, pen_y);
}

int main()
{
    // Initialisation --------------------------------------------------------
    gout.open(width, height);
    gout.set_title("text layout");

    // A canvas for the TrueType heading; the screen writes in the built-in font.
    canvas heading(width, 90);
    const bool have_font = heading.load_font(font_file, 36);

    // Draw ------------------------------------------------------------------
    gout << move_to(0, 0) << color(245, 245, 240) << box(width, height);

    // The heading: centred on its canvas, then the whole canvas copied to the top.
    heading << move_to(0, 0) << color(245, 245, 240) << box(width, 90);
    // TrueType text is UTF-8 and the pen is its top-left corner. Without the font
    // the canvas writes in the built-in font: its own bytes, the pen below the letters.
    std::string title = "Szöveg középen";  // "Text in the middle"
    int title_pen_y = 20;
    if (!have_font) {
        title = utf8_to_latin2(title);
        title_pen_y = 75;
    }
    heading << color(150, 40, 40) << move_to((width - heading.twidth(title)) / 2, title_pen_y) << text(title);
    gout.blitfrom(heading, 0, 0, -1, -1, 0, 0);

    // A line under the heading, as wide as the text above it.
    int title_width = heading.twidth(title);
    gout << move_to((width - title_width) / 2, 85) << color(150, 40, 40)
         << line_to((width + title_width) / 2, 85);

    // Three lines in the built-in font: left, centred and right.
    const std::string left_line = "left: starts at the margin";
    const std::string middle_line = "centred: (640 - twidth) / 2";
    const std::string right_line = "right: ends at the margin";
    const int margin = 30;
    gout << color(30, 30, 30);
    gout << move_to(margin, 140) << text(left_line);
    centred_text(middle_line, width / 2, 170);
    gout << move_to(width - margin - gout.twidth(right_line), 200) << text(right_line);

    // Guides at the margins and in the middle.
    gout << color(200, 200, 200);
    gout << move_to(margin - 1, 110) << line_to(margin - 1, 215);
    gout << move_to(width / 2, 110) << line_to(width / 2, 215);
    gout << move_to(width - margin, 110) << line_to(width - margin, 215);

    // Hungarian text in the built-in font: convert the UTF-8 literal first.
    gout << color(20, 90, 40);
    centred_text(utf8_to_latin2("Árvíztűrő tükörfúrógép"), width / 2, 260);

    // Buttons: the label centred in the box both ways.
    button("OK", 120, 320, 120, 40);
    button("Cancel", 260, 320, 120, 40);
    button("A long label", 400, 320, 140, 40);

    gout << color(120, 120, 120);
    centred_text("press Esc to quit", width / 2, 450);
    gout << refresh;

    // Update ----------------------------------------------------------------
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}

    // Shutdown --------------------------------------------------------------
    return 0;
}
