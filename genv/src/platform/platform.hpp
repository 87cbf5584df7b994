// platform.hpp - everything a place genv runs on provides (library-internal), one line
// per item on what it must do. The places, and the files that provide the list there:
//
//   item                        desktop (X11)     Windows             browser
//   sdl_over_sdl2               sdl_library.cpp   sdl_library.cpp     web.cpp
//   before/after_video_start    desktop.cpp       windows.cpp         web.cpp
//   keyboard_lost               desktop.cpp       windows.cpp         web.cpp
//   system_screen_size          sdl_screen.cpp    windows.cpp         sdl_screen.cpp
//   video_failure_note          desktop.cpp       windows.cpp         web.cpp
//   report_crashes              desktop.cpp       windows.cpp         web.cpp
//   program_name                desktop.cpp       windows.cpp         web.cpp
//   show_frame                  desktop.cpp       windows.cpp         web.cpp
//   create_file, input_file     posix.cpp         windows_files.cpp   posix.cpp
//   the SDL 1.2 calls           the system's      the package's       web/sdl_web.cpp
//   window_backend              core/window.cpp (every place)
//   scripted_backend            run/backend.cpp (every place)
//   current_backend             core/screen.cpp (every place)
//
// contract.cpp references every item, and the library is linked so that an unresolved
// reference stops its build: a place whose files miss an item does not build.
//
// The desktop binary runs on either SDL 1.2 (classic, or sdl12-compat over SDL 2), so
// that choice is made when the program starts, from the version of the library loaded.
// genv's core calls only the SDL functions listed in core/sdl_calls.txt, which every
// place must provide; the build stops at compile time when the core uses another.
//
// Besides the place, a run has a backend: where the screen's frames go and where its
// events come from. It is chosen once, when the screen starts: a window on the system's
// display (core/window.cpp), or genv-run's channel when genv-run started the program
// (run/backend.cpp).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_PLATFORM_HPP
#define GENV_PLATFORM_HPP

#include <cstddef>  // std::size_t
#include <cstdint>  // std::intptr_t
#include <string>   // std::string
#include <vector>   // std::vector

#include "graphics.hpp"  // screen_size

struct SDL_Rect;
struct SDL_RWops;
struct SDL_Surface;
union SDL_Event;

namespace genv::platform {

// ---------------------------------------------------------------------------
// The place
// ---------------------------------------------------------------------------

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

// Called once when the screen starts, after after_video_start: makes a program's end by
// an exception no one caught say what it was, on stderr, in one line ("genv: the
// program ended on an uncaught exception of type T, what(): W"); the program then
// aborts as it would have. On Windows also a crash (an access violation, a division by
// zero, a stack overflow, any other unhandled exception): it is named on stderr, shown
// in a message box when nobody keeps stderr (no console, or one made for this program
// alone, which closes with it: a double-click), and the program ends with the
// exception's code as its status (0xC0000005, 0xC0000094, 0xC00000FD, ...; an uncaught
// exception 0xC0000409, as abort() in Windows' own run-time), not with 3. In the
// browser nothing: the page names both itself.
void report_crashes();

// The program's file name without folder and extension (".exe"), in UTF-8: the window's
// caption until the program sets one. Empty when it cannot be told (the browser, where
// the page names the program).
std::string program_name();
// Shows the screen's surface as its window's frame. `changed` holds the parts that may
// differ from the frame shown before (core/damage.hpp); the rest is as it was. In the
// browser only they are compared with that frame and shown; on the desktop and on
// Windows, SDL_Flip shows all of the surface.
void show_frame(SDL_Surface* screen, const std::vector<SDL_Rect>& changed);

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

    // Why a file could not be opened (size() is -1).
    enum class fault { none, missing, folder, not_regular, denied, other };

    // Bytes in the file; -1 when it could not be opened or is no regular file.
    long long size() const { return size_; }
    // Why not: none when it is open; missing when no file has the name (or the name
    // cannot be one), folder when it names a folder, not_regular for a FIFO or device.
    fault why() const { return why_; }
    // Reads exactly n bytes at pos; false when the file ends before or reading fails.
    bool read(long long pos, void* to, std::size_t n) const;

private:
    std::intptr_t handle_;  // a descriptor or a HANDLE; -1 when not open
    long long size_ = -1;
    fault why_ = fault::other;
};

// ---------------------------------------------------------------------------
// The backend
// ---------------------------------------------------------------------------

// Where the screen's frames go and where the events come from.
class backend {
public:
    virtual ~backend() = default;
    // The primary screen's size, given the size the system reports (never {0, 0}).
    virtual screen_size screen(screen_size system) const = 0;
    // The screen's surface for a mode of width x height pixels (full screen or a
    // window); `old`, the previous one or null, is the backend's to free or reuse.
    // Null when the mode cannot be had, and always beyond the canvas limits.
    virtual SDL_Surface* open(SDL_Surface* old, unsigned width, unsigned height, bool fullscreen) = 0;
    // Shows the surface's pixels as the frame (nothing for a null surface).
    virtual void show(SDL_Surface* screen) = 0;
    // Puts the pointer at (x, y) of the screen, window pixels; the move is an event.
    virtual void move_pointer(int x, int y) = 0;
    // Waits for the next event; false when no more can come (the input then ends).
    virtual bool next_event(SDL_Event& e) = 0;
    // Starts the periodic timer, one tick each `ms` milliseconds (0 or less: stops it).
    virtual void set_timer(int ms) = 0;
    // Whether SDL's crash handler is installed: on a display it puts the video mode back
    // after a crash; without a display there is nothing to put back, and a crash stays
    // one (a signal, an exception code) that whoever started the program can name.
    virtual bool sdl_crash_handler() const = 0;
};

// A window on the system's display, through SDL's video, events and timer.
backend& window_backend();

// genv-run's channel when genv-run started this program (its variable is set): connects
// to it and chooses SDL's dummy video driver, once; null otherwise. A channel that
// cannot be opened ends the process with status 1 and a message. Called first when the
// screen starts, before SDL_Init.
backend* scripted_backend();

// The backend chosen when the screen started (the window's until then).
backend& current_backend();

}  // namespace genv::platform

#endif
