// no_fonts_shim.cpp - a machine without the font files, for one program: loaded with
// LD_PRELOAD, it makes FreeType open no face (genv's own text) and SDL_ttf's
// TTF_OpenFont open no font (genv built with GENV_TEXT=sdl_ttf), so that the program's
// fallback to the built-in font shows.
//
// SPDX-License-Identifier: Zlib
struct _TTF_Font;
struct FT_LibraryRec_;
struct FT_Open_Args_;
struct FT_FaceRec_;

extern "C" _TTF_Font* TTF_OpenFont(const char*, int) { return nullptr; }

// FreeType's error for a file it cannot open (FT_Err_Cannot_Open_Resource).
extern "C" int FT_Open_Face(FT_LibraryRec_*, const FT_Open_Args_*, long, FT_FaceRec_** face)
{
    if (face != nullptr) *face = nullptr;
    return 1;
}
