// paint.cpp - painting with the mouse.
//
// Shows:  mouse events: the pointer's position, a button pressed and released;
//         drawing a line from where the pointer was to where it is now.
// Mouse:  hold the left button and move to paint.
// Keys:   1 red, 2 green, 3 blue, 4 white pen; Space clears the picture;
//         Esc (or closing the window) ends the program.
//
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

using namespace genv;

const int width = 640;
const int height = 480;
const int left_button = 1;  // mouse buttons: 1 left, 2 middle, 3 right

// Clears the window and writes the help line at the top.
void clear_picture()
{
    gout << move_to(0, 0) << color(0, 0, 0) << box(width, height);
    gout << move_to(10, 22) << color(160, 160, 160)
         << text("hold the left button to paint - keys 1 2 3 4 colour, Space clears");
}

int main()
{
    // Initialisation --------------------------------------------------------
    gout.open(width, height);
    gout.set_title("paint");
    clear_picture();
    gout << refresh;

    bool painting = false;       // is the left button held down?
    int last_x = 0, last_y = 0;  // where the pointer was at the last event
    int red = 255, green = 255, blue = 255;

    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        // Update and draw ---------------------------------------------------
        if (ev.type == ev_mouse) {
            if (ev.button == left_button) {
                painting = true;  // pressed: a dot where the stroke starts
                gout << move_to(ev.pos_x, ev.pos_y) << color(red, green, blue) << dot;
            } else if (ev.button == -left_button) {
                painting = false;  // released (a negative button number)
            } else if (ev.button == 0 && painting) {
                // The pointer moved with the button held: a line from the last place.
                gout << move_to(last_x, last_y) << color(red, green, blue) << line_to(ev.pos_x, ev.pos_y);
            }
            last_x = ev.pos_x;
            last_y = ev.pos_y;
        }
        if (ev.type == ev_key) {
            if (ev.keycode == '1') {
                red = 255;
                green = 60;
                blue = 60;
            }
            if (ev.keycode == '2') {
                red = 60;
                green = 220;
                blue = 60;
            }
            if (ev.keycode == '3') {
                red = 80;
                green = 120;
                blue = 255;
            }
            if (ev.keycode == '4') {
                red = 255;
                green = 255;
                blue = 255;
            }
            if (ev.keycode == key_space) {
                clear_picture();
            }
        }
        gout << refresh;
    }

    // Shutdown --------------------------------------------------------------
    return 0;
}
