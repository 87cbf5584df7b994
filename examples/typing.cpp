// typing.cpp - typing text, Hungarian letters included, in both fonts.
//
// Shows:  key codes, turning a key into text with keycode_to_utf8, deleting the
//         last letter with utf8_pop_back, and the two fonts' encodings: TrueType
//         text is UTF-8, the built-in font wants ISO-8859-2 bytes, which
//         utf8_to_latin2 makes.
// Keys:   letters, digits and signs type (á, é, ő, ű ... too, on a Hungarian
//         keyboard); Backspace deletes the last letter; Enter clears the line;
//         Esc (or closing the window) ends the program.
//
// SPDX-License-Identifier: Zlib
#include <string>  // std::string

#include "graphics.hpp"

using namespace genv;

const int width = 640;
const int height = 480;
const std::string font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Draws the whole window: the typed text in both fonts and the last key code.
void draw_screen(const std::string& typed, canvas& big_text, bool have_font, int last_key)
{
    gout << move_to(0, 0) << color(250, 245, 230) << box(width, height);

    // UTF-8 text (as written in this file) becomes the built-in font's bytes.
    // In English: "Type! Backspace deletes, Enter starts again, Esc quits."
    gout << move_to(20, 40) << color(90, 90, 90)
         << text(utf8_to_latin2("Gépelj! Backspace töröl, Enter újrakezdi, Esc kilép."));

    gout << move_to(20, 100) << color(120, 60, 20) << text("built-in font:");
    gout << move_to(20, 130) << color(0, 0, 0) << text(utf8_to_latin2(typed + "_"));

    gout << move_to(20, 190) << color(120, 60, 20)
         << text(have_font ? "TrueType font (DejaVu Sans):" : "TrueType font: not found");
    // Clear the text canvas, write on it, then copy all of it onto the screen.
    big_text << move_to(0, 0) << color(250, 245, 230) << box(big_text.width(), big_text.height());
    if (have_font) {
        big_text << move_to(0, 4) << color(0, 0, 120) << text(typed + "_");
    } else {
        // The built-in font's pen is on the row below the letters.
        big_text << move_to(0, 4 + big_text.cascent()) << color(0, 0, 120)
                 << text(utf8_to_latin2(typed + "_"));
    }
    gout.blitfrom(big_text, 0, 0, -1, -1, 20, 205);

    // The code of the last key pressed, and what it typed in the built-in font.
    std::string key_line = "the last key code: " + std::to_string(last_key);
    if (last_key != 0 && keycode_to_utf8(last_key).empty()) {
        key_line += " (a key that types nothing)";
    } else if (last_key != 0) {
        key_line += " = " + utf8_to_latin2(keycode_to_utf8(last_key));
    }
    gout << move_to(20, 300) << color(120, 60, 20) << text(key_line);
    gout << refresh;
}

int main()
{
    // Initialisation --------------------------------------------------------
    gout.open(width, height);
    gout.set_title("typing");

    // The TrueType text goes onto a canvas of its own that has the font loaded;
    // the screen keeps writing in the built-in font. Without the font file the
    // canvas writes in the built-in font too.
    canvas big_text(width - 40, 40);
    const bool have_font = big_text.load_font(font_file, 22);

    std::string typed = "";  // UTF-8, like the text in this file
    int last_key = 0;
    draw_screen(typed, big_text, have_font, last_key);

    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type != ev_key || ev.keycode < 0) {
            continue;  // the mouse and key releases (negative codes) change nothing here
        }
        // Update ------------------------------------------------------------
        last_key = ev.keycode;
        if (ev.keycode == key_backspace) {
            utf8_pop_back(typed);  // the last letter, all its bytes (pop_back() would leave half an ő)
        } else if (ev.keycode == key_enter) {
            typed = "";
        } else {
            typed += keycode_to_utf8(ev.keycode);  // "" for keys that type nothing
        }

        // Draw --------------------------------------------------------------
        draw_screen(typed, big_text, have_font, last_key);
    }

    // Shutdown --------------------------------------------------------------
    return 0;
}
