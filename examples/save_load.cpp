// save_load.cpp - saving a picture to a file and loading it back.
//
// Shows:  drawing on an off-screen canvas, saving it as a BMP file with save,
//         loading a BMP file into another canvas with canvas::load, and what to
//         do when loading fails (load returns false and leaves the canvas alone).
// Keys:   Space draws a new picture, S saves it to picture.bmp, L loads
//         picture.bmp and shows it on the right, Esc (or closing the window)
//         ends the program.
//
// SPDX-License-Identifier: Zlib
#include <string>  // std::string, std::to_string

#include "graphics.hpp"

using namespace genv;

const int width = 640;
const int height = 480;
const std::string file_name = "picture.bmp";  // in the folder the program runs in

// Draws picture number `n` on the canvas: coloured rings and a square.
void draw_picture(canvas& picture, int n)
{
    const int w = picture.width(), h = picture.height();
    for (int ring = 0; ring < 8; ring++) {
        int r = (ring * 40 + n * 70) % 256;
        int g = (ring * 25 + n * 30) % 256;
        int b = (200 - ring * 20 + n * 50) % 256;
        picture << move_to(ring * 10, ring * 10) << color(r, g, b) << box(w - ring * 20, h - ring * 20);
    }
    picture << move_to(20 + (n * 37) % (w - 60), 20 + (n * 23) % (h - 60)) << color(255, 255, 255)
            << box(20, 20);
    picture << move_to(10, h - 8) << color(0, 0, 0) << text("picture " + std::to_string(n));
}

// Draws a frame around a canvas shown at (x, y).
void frame(int x, int y, int w, int h)
{
    gout << move_to(x - 2, y - 2) << color(120, 120, 120) << box(w + 4, h + 4);
    gout << move_to(x, y) << color(0, 0, 0) << box(w, h);
}

// Draws the whole window: both canvases side by side and the last message.
void draw_screen(const canvas& picture, const canvas& loaded, const std::string& message)
{
    gout << move_to(0, 0) << color(40, 44, 52) << box(width, height);
    gout << color(220, 220, 220) << move_to(40, 80) << text("on the canvas:");
    gout << move_to(340, 80) << text("loaded from the file:");
    frame(40, 100, picture.width(), picture.height());
    gout.blitfrom(picture, 0, 0, -1, -1, 40, 100);
    frame(340, 100, 260, 200);
    if (loaded.width() > 0) {
        gout.blitfrom(loaded, 0, 0, -1, -1, 340, 100);
    } else {
        gout << move_to(420, 205) << color(120, 120, 120) << text("nothing yet");
    }
    gout << move_to(40, 360) << color(255, 220, 120) << text(message);
    gout << move_to(40, 440) << color(150, 150, 150)
         << text("Space: new picture   S: save   L: load   Esc: quit");
    gout << refresh;
}

int main()
{
    // Initialisation --------------------------------------------------------
    gout.open(width, height);
    gout.set_title("save and load");

    int number = 1;
    canvas picture(260, 200);  // the picture we draw
    draw_picture(picture, number);
    canvas loaded;  // no surface yet: nothing was loaded
    std::string message = "S saves, L loads, Space draws a new picture";
    draw_screen(picture, loaded, message);

    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type != ev_key) {
            continue;
        }
        // Update ------------------------------------------------------------
        if (ev.keycode == key_space) {
            number++;
            draw_picture(picture, number);
            message = "drew picture " + std::to_string(number);
        }
        if (ev.keycode == 's' || ev.keycode == 'S') {
            if (picture.save(file_name)) {
                message = "saved picture " + std::to_string(number) + " to " + file_name;
            } else {
                message = "could not save " + file_name;
            }
        }
        if (ev.keycode == 'l' || ev.keycode == 'L') {
            if (loaded.load(file_name)) {
                message = "loaded " + file_name + ": " + std::to_string(loaded.width()) + " x "
                          + std::to_string(loaded.height()) + " pixels";
            } else {
                message = "could not load " + file_name + " (save it first with S)";
            }
        }

        // Draw --------------------------------------------------------------
        draw_screen(picture, loaded, message);
    }

    // Shutdown --------------------------------------------------------------
    return 0;
}
