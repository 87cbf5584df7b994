// no_fonts_shim.cpp - a machine without the font files, for one program: loaded with
// LD_PRELOAD, it makes SDL_ttf's TTF_OpenFont open no font, so that the program's
// fallback to the built-in font shows.
struct _TTF_Font;

extern "C" _TTF_Font* TTF_OpenFont(const char*, int)
{
    return nullptr;
}
