// save.cpp - the guide's example of save: a picture drawn on a canvas and written to picture.bmp,
// and what save answered
#include "graphics.hpp"
using namespace genv;

int main()
{
    gout.open(240, 120);
    canvas picture(60, 60);
    picture << move_to(10, 10) << color(255, 0, 0) << box(40, 40);
    gout.blitfrom(picture, 0, 0, -1, -1, 20, 20);
    if (picture.save("picture.bmp")) gout << move_to(100, 55) << text("saved");
    else gout << move_to(100, 55) << text("not saved");  // the folder is not writable
    gout << refresh;
    event ev;
    while (gin >> ev && ev.keycode != key_escape) {}
    return 0;
}
