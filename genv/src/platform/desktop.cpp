// desktop.cpp - the desktop's run-time choices: the video driver and the hints that
// make sdl12-compat cheap to run, the end of the process when the X server goes away,
// what a video service that cannot start had tried, the uncaught exception's line and
// the program's name. (Which SDL 1.2 was loaded:
// sdl_library.cpp; the screen's size: sdl_screen.cpp.)
//
// SPDX-License-Identifier: Zlib
#include "platform.hpp"

#include <SDL.h>      // SDL_Flip
#include <dlfcn.h>    // dlopen, dlsym, dlclose
#include <strings.h>  // strcasecmp
#include <unistd.h>   // _exit, write

#include <cerrno>     // program_invocation_short_name (glibc)
#include <cstdio>     // std::snprintf, std::fprintf
#include <cstdlib>    // setenv, std::getenv, std::abort, getprogname (BSD, macOS)
#include <exception>  // std::set_terminate
#include <string>     // std::string

#include "core/uncaught.hpp"  // uncaught_exception_text

// Whether the desktop's windows are X11's (Linux and the BSDs). The build sets it to 0
// for macOS, where sdl12-compat draws through SDL 2's own driver, which nothing must
// replace (untested there).
#ifndef GENV_X11_DESKTOP
#define GENV_X11_DESKTOP 1
#endif

namespace genv::platform {

namespace {

constexpr bool x11_desktop = GENV_X11_DESKTOP != 0;

// The two Xlib functions used here, looked up at run time in the libX11 that the
// video library has loaded, so that genv itself does not link X11.
struct x_display;
using io_error_handler = int (*)(x_display*);
using set_io_error_handler_fn = io_error_handler (*)(io_error_handler);
using display_string_fn = char* (*)(x_display*);

display_string_fn display_string = nullptr;

// An environment value as it shows in the failure line: NAME="value", control
// characters as '?', so that the line stays one line.
std::string shown(const char* name, const char* value)
{
    std::string out = std::string(name) + "=\"";
    for (const char* p = value; *p != '\0'; ++p) out += static_cast<unsigned char>(*p) < 0x20 ? '?' : *p;
    return out + "\"";
}

// Xlib calls this when the connection to the X server breaks (the server ended or was
// killed); it must not return. Nothing can be shown or read any more, so the process
// ends at once with status 1, as Xlib's own handler ends it, but without running the
// exit handlers: shutting SDL down would talk to the lost server. (sdl12-compat puts
// SDL 2's handler in place of Xlib's, and the program then went on spinning, or
// aborted in its exit handlers.)
int lost_display(x_display* dpy)
{
    const char* name = display_string != nullptr ? display_string(dpy) : nullptr;
    char msg[256];
    const int n = std::snprintf(msg, sizeof msg, "genv: lost the connection to the X server \"%s\"\n",
                                name != nullptr ? name : "");
    if (n > 0) {
        const ssize_t written = write(2, msg, static_cast<std::size_t>(n) < sizeof msg ? n : sizeof msg - 1);
        static_cast<void>(written);
    }
    _exit(1);
}

// The terminate handler: the uncaught exception in one line, then the abort the default
// handler would have made (SIGABRT, status 134 from a shell).
[[noreturn]] void name_uncaught()
{
    std::fprintf(stderr, "genv: the program ended on %s\n", internal::uncaught_exception_text().c_str());
    std::abort();
}

}  // namespace

void before_video_start()
{
    if (!x11_desktop) return;
    // SDL's X11 driver, unless the user chose a driver: without a display SDL would
    // otherwise fall back to drawing in the terminal, and the program would run on there.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    if (!sdl_over_sdl2()) return;
    // sdl12-compat shows each frame through an SDL 2 renderer, by default OpenGL. Without
    // a GPU, Mesa renders OpenGL on the processor, and a full-screen frame 25 times a
    // second cost 20 times the classic library's processor time. SDL 2's software
    // renderer, drawing straight into the window's X image, shows the same pixels for
    // about twice the classic library's.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
}

void after_video_start()
{
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return;  // not on X11
    const auto set_handler = reinterpret_cast<set_io_error_handler_fn>(dlsym(x11, "XSetIOErrorHandler"));
    display_string = reinterpret_cast<display_string_fn>(dlsym(x11, "XDisplayString"));
    if (set_handler != nullptr) set_handler(lost_display);
    dlclose(x11);  // drops the reference taken here; the video library keeps it loaded
}

// A crash is a signal, which SDL's handler (or the shell) names.
void report_crashes() { std::set_terminate(name_uncaught); }

std::string program_name()
{
#ifdef __GLIBC__
    return program_invocation_short_name;
#else
    const char* name = getprogname();
    return name != nullptr ? name : "";
#endif
}

// A window manager gives the keyboard back as the user chooses.
void keyboard_lost() {}

// The whole frame, as SDL 1.2 has always been handed it here; the changed parts are
// for the browser, whose compare they spare.
void show_frame(SDL_Surface* screen, const std::vector<SDL_Rect>&) { SDL_Flip(screen); }

std::string video_failure_note()
{
    if (!x11_desktop) return "";  // SDL's reason is all there is
    // SDL gives one reason for every failure ("No available video device", or "x11 not
    // available" on sdl12-compat), whether the driver is unknown or cannot run.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && strcasecmp(driver, "x11") != 0)
        return "the video driver " + shown("SDL_VIDEODRIVER", driver) + " is unknown or cannot run here";
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return "DISPLAY is not set";
    return "cannot open the X display " + shown("DISPLAY", display);
}

}  // namespace genv::platform
