// more.cpp - the second source of the web kit's test program: its frame of lines.
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"  // genv::gout, operators

void draw_frame(int w, int h)
{
    using namespace genv;
    gout << color(255, 220, 0) << move_to(2, 2) << line_to(w - 3, 2) << line_to(w - 3, h - 3)
         << line_to(2, h - 3) << line_to(2, 2) << color(0, 200, 90) << move_to(5, h - 6) << line_to(w - 6, 5);
}
