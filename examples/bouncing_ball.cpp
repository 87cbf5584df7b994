// bouncing_ball.cpp - a timer animation: a ball bounces around the window.
//
// Shows:  the timer (one event every 20 milliseconds), moving something a little
//         on every tick, clearing and redrawing the whole frame each time.
// Keys:   Space pauses and continues, Esc (or closing the window) ends the program.
//
// SPDX-License-Identifier: Zlib
#include <cmath>   // std::sqrt
#include <string>  // std::string, std::to_string

#include "graphics.hpp"

using namespace genv;

const int width = 640;
const int height = 480;

// Draws a filled circle: one horizontal line for each row it covers.
void draw_ball(int centre_x, int centre_y, int radius)
{
    for (int dy = -radius; dy <= radius; dy++) {
        int half = static_cast<int>(std::sqrt(radius * radius - dy * dy));
        gout << move_to(centre_x - half, centre_y + dy) << line_to(centre_x + half, centre_y + dy);
    }
}

int main()
{
    // Initialisation --------------------------------------------------------
    gout.open(width, height);
    gout.set_title("bouncing ball");

    const int radius = 30;
    int ball_x = 100, ball_y = 120;  // where the ball's centre is
    int speed_x = 5, speed_y = 3;    // how far it moves on each tick
    const int gravity = 1;           // speed_y grows by this on each tick
    bool paused = false;
    int bounces = 0;

    gin.timer(20);  // a timer event every 20 ms: 50 frames a second

    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        // Update ------------------------------------------------------------
        if (ev.type == ev_key && ev.keycode == key_space) {
            paused = !paused;
        }
        if (ev.type != ev_timer) {
            continue;  // only a tick moves the ball and draws a frame
        }
        if (!paused) {
            speed_y += gravity;
            ball_x += speed_x;
            ball_y += speed_y;
            // Hitting a wall turns the ball back.
            if (ball_x - radius < 0 || ball_x + radius >= width) {
                speed_x = -speed_x;
                ball_x += 2 * speed_x;
                bounces++;
            }
            if (ball_y + radius >= height) {
                ball_y = height - 1 - radius;
                speed_y = -speed_y + 1;  // the floor takes a little speed away
                bounces++;
            }
        }

        // Draw --------------------------------------------------------------
        gout << move_to(0, 0) << color(235, 240, 250) << box(width, height);
        gout << color(230, 80, 60);
        draw_ball(ball_x, ball_y, radius);
        gout << move_to(10, 25) << color(40, 40, 60)
             << text("bounces: " + std::to_string(bounces) + (paused ? "   (paused)" : ""));
        gout << refresh;
    }

    // Shutdown --------------------------------------------------------------
    // Nothing to close: genv stops the timer and the window when main returns.
    return 0;
}
