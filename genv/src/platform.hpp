// platform.hpp - the choices that differ between the places genv runs on
// (library-internal): the classic SDL 1.2 and sdl12-compat, SDL 1.2 over SDL 2, on the
// desktop (platform_desktop.cpp), and the browser (platform_web.cpp).
//
// The same desktop binary runs on either library, so that choice is made when the
// program starts, from the version of the library that was loaded. The browser build
// brings its own SDL calls (web/) and needs none of these choices.
#ifndef GENV_PLATFORM_HPP
#define GENV_PLATFORM_HPP

#include <string>  // std::string

namespace genv::platform {

// True when the SDL 1.2 in use is sdl12-compat (it reports version 1.2.50 or later).
// May be called before SDL_Init.
bool sdl_over_sdl2();

// Called just before SDL_Init: chooses the video driver unless the user did, and sets the hints that make the library cheap to run, where
// they help. A value the user has set in the environment is left in force.
void before_video_start();

// Called once SDL_Init has succeeded: makes the loss of the display connection end the
// process at once with status 1.
void after_video_start();

// Called when the video service could not start: what the failure line adds after
// SDL's reason, in parentheses, to say what was tried (on X11 the display, or the
// video driver the user chose). One line, empty when there is nothing to add.
std::string video_failure_note();

}  // namespace genv::platform

#endif
