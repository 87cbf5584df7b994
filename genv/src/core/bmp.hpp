// bmp.hpp - reading BMP files into canvas surfaces (library-internal).
// SPDX-License-Identifier: Zlib
#ifndef GENV_BMP_HPP
#define GENV_BMP_HPP

#include <SDL.h>   // SDL_Surface
#include <string>  // std::string

namespace genv::internal {

// A new canvas surface holding the picture of a BMP file; null when the file cannot
// be read, is no picture this reader knows, is cut short, or is larger than a canvas
// can be. Never blocks on a FIFO and allocates only for rows the file contains.
SDL_Surface* read_bmp(const std::string& file);

}  // namespace genv::internal

#endif
