// web.cpp - the browser's side of platform.hpp: genv's own SDL calls (web/)
// draw into the page's canvas, so there is no library to tell apart, no driver or
// hint to choose and no display connection that can be lost. (The page's canvas size,
// which genv's own SDL_GetVideoInfo reports: sdl_screen.cpp; files: posix.cpp.)
//
// SPDX-License-Identifier: Zlib
#include "platform.hpp"

#include <SDL.h>  // SDL_UpdateRects (genv's own, web/sdl_web.cpp)

namespace genv::platform {

// No SDL 1.2 library is loaded: genv's own calls are neither.
bool sdl_over_sdl2() { return false; }

void before_video_start() {}

void after_video_start() {}

void keyboard_lost() {}

std::string video_failure_note() { return ""; }

// The page names an uncaught exception and a trap in its own words.
void report_crashes() {}

// The page's title already names the program.
std::string program_name() { return ""; }

// Only the parts that changed are compared with the page's frame and shown.
void show_frame(SDL_Surface* screen, const std::vector<SDL_Rect>& changed)
{
    SDL_UpdateRects(screen, static_cast<int>(changed.size()), const_cast<SDL_Rect*>(changed.data()));
}

}  // namespace genv::platform
