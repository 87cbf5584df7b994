// scripted.hpp - a scripted run (library-internal): when genv-run starts the program,
// the screen is a plain surface without a window, every frame shown goes to genv-run,
// and the events, timer ticks among them, come from genv-run one per wait.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_SCRIPTED_HPP
#define GENV_SCRIPTED_HPP

#include <SDL.h>  // SDL_Event, SDL_Surface

#include "graphics.hpp"  // screen_size

namespace genv::scripted {

// Called once, first when the screen starts (platform::scripted_backend). Without
// genv-run's variable in the environment, does nothing and returns false; with it,
// connects to genv-run, chooses SDL's dummy video driver and returns true. A channel
// that cannot be opened ends the process with status 1 and a message.
bool start();
// The virtual screen's size (genv-run's --size).
screen_size screen();
// The screen's surface for a mode of width x height: `old` freed, a new black surface
// (null beyond the canvas limits).
SDL_Surface* open_screen(SDL_Surface* old, unsigned width, unsigned height);
// Sends the surface's pixels to genv-run as the frame shown (nothing without a surface).
void show(SDL_Surface* screen);
// Tells genv-run the program waits and reads the next event; false when genv-run has
// gone (the input then ends, as when waiting fails).
bool next_event(SDL_Event& e);
// The program moved the pointer: the next event is that move, as when the window's
// pointer is moved, and genv-run's pointer is there from then on.
void move_pointer(int x, int y);
// The timer's period in ms (0: stopped); ticks come only while it runs.
void set_timer(int ms);

}  // namespace genv::scripted

#endif
