// first_window.cpp - your first genv program: a window with lines, boxes and dots.
//
// Shows:  opening the screen, choosing colours, moving the pen, drawing lines,
//         boxes and single dots, and putting the finished picture on the screen.
// Keys:   Esc (or closing the window) ends the program.
//
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

using namespace genv;

int main()
{
    // Initialisation --------------------------------------------------------
    const int width = 640;
    const int height = 480;
    gout.open(width, height);
    gout.set_title("first window");

    // Draw ------------------------------------------------------------------
    // The sky: a box as big as the window. (0, 0) is the top-left corner,
    // x grows to the right and y grows downwards.
    gout << move_to(0, 0) << color(20, 30, 70) << box(width, height);

    // Stars: one dot each, scattered by a little arithmetic.
    gout << color(255, 255, 200);
    for (int i = 0; i < 120; i++) {
        int x = (i * 137) % width;
        int y = (i * 71) % 300;
        gout << move_to(x, y) << dot;
    }

    // The grass: a box from (0, 380) that is 640 pixels wide and 100 high.
    gout << move_to(0, 380) << color(40, 120, 50) << box(width, 100);

    // A house: the walls, a door and two windows are boxes.
    gout << move_to(220, 260) << color(200, 170, 120) << box(200, 130);
    gout << move_to(295, 320) << color(110, 60, 30) << box(50, 70);
    gout << move_to(240, 285) << color(255, 230, 120) << box(40, 35);
    gout << move_to(360, 285) << color(255, 230, 120) << box(40, 35);

    // The roof: lines from the pen to a point; the pen ends where the line ends.
    gout << color(180, 40, 40);
    for (int x = 210; x <= 430; x++) {
        gout << move_to(x, 260) << line_to(320, 170);
    }

    // A moon: one line per row, longest in the middle row.
    gout << color(240, 240, 255);
    for (int dy = -25; dy <= 25; dy++) {
        gout << move_to(520, 80 + dy) << line_to(520 + 25 - (dy * dy) / 25, 80 + dy);
    }

    // Some words in the built-in font: the pen is just below the letters.
    gout << move_to(20, 30) << color(255, 255, 255) << text("Hello, genv! Press Esc to quit.");

    // Nothing appears until the frame is shown.
    gout << refresh;

    // Update ----------------------------------------------------------------
    // The picture stays; wait until Esc is pressed or the window is closed.
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}

    // Shutdown --------------------------------------------------------------
    // Nothing to close: genv shuts the window down when main returns.
    return 0;
}
