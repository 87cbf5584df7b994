// windows.cpp - Windows: what SDL's WinMain wrapper would set up, the window's keyboard
// taken back from a console of its own at start, and the primary screen's size from
// the system. (Which SDL 1.2 was loaded: sdl_library.cpp; files: windows_files.cpp.)
//
// Programs are console programs with their own main (genv's header does not include
// SDL, whose headers rename main to SDL_main), so SDLmain is not linked and its one
// piece of set-up that matters is done here, before the screen first calls SDL. No
// video driver is forced: SDL 1.2 picks its own (windib).
#include "platform.hpp"

#include <SDL.h>        // SDL_SetModuleHandle, SDL_VERSION
#include <SDL_syswm.h>  // SDL_GetWMInfo: the window's HWND
#include <windows.h>    // GetModuleHandleA, GetSystemMetrics, GetConsoleWindow, SetForegroundWindow

namespace genv::platform {

void before_video_start()
{
    // SDLmain hands SDL the program's instance before SDL_main runs; SDL registers its
    // window class with it.
    SDL_SetModuleHandle(GetModuleHandleA(nullptr));
}

namespace {

// When the video service started (GetTickCount64, ms).
ULONGLONG video_start = 0;

}  // namespace

// Nothing to watch: a lost display does not happen here.
void after_video_start() { video_start = GetTickCount64(); }

// Only in the program's first seconds, when the console made for it comes to the front
// (that may take Windows a moment, so also while no window, or still this one, is in
// front): later the user may have chosen the console. A console shared with another
// process (the shell the program was started from) is one the user works in, and
// keeps the keyboard.
void keyboard_lost()
{
    const HWND console = GetConsoleWindow();
    if (console == nullptr || GetTickCount64() - video_start > 3000) return;
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0) return;
    const HWND front = GetForegroundWindow();
    if (front != nullptr && front != console && front != info.window) return;
    ShowWindow(info.window, SW_RESTORE);
    SetForegroundWindow(info.window);
}

screen_size system_screen_size()
{
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// SDL's reason says it all: there is no DISPLAY to name.
std::string video_failure_note() { return ""; }

}  // namespace genv::platform
