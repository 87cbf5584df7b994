// sdl_settings.cpp - prints, once genv has started, the SDL 1.2 version that was loaded
// and the two hints genv may choose on sdl12-compat: "1.2.60 software 0".
//
// SPDX-License-Identifier: Zlib
#include <SDL.h>  // SDL_Linked_Version

#include <cstdio>   // std::printf
#include <cstdlib>  // std::getenv

#include "graphics.hpp"  // genv::gout (starts the video service)

int main()
{
    genv::gout.open(16, 16, false);
    const SDL_version* v = SDL_Linked_Version();
    const char* driver = std::getenv("SDL_RENDER_DRIVER");
    const char* accel = std::getenv("SDL_FRAMEBUFFER_ACCELERATION");
    std::printf("%d.%d.%d %s %s\n", v->major, v->minor, v->patch, driver ? driver : "-", accel ? accel : "-");
    return 0;
}
