// flood_probe.cpp - a genv program for the browser tests that prints and saves a lot on
// a key: p prints 500000 lines ("line 0" ... "line 499999") and then "printed", f writes
// 10000 files out0.txt ... out9999.txt ("file N" in each) and then "wrote"; P prints
// lines for ever without waiting. In between it waits, with a 40 ms timer whose ticks
// each draw a frame; Esc ends it.
//
// SPDX-License-Identifier: Zlib
#include <cstdio>  // std::printf, std::fopen

#include "graphics.hpp"  // genv::gout, gin, event

int main()
{
    using namespace genv;
    if (!gout.open(160, 100)) return 1;
    gin.timer(40);
    event ev;
    int frame = 0;
    while (gin >> ev) {
        if (ev.type == ev_timer) {
            gout << move_to(0, 0) << color(0, (++frame * 5) % 256, 90) << box(160, 100) << refresh;
            continue;
        }
        if (ev.type != ev_key) continue;
        if (ev.keycode == key_escape) break;
        if (ev.keycode == 'p') {
            for (int i = 0; i < 500000; ++i) std::printf("line %d\n", i);
            std::printf("printed\n");
        }
        if (ev.keycode == 'P') {
            for (unsigned long i = 0;; ++i) std::printf("line %lu\n", i);
        }
        if (ev.keycode == 'f') {
            int written = 0;
            for (int i = 0; i < 10000; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "out%d.txt", i);
                std::FILE* f = std::fopen(name, "w");
                if (f == nullptr) continue;
                std::fprintf(f, "file %d\n", i);
                written += std::fclose(f) == 0 ? 1 : 0;
            }
            std::printf("wrote %d\n", written);
        }
    }
    return 0;
}
