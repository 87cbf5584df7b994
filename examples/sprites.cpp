// sprites.cpp - sprites: a picture drawn once on an off-screen canvas, then copied
// onto the screen many times.
//
// Shows:  a canvas of its own, transparency (the black pixels of a transparent
//         canvas are not copied), copies that lie partly off the window's edges
//         (only the part inside is drawn), and a timer animation.
// Keys:   T switches the transparency on and off, Esc (or closing the window)
//         ends the program.
#include "graphics.hpp"

using namespace genv;

const int width = 640;
const int height = 480;

// Draws a little space ship on a canvas of 48 x 32 pixels. Its background stays
// black: that is the colour a transparent canvas leaves out.
void draw_ship(canvas& ship)
{
    ship << move_to(4, 12) << color(180, 190, 210) << box(34, 8);   // body
    ship << move_to(38, 13) << color(230, 230, 240) << box(6, 6);   // nose
    ship << move_to(12, 4) << color(90, 110, 200) << box(12, 8);    // upper wing
    ship << move_to(12, 20) << color(90, 110, 200) << box(12, 8);   // lower wing
    ship << move_to(28, 14) << color(100, 220, 255) << box(6, 4);   // window
    ship << move_to(0, 14) << color(255, 160, 40) << box(4, 4);     // flame
    ship << move_to(1, 15) << color(255, 240, 120) << dot;
}

// Draws the background: stripes, so that it shows where a copy is transparent.
void draw_background()
{
    for (int y = 0; y < height; y += 40) {
        gout << move_to(0, y) << color(40, 30, 80) << box(width, 20);
        gout << move_to(0, y + 20) << color(60, 50, 110) << box(width, 20);
    }
}

int main()
{
    // Initialisation --------------------------------------------------------
    gout.open(width, height);
    gout.set_title("sprites");

    canvas ship(48, 32);
    draw_ship(ship);
    ship.set_transparent(true);

    // Five ships, each with its own row and speed (pixels per tick).
    const int ships = 5;
    int ship_x[ships] = {0, 150, 300, 450, 600};
    const int ship_y[ships] = {40, 130, 220, 310, 400};
    const int speed[ships] = {3, 5, 2, 7, 4};

    gin.timer(30);

    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        // Update ------------------------------------------------------------
        if (ev.type == ev_key && (ev.keycode == 't' || ev.keycode == 'T')) {
            ship.set_transparent(!ship.transparent());
        }
        if (ev.type == ev_timer) {
            for (int i = 0; i < ships; i++) {
                ship_x[i] += speed[i];
                if (ship_x[i] >= width) {
                    ship_x[i] -= width;  // flew off the right: come back on the left
                }
            }
        }

        // Draw --------------------------------------------------------------
        draw_background();
        for (int i = 0; i < ships; i++) {
            // The whole ship (-1: all of the source), at its place; near the right
            // edge only part of it fits, and a second copy enters on the left.
            gout.blitfrom(ship, 0, 0, -1, -1, ship_x[i], ship_y[i]);
            if (ship_x[i] > width - ship.width()) {
                gout.blitfrom(ship, 0, 0, -1, -1, ship_x[i] - width, ship_y[i]);
            }
        }
        // The top half of a ship, at the bottom edge: only the part inside shows.
        gout.blitfrom(ship, 0, 0, 48, 16, 300, height - 10);

        gout << move_to(10, 22) << color(255, 255, 255)
             << text(ship.transparent() ? "transparent: black is left out (T)"
                                        : "not transparent: black is copied too (T)");
        gout << refresh;
    }

    // Shutdown --------------------------------------------------------------
    return 0;
}
