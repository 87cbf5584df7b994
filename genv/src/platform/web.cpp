// web.cpp - the browser's side of platform.hpp: genv's own SDL calls (web/)
// draw into the page's canvas, so there is no library to tell apart, no driver or
// hint to choose and no display connection that can be lost.
#include "platform.hpp"

#include <SDL.h>  // SDL_GetVideoInfo

namespace genv::platform {

bool sdl_over_sdl2() { return false; }

void before_video_start() {}

void after_video_start() {}

void keyboard_lost() {}

// The page's canvas size, which genv's own SDL_GetVideoInfo reports.
screen_size system_screen_size()
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    return info != nullptr ? screen_size{info->current_w, info->current_h} : screen_size{0, 0};
}

std::string video_failure_note() { return ""; }

}  // namespace genv::platform
