// sdl_ttf_beside_test.cpp - a program that draws text with genv and also uses SDL_ttf
// itself: SDL_ttf's calls are SDL_ttf's (shaded text included, which genv never
// makes), genv's text is genv's own, and each goes on when the other is shut down.
// Built twice, with genv's shared library and SDL_ttf's, and with both static.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>      // SDL_Surface, SDL_FreeSurface
#include <SDL_ttf.h>  // the real SDL_ttf, used by the program itself

#include <string>  // std::string

#include "graphics.hpp"
#include "probe.hpp"

using genv::canvas;

namespace {

const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string freesans = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";

TEST(SdlTtfBeside, TheProgramsOwnSdlTtfCallsAreSdlTtfs)
{
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont(dejavu.c_str(), 20);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    // Shaded text: 8 bits, the background colour in entry 0 and the text's in the last.
    const SDL_Color fg{250, 10, 20, 0}, bg{5, 6, 7, 0};
    SDL_Surface* shaded = TTF_RenderUTF8_Shaded(font, "Shaded", fg, bg);
    ASSERT_NE(shaded, nullptr) << TTF_GetError();
    ASSERT_NE(shaded->format->palette, nullptr);
    EXPECT_EQ(shaded->format->BitsPerPixel, 8);
    const SDL_Color first = shaded->format->palette->colors[0];
    const SDL_Color last = shaded->format->palette->colors[shaded->format->palette->ncolors - 1];
    EXPECT_EQ((first.r << 16) | (first.g << 8) | first.b, 0x050607);
    EXPECT_EQ((last.r << 16) | (last.g << 8) | last.b, 0xfa0a14);
    SDL_FreeSurface(shaded);
    TTF_CloseFont(font);
    TTF_Quit();
    EXPECT_EQ(TTF_WasInit(), 0);  // genv's font service is none of SDL_ttf's business
}

// genv's text is drawn on a canvas while SDL_ttf is running in the same program, and
// after the program has shut it down: the same pixels either way, SDL_ttf's own
// blended image of a text without descenders where genv's is.
TEST(SdlTtfBeside, GenvsTextIsGenvsOwnWhateverTheProgramDoesWithSdlTtf)
{
    const char* const text = "Wave";
    const auto drawn = [&] {
        canvas c(61, 33);
        genv_test::fill(c, 0x0000ff);
        EXPECT_TRUE(c.load_font(dejavu, 20));
        c << genv::move_to(3, 2) << genv::color(255, 0, 0) << genv::text(text);
        return c;
    };
    ASSERT_EQ(TTF_Init(), 0);
    const canvas while_running = drawn();
    TTF_Font* font = TTF_OpenFont(dejavu.c_str(), 20);
    ASSERT_NE(font, nullptr);
    SDL_Surface* img = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 0, 0, 0});
    ASSERT_NE(img, nullptr);
    canvas want(61, 33);
    genv_test::fill(want, 0x0000ff);
    genv_test::overlay(want, img, 3, 2);
    SDL_FreeSurface(img);
    TTF_CloseFont(font);
    TTF_Quit();
    EXPECT_EQ(genv_test::first_difference(while_running, want), "");
    EXPECT_EQ(genv_test::first_difference(drawn(), want), "");
}

// Where SDL_ttf 2.0.11 cuts nothing off either: a descender's image is as deep as
// SDL_ttf makes it, whichever library measures it.
TEST(SdlTtfBeside, BothMeasureADescenderAlike)
{
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* font = TTF_OpenFont(freesans.c_str(), 14);
    ASSERT_NE(font, nullptr);
    int w = 0, h = 0;
    ASSERT_EQ(TTF_SizeUTF8(font, "j", &w, &h), 0);
    TTF_CloseFont(font);
    TTF_Quit();
    canvas c(20, 20);
    ASSERT_TRUE(c.load_font(freesans, 14));
    EXPECT_EQ(c.twidth("j"), w);
    EXPECT_EQ(h, 16);
}

}  // namespace
