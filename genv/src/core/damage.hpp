// damage.hpp - what of the screen may differ from the frame shown last, row by row
// (library-internal).
//
// Every writer of the library says which rectangle of a surface it wrote; for the
// screen's surface that is kept as one span of columns a row. A whole clear (a box over
// all of the screen) in the colour the screen was cleared to before changes only what
// was drawn since that clear, so a program that clears and redraws its screen each frame
// changes, and needs comparing, no more than it drew in the last frame and this one.
// The browser compares and shows only those parts; elsewhere the whole frame is shown.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_DAMAGE_HPP
#define GENV_DAMAGE_HPP

#include <SDL.h>    // SDL_Surface, SDL_Rect
#include <cstdint>  // std::uint32_t
#include <vector>   // std::vector

namespace genv::internal {

// From now on `screen` (null: none) is the screen's surface; all of it may differ from
// what was shown, and nothing is known of its pixels.
void track_screen(const SDL_Surface* screen);

// The pixels of [left, right] x [top, bottom] of surface s (inclusive, clipped to it)
// may have been written. Anything but the screen's surface is ignored.
void drawn(const SDL_Surface* s, int left, int top, int right, int bottom);

// All of surface s is being filled with `colour` (0x00RRGGBB as stored).
void cleared(const SDL_Surface* s, std::uint32_t colour);

// The rectangles of the screen that may differ from the frame shown last (rows that
// share their columns merged into one), which are then forgotten: the frame is being
// shown. Empty when nothing may differ.
std::vector<SDL_Rect> take_damage();

}  // namespace genv::internal

#endif
