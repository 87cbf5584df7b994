// graphics_sdl_ttf.hpp - genv's public header once more, its namespace renamed
// genv_sdl_ttf: the canvas of the copy of genv built on SDL_ttf for text_bench.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_BENCH_GRAPHICS_SDL_TTF_HPP
#define GENV_BENCH_GRAPHICS_SDL_TTF_HPP

#include "graphics.hpp"  // first as it is, so that the standard headers it needs are in

#pragma push_macro("GENV_GRAPHICS_HPP")
#undef GENV_GRAPHICS_HPP
#define genv genv_sdl_ttf
#include "graphics.hpp"
#undef genv
#pragma pop_macro("GENV_GRAPHICS_HPP")

#endif
