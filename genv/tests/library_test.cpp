// library_test.cpp - which SDL 1.2 the tests run on, and the settings genv chooses for it.
//
// The suite runs on the classic SDL 1.2 and again on sdl12-compat (SDL 1.2 over SDL 2,
// loaded through LD_LIBRARY_PATH). GENV_EXPECT_SDL names the library a run is meant
// for ("classic" or "compat"), so that a run that loaded the wrong one fails here
// instead of passing unnoticed.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <SDL.h>  // SDL_Linked_Version, SDL_VERSIONNUM

#include <cstdio>   // popen, pclose, fgets
#include <cstdlib>  // std::getenv
#include <string>   // std::string

#include "graphics.hpp"
#include "platform/platform.hpp"  // platform::sdl_over_sdl2

#ifndef SDL_SETTINGS_BINARY
#error "SDL_SETTINGS_BINARY must name the sdl_settings program"
#endif

using namespace genv;

namespace {

// The line sdl_settings prints when started with these environment assignments.
std::string settings_with(const std::string& assignments)
{
    const std::string command = "env " + assignments + " " SDL_SETTINGS_BINARY;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return "cannot start " + command;
    char line[256] = "";
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    const int status = pclose(p);
    if (!got || status != 0) return "sdl_settings failed, status " + std::to_string(status);
    std::string s = line;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

TEST(Library, IsTheOneThisRunIsFor)
{
    const SDL_version* v = SDL_Linked_Version();
    ASSERT_NE(v, nullptr);
    const int version = SDL_VERSIONNUM(v->major, v->minor, v->patch);
    std::printf("running on SDL %d.%d.%d\n", v->major, v->minor, v->patch);
    EXPECT_EQ(v->major, 1);
    EXPECT_EQ(v->minor, 2);
    const char* expect = std::getenv("GENV_EXPECT_SDL");
    const std::string want = expect != nullptr ? expect : "";
    if (want == "compat") {
        EXPECT_GE(version, SDL_VERSIONNUM(1, 2, 50)) << "meant for sdl12-compat: is LD_LIBRARY_PATH right?";
        EXPECT_TRUE(platform::sdl_over_sdl2());
    } else if (want == "classic") {
        EXPECT_LT(version, SDL_VERSIONNUM(1, 2, 50)) << "meant for the classic SDL 1.2";
        EXPECT_FALSE(platform::sdl_over_sdl2());
    } else {
        EXPECT_EQ(want, "") << "GENV_EXPECT_SDL must be classic or compat";
        EXPECT_EQ(platform::sdl_over_sdl2(), version >= SDL_VERSIONNUM(1, 2, 50));
    }
}

TEST(Library, HeadersAreTheOnesThisBuildIsFor)
{
    // GENV_EXPECT_SDL_HEADERS=compat: the tree was built against sdl12-compat's own
    // headers and sdl.pc, as on systems that ship it as their SDL 1.2.
    SDL_version built;
    SDL_VERSION(&built);
    std::printf("built against SDL %d.%d.%d headers\n", built.major, built.minor, built.patch);
    const char* expect = std::getenv("GENV_EXPECT_SDL_HEADERS");
    const int version = SDL_VERSIONNUM(built.major, built.minor, built.patch);
    if (expect != nullptr && std::string(expect) == "compat") EXPECT_GE(version, SDL_VERSIONNUM(1, 2, 50));
    else EXPECT_LT(version, SDL_VERSIONNUM(1, 2, 50));
}

TEST(Library, RendererHintsOnSdl2OnlyAndTheUsersOwnStayInForce)
{
    // On sdl12-compat genv picks SDL 2's software renderer, drawing into the window's
    // own image; on the classic library it sets nothing. A value in the environment is
    // the user's and stays.
    const std::string version = settings_with("-u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION");
    const std::string users = settings_with("SDL_RENDER_DRIVER=opengl SDL_FRAMEBUFFER_ACCELERATION=1");
    const std::string loaded = version.substr(0, version.find(' '));
    if (platform::sdl_over_sdl2()) {
        EXPECT_EQ(version, loaded + " software 0");
    } else {
        EXPECT_EQ(version, loaded + " - -");
    }
    EXPECT_EQ(users, loaded + " opengl 1");
}

}  // namespace
