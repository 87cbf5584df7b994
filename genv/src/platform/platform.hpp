// platform.hpp - the choices that differ between the places genv runs on
// (library-internal): the classic SDL 1.2 and sdl12-compat, SDL 1.2 over SDL 2, on the
// desktop (desktop.cpp), Windows (windows.cpp) and the browser (web.cpp); reading
// files the POSIX way (posix.cpp: the desktop and the browser) or the Windows way
// (windows.cpp).
//
// The same desktop binary runs on either library, so that choice is made when the
// program starts, from the version of the library that was loaded. The browser build
// brings its own SDL calls (web/) and needs none of these choices.
#ifndef GENV_PLATFORM_HPP
#define GENV_PLATFORM_HPP

#include <cstddef>  // std::size_t
#include <cstdint>  // std::intptr_t
#include <string>   // std::string

#include "graphics.hpp"  // screen_size

struct SDL_RWops;

namespace genv::platform {

// True when the SDL 1.2 in use is sdl12-compat (it reports version 1.2.50 or later).
// May be called before SDL_Init.
bool sdl_over_sdl2();

// Called just before SDL_Init, for what the platform needs first. On X11: chooses the
// video driver unless the user did, and sets the hints that make the library cheap to
// run, where they help (a value the user has set in the environment stays in force).
// On Windows: what SDL's WinMain wrapper would have done.
void before_video_start();

// Called once SDL_Init has succeeded. On X11: makes the loss of the display connection
// end the process at once with status 1. Elsewhere nothing.
void after_video_start();

// Called when the screen's window has lost the keyboard. On Windows, when it went to
// the console window made for this program alone in the program's first 3 seconds (as
// when the program is started from Explorer, and that console comes to the front after
// the program's own window, which SDL then minimises if it is full-screen), the window
// is restored and brought to the front again. Elsewhere nothing.
void keyboard_lost();

// The primary screen's size in pixels as the system reports it, asked once the video
// service has started and before any video mode is set; {0, 0} when it knows none.
screen_size system_screen_size();

// Called when the video service could not start: what the failure line adds after
// SDL's reason, in parentheses, to say what was tried (on X11 the display, or the
// video driver the user chose). One line; empty when there is nothing to add (always on
// Windows, where there is no DISPLAY, and in the browser).
std::string video_failure_note();

// A file created (or emptied) for writing, as SDL's stream; null when it cannot be, or
// when the name is no regular file: a FIFO (opening it would wait for a reader), or on
// Windows a device (CON, NUL) or a pipe. The name is read as input_file's.
SDL_RWops* create_file(const std::string& name);

// A regular file opened for reading, closed at the end of its scope. Opening never
// waits (a FIFO or pipe is not read). On Windows a name that is UTF-8 (and not plain
// ASCII) is read as UTF-8, any other in the ANSI code page (Windows-1250 on a
// Hungarian system); elsewhere the name's bytes go to the system as they are.
class input_file {
public:
    explicit input_file(const std::string& name);
    ~input_file();
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;

    // Bytes in the file; -1 when it could not be opened or is no regular file.
    long long size() const { return size_; }
    // Reads exactly n bytes at pos; false when the file ends before or reading fails.
    bool read(long long pos, void* to, std::size_t n) const;

private:
    std::intptr_t handle_;  // a descriptor or a HANDLE; -1 when not open
    long long size_ = -1;
};

}  // namespace genv::platform

#endif
