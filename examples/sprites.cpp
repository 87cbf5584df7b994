// sprites.cpp - sprites: one picture copied onto the screen many times.
// The picture is drawn once on an off-screen canvas.
//
// Shows:  a canvas of its own, transparency (the black pixels of a transparent
//         canvas are not copied), copies that lie partly off the window's edges
//         (only the part inside is drawn), and a timer animation.
// Keys:   T switches the transparency on and off, Esc (or closing the window)
//         ends the program.
//
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

using namespace genv;

const int width = 640;
const int height = 480;

// Draws a space ship on a canvas of 72 x 44 pixels. Its background stays black:
// that is the colour a transparent canvas leaves out.
void draw_ship(canvas& ship)
{
    ship << move_to(20, 4) << color(90, 110, 200) << box(20, 12);   // upper wing
    ship << move_to(20, 28) << color(90, 110, 200) << box(20, 12);  // lower wing
    ship << move_to(8, 16) << color(180, 190, 210) << box(52, 12);  // body
    ship << move_to(60, 18) << color(230, 230, 240) << box(8, 8);   // nose
    ship << move_to(68, 20) << color(255, 255, 255) << box(4, 4);
    ship << move_to(44, 18) << color(100, 220, 255) << box(10, 6);  // window
    ship << move_to(0, 19) << color(255, 150, 40) << box(8, 6);     // flame
    ship << move_to(2, 21) << color(255, 240, 120) << box(4, 2);
    ship << move_to(20, 4) << color(200, 210, 255) << line_to(39, 4);  // wing edges
    ship << move_to(20, 39) << line_to(39, 39);
}

// Draws the background: stripes, so that it shows where a copy is transparent.
void draw_background()
{
    for (int y = 0; y < height; y += 40) {
        gout << move_to(0, y) << color(40, 30, 80) << box(width, 20);
        gout << move_to(0, y + 20) << color(60, 50, 110) << box(width, 20);
    }
}

// Copies the whole ship (-1: all of the source) with its top-left corner at (x, y).
// Where it hangs over the right or the bottom edge, only the part inside is drawn,
// and one more copy comes in over the left or the top edge: the window wraps around.
void draw_wrapped(const canvas& ship, int x, int y)
{
    const bool over_right = x > width - ship.width();
    const bool over_bottom = y > height - ship.height();
    gout.blitfrom(ship, 0, 0, -1, -1, x, y);
    if (over_right) gout.blitfrom(ship, 0, 0, -1, -1, x - width, y);
    if (over_bottom) gout.blitfrom(ship, 0, 0, -1, -1, x, y - height);
    if (over_right && over_bottom) gout.blitfrom(ship, 0, 0, -1, -1, x - width, y - height);
}

int main()
{
    // Initialisation --------------------------------------------------------
    gout.open(width, height);
    gout.set_title("sprites");

    // Two copies of the same ship: one copied with its black left out, one copied
    // whole. (Once a canvas has been copied transparently its black stays out, even
    // after set_transparent(false), so the whole copy needs a canvas of its own.)
    canvas see_through_ship(72, 44);
    draw_ship(see_through_ship);
    see_through_ship.set_transparent(true);
    canvas solid_ship(72, 44);
    draw_ship(solid_ship);
    bool transparent = true;

    // Five ships, each with its own place and speed (pixels per tick).
    const int ships = 5;
    int ship_x[ships] = {0, 150, 300, 450, 200};
    int ship_y[ships] = {50, 150, 250, 350, 150};
    const int speed_x[ships] = {3, 5, 2, 7, 4};
    const int speed_y[ships] = {0, 0, 0, 0, 3};  // the last one flies down, too

    gin.timer(30);

    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        // Update ------------------------------------------------------------
        if (ev.type == ev_key && (ev.keycode == 't' || ev.keycode == 'T')) {
            transparent = !transparent;
        }
        if (ev.type == ev_timer) {
            for (int i = 0; i < ships; i++) {
                // Off the right or the bottom: come back on the left or at the top.
                ship_x[i] = (ship_x[i] + speed_x[i]) % width;
                ship_y[i] = (ship_y[i] + speed_y[i]) % height;
            }
        }

        // Draw --------------------------------------------------------------
        draw_background();
        const canvas& ship = transparent ? see_through_ship : solid_ship;
        for (int i = 0; i < ships; i++) {
            draw_wrapped(ship, ship_x[i], ship_y[i]);
        }
        gout << move_to(10, 22) << color(255, 255, 255)
             << text(transparent ? "transparent: black is left out (T)"
                                 : "not transparent: black is copied too (T)");
        gout << refresh;
    }

    // Shutdown --------------------------------------------------------------
    return 0;
}
