// load.cpp - the guide's example of load: a picture saved and loaded back into another canvas,
// and a file that is not there
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    canvas picture(60, 60);
    picture << move_to(0, 0) << color(0, 0, 255) << box(60, 60) << move_to(15, 15) << color(255, 255, 0)
            << box(30, 30);
    picture.save("picture.bmp");
    canvas loaded;
    if (loaded.load("picture.bmp"))  // 60 x 60, as saved
        gout.blitfrom(loaded, 0, 0, -1, -1, 20, 20);
    if (!loaded.load("no-such-picture.bmp"))  // false, and loaded stays as it was
        gout << move_to(10, 105) << text("no-such-picture.bmp: false");
    gout.blitfrom(loaded, 0, 0, -1, -1, 160, 20);
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
