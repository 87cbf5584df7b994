// keycode_t.cpp - the guide's example of the key codes: the arrow keys move a square while held,
// from the press to the release
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    gin.timer(40);
    int x = 110, speed = 0;  // pixels per tick
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {
        if (ev.keycode == key_left) speed = -4;
        if (ev.keycode == key_right) speed = 4;
        if (ev.keycode == -key_left || ev.keycode == -key_right) speed = 0;  // released
        if (ev.type == ev_timer) {
            x += speed;
            if (x < 0) x = 0;
            if (x > 220) x = 220;
            gout << move_to(0, 0) << color(0, 0, 0) << box(240, 120) << move_to(x, 50) << color(255, 200, 0)
                 << box(20, 20) << refresh;
        }
    }
    return 0;
}
