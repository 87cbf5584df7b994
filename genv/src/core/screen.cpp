// screen.cpp - the screen: the display window as a canvas, the video and font services,
// and the primary screen's size.
//
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

#include <SDL.h>    // SDL_Init, SDL_InitSubSystem, SDL_ShowCursor, SDL_WM_SetCaption
#include <cstdio>   // std::fprintf, std::snprintf
#include <cstdlib>  // std::exit
#include <string>   // std::string

#include "codepages.hpp"          // as_utf8
#include "damage.hpp"             // track_screen
#include "errors.hpp"             // last_error_text
#include "platform/platform.hpp"  // the place's start-up, the backends
#include "surface.hpp"            // max_width, max_height
#include "text/truetype.hpp"      // start, stop, close

namespace genv {

namespace {

// Used when the video driver knows no desktop size (the dummy driver, for one).
constexpr screen_size fallback_screen = {1024, 768};

// The desktop size, read once while the screen starts, before any video mode is
// set (afterwards SDL would report the mode instead). Constant-initialised, so it
// is valid whatever order the files' static initialisers run in.
screen_size desktop = {0, 0};

// The backend, chosen once when the screen starts.
platform::backend* chosen = nullptr;

// Ends the process with status 1 and one line on stderr naming the service that could
// not start, SDL's reason and, for the video service, what was tried.
[[noreturn]] void cannot_start(const char* service, const std::string& note = "")
{
    std::fprintf(stderr, "genv: cannot start the %s: %s%s%s%s\n", service, SDL_GetError(),
                 note.empty() ? "" : " (", note.c_str(), note.empty() ? "" : ")");
    std::exit(1);
}

// The one line that says why a screen could not be opened: the size asked, the cause,
// the largest a screen can be and the display's size. `before` is SDL's error message
// from before the attempt: one left unchanged is no reason for this failure.
void say_no_screen(unsigned width, unsigned height, bool fullscreen, const std::string& before)
{
    const bool beyond = width > internal::max_width || height > internal::max_height;
    std::string cause = beyond ? "wider or higher than any screen can be" : SDL_GetError();
    if (cause.empty() || (!beyond && cause == before)) cause = "the video driver refused it";
    if (cause.back() == '.') cause.pop_back();  // "Window is too large." ends the line's clause
    if (width == 0 || height == 0) cause = "a screen needs at least one pixel each way";
    char line[512];
    std::snprintf(
        line, sizeof line,
        "cannot open a %ux%u screen%s: %s (the largest a screen can be is %ux%u; the display is %dx%d)",
        width, height, fullscreen ? " (full screen)" : "", cause.c_str(), internal::max_width,
        internal::max_height, desktop.width, desktop.height);
    internal::last_error_text() = line;
    std::fprintf(stderr, "genv: %s\n", line);
}

}  // namespace

groutput::groutput()
{
    // Run by genv-run: no window, its events and ticks; else a window on the display.
    platform::backend* scripted = platform::scripted_backend();
    chosen = scripted != nullptr ? scripted : &platform::window_backend();
    platform::before_video_start();
    const Uint32 no_handler = chosen->sdl_crash_handler() ? 0 : SDL_INIT_NOPARACHUTE;
    if (SDL_Init(SDL_INIT_TIMER | no_handler) < 0) cannot_start("timer service");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0) cannot_start("video service", platform::video_failure_note());
    platform::after_video_start();
    platform::report_crashes();
    SDL_EnableUNICODE(1);
    // The window's caption until the program sets one: whose window it is.
    const std::string name = platform::program_name();
    if (!name.empty()) SDL_WM_SetCaption(name.c_str(), nullptr);
    if (!truetype::start()) cannot_start("font service");
    const screen_size system = platform::system_screen_size();
    desktop = chosen->screen(system.width > 0 && system.height > 0 ? system : fallback_screen);
}

groutput::~groutput()
{
    if (buf != nullptr) SDL_FreeSurface(buf);
    truetype::close(font);
    buf = nullptr;
    font = nullptr;
    antialias = false;
    SDL_Quit();
    truetype::stop();
}

groutput& groutput::instance()
{
    static groutput single_inst;
    return single_inst;
}

bool groutput::open(unsigned int width, unsigned int height, bool fullscreen)
{
    const std::string error_before = SDL_GetError();
    buf = platform::current_backend().open(buf, width, height, fullscreen);
    internal::track_screen(buf);
    pt_x = static_cast<int>(width / 2);
    pt_y = static_cast<int>(height / 2);
    if (buf == nullptr) say_no_screen(width, height, fullscreen, error_before);
    else internal::last_error_text().clear();
    return buf != nullptr;
}

void groutput::refresh() { platform::current_backend().show(buf); }

void groutput::showmouse(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

void groutput::movemouse(int x, int y) { platform::current_backend().move_pointer(x, y); }

void groutput::set_title(const std::string& title)
{
    SDL_WM_SetCaption(internal::as_utf8(title).c_str(), nullptr);  // SDL takes UTF-8
}

platform::backend& platform::current_backend() { return chosen != nullptr ? *chosen : window_backend(); }

screen_size primary_screen_size()
{
    groutput::instance();  // starts the video service and reads the size, once
    return desktop;
}

groutput& gout = groutput::instance();

}  // namespace genv
