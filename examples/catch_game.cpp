// catch_game.cpp - a tiny game: catch the falling apples with the basket.
//
// Shows:  a game loop on the timer, keys held down (a press starts moving, the
//         release stops it), a score, and starting over.
// Keys:   Left and Right arrows move the basket, Space starts a new game after
//         the last apple was lost, Esc (or closing the window) ends the program.
//
// SPDX-License-Identifier: Zlib
#include <algorithm>  // std::max, std::min
#include <cmath>      // std::sqrt
#include <string>     // std::string, std::to_string

#include "graphics.hpp"

using namespace genv;

const int width = 640;
const int height = 480;
const int basket_width = 90;
const int basket_height = 18;
const int basket_y = 440;  // the basket's top row
const int apple_radius = 12;

// Everything the game has to remember.
struct game {
    int basket_x;  // the basket's left column
    int moving;    // -1 left, 0 still, +1 right
    int apple_x;   // the apple's centre
    int apple_y;
    int score;  // apples caught
    int lives;  // apples that may still fall
    int dice;   // picks the column of the next apple
};

// Picks the next apple's column: a little home-made dice, the same sequence in
// every game.
int next_column(game& g)
{
    g.dice = (g.dice * 75 + 74) % 65537;
    return apple_radius + g.dice % (width - 2 * apple_radius);
}

void new_game(game& g)
{
    g.basket_x = (width - basket_width) / 2;
    g.moving = 0;
    g.score = 0;
    g.lives = 3;
    g.dice = 1;
    g.apple_x = next_column(g);
    g.apple_y = -apple_radius;
}

// Moves the basket and the apple one step; catches or loses the apple.
void update(game& g)
{
    if (g.lives == 0) {
        return;  // game over: nothing moves
    }
    g.basket_x += 9 * g.moving;
    if (g.basket_x < 0) g.basket_x = 0;
    if (g.basket_x > width - basket_width) g.basket_x = width - basket_width;

    g.apple_y += 4 + g.score / 3;  // every third apple falls a little faster
    bool over_basket = g.apple_x >= g.basket_x && g.apple_x < g.basket_x + basket_width;
    if (g.apple_y + apple_radius >= basket_y && over_basket) {
        g.score++;
        g.apple_x = next_column(g);
        g.apple_y = -apple_radius;
    } else if (g.apple_y - apple_radius >= height) {
        g.lives--;
        g.apple_x = next_column(g);
        g.apple_y = -apple_radius;
    }
}

// Draws a filled circle, one line per row, only the part inside the window. A
// move_to outside the window leaves the pen where it was, and the line_to after it
// would then start there: rows outside are left out, and each row is cut to the
// window's columns before it is drawn.
void disc(int centre_x, int centre_y, int radius)
{
    for (int dy = -radius; dy <= radius; dy++) {
        int y = centre_y + dy;
        if (y < 0 || y >= height) {
            continue;
        }
        int half = static_cast<int>(std::sqrt(radius * radius - dy * dy));
        int left = std::max(centre_x - half, 0);
        int right = std::min(centre_x + half, width - 1);
        if (left <= right) {
            gout << move_to(left, y) << line_to(right, y);
        }
    }
}

void draw(const game& g)
{
    gout << move_to(0, 0) << color(150, 200, 240) << box(width, height);
    gout << move_to(0, basket_y + basket_height) << color(90, 160, 70)
         << box(width, height - basket_y - basket_height);

    // The apple, with a stalk. It comes in over the top edge and leaves over the
    // bottom one, so parts of it lie outside the window.
    gout << color(210, 30, 30);
    disc(g.apple_x, g.apple_y, apple_radius);
    // A line that starts inside the window stops at its edge, so the stalk is drawn
    // from its foot, once that is inside.
    int stalk_y = g.apple_y - apple_radius;
    if (stalk_y >= 0 && stalk_y < height) {
        gout << color(90, 60, 20) << move_to(g.apple_x, stalk_y) << line_to(g.apple_x + 3, stalk_y - 5);
    }

    // The basket.
    gout << move_to(g.basket_x, basket_y) << color(150, 100, 40) << box(basket_width, basket_height);
    gout << move_to(g.basket_x + 4, basket_y + 4) << color(190, 140, 70) << box(basket_width - 8, 4);

    gout << color(20, 20, 60) << move_to(10, 25)
         << text("score: " + std::to_string(g.score) + "   lives: " + std::to_string(g.lives));
    if (g.lives == 0) {
        const std::string over = "Game over! Space plays again.";
        gout << move_to((width - gout.twidth(over)) / 2, height / 2) << text(over);
    }
    gout << refresh;
}

int main()
{
    // Initialisation --------------------------------------------------------
    gout.open(width, height);
    gout.set_title("catch the apples");
    game g;
    new_game(g);
    gin.timer(20);

    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        // Update ------------------------------------------------------------
        if (ev.type == ev_key) {
            // Arrow keys send a press (a positive code) and a release (negative).
            if (ev.keycode == key_left) g.moving = -1;
            if (ev.keycode == key_right) g.moving = 1;
            if (ev.keycode == -key_left && g.moving == -1) g.moving = 0;
            if (ev.keycode == -key_right && g.moving == 1) g.moving = 0;
            if (ev.keycode == key_space && g.lives == 0) new_game(g);
        }
        if (ev.type == ev_timer) {
            update(g);
            // Draw ----------------------------------------------------------
            draw(g);
        }
    }

    // Shutdown --------------------------------------------------------------
    return 0;
}
