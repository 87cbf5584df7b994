// sdl_screen.cpp - the primary screen's size as SDL's video service reports it before
// a mode is set: the desktop's on X11, the page's canvas in the browser.
//
// SPDX-License-Identifier: Zlib
#include "platform.hpp"

#include <SDL.h>  // SDL_GetVideoInfo

namespace genv::platform {

screen_size system_screen_size()
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    return info != nullptr ? screen_size{info->current_w, info->current_h} : screen_size{0, 0};
}

}  // namespace genv::platform
