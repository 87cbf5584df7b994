// timer.cpp - the guide's example of gin.timer: a square that moves a little on every tick,
// turned round by Space
#include "graphics.hpp"
using namespace genv;

int main()
{
    const int width = 240, height = 120;
    gout.open(width, height);
    gin.timer(40);  // 25 ticks a second

    int x = 0, step = 4;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.type == ev_key && ev.keycode == key_space) step = -step;  // Space turns it round
        if (ev.type == ev_timer) {
            x += step;  // move
            if (x < 0) x = width - 20;
            if (x > width - 20) x = 0;
            gout << move_to(0, 0) << color(0, 0, 0) << box(width, height)  // clear
                 << move_to(x, 50) << color(255, 100, 100) << box(20, 20)  // draw
                 << refresh;                                               // show
        }
    }
    return 0;
}
