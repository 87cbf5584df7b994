// sdl_library.cpp - which SDL 1.2 was loaded, on the desktop and on Windows: the
// classic library or sdl12-compat, told apart by the version the library reports.
//
// SPDX-License-Identifier: Zlib
#include "platform.hpp"

#include <SDL.h>  // SDL_Linked_Version, SDL_VERSIONNUM

namespace genv::platform {

bool sdl_over_sdl2()
{
    const SDL_version* v = SDL_Linked_Version();
    return v != nullptr && SDL_VERSIONNUM(v->major, v->minor, v->patch) >= SDL_VERSIONNUM(1, 2, 50);
}

}  // namespace genv::platform
