// main.cpp - the damped-spring demo: start-up, one frame per timer tick, key commands, shutdown.
#include "graphics.hpp"

using namespace genv;

int main()
{
    const screen_size screen = primary_screen_size();
    gout.open(screen.width, screen.height, true);
    gin.timer(40);

    event ev;
    while (gin >> ev) {
        if (ev.type == ev_key && ev.keycode == key_escape) break;
    }
    return 0;
}
