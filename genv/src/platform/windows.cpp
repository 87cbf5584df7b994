// windows.cpp - Windows: what SDL's WinMain wrapper would set up, and the primary
// screen's size from the system. (Which SDL 1.2 was loaded: sdl_library.cpp; files:
// windows_files.cpp.)
//
// Programs are console programs with their own main (genv's header does not include
// SDL, whose headers rename main to SDL_main), so SDLmain is not linked and its one
// piece of set-up that matters is done here, before the screen first calls SDL. No
// video driver is forced: SDL 1.2 picks its own (windib).
#include "platform.hpp"

#include <SDL.h>      // SDL_SetModuleHandle
#include <windows.h>  // GetModuleHandleA, GetSystemMetrics

namespace genv::platform {

void before_video_start()
{
    // SDLmain hands SDL the program's instance before SDL_main runs; SDL registers its
    // window class with it.
    SDL_SetModuleHandle(GetModuleHandleA(nullptr));
}

// Nothing to watch: a lost display does not happen here.
void after_video_start() {}

screen_size system_screen_size()
{
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// SDL's reason says it all: there is no DISPLAY to name.
std::string video_failure_note() { return ""; }

}  // namespace genv::platform
