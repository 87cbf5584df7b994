// windows.cpp - Windows: what SDL's WinMain wrapper would set up, the window's keyboard
// taken back from a console of its own at start, the primary screen's size from the
// system, crashes named (on stderr, in a message box when nobody would see stderr) and
// the program's name. (Which SDL 1.2 was loaded: sdl_library.cpp; files: windows_files.cpp.)
//
// Programs are console programs with their own main (genv's header does not include
// SDL, whose headers rename main to SDL_main), so SDLmain is not linked and its one
// piece of set-up that matters is done here, before the screen first calls SDL. No
// video driver is forced: SDL 1.2 picks its own (windib).
//
// SPDX-License-Identifier: Zlib
#include "platform.hpp"

#include <SDL.h>        // SDL_SetModuleHandle, SDL_VERSION
#include <SDL_syswm.h>  // SDL_GetWMInfo: the window's HWND
#include <windows.h>    // GetModuleHandleA, GetSystemMetrics, GetConsoleWindow, SetForegroundWindow,
                        // SetUnhandledExceptionFilter, MessageBoxW, TerminateProcess

#include <csignal>    // std::signal, SIGSEGV, SIGFPE, SIGILL, SIG_DFL
#include <cstdio>     // std::snprintf
#include <exception>  // std::set_terminate
#include <string>     // std::string, std::wstring

#include "core/uncaught.hpp"  // uncaught_exception_text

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

screen_size system_screen_size() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// SDL's reason says it all: there is no DISPLAY to name.
std::string video_failure_note() { return ""; }

namespace {

// The status of a program that ended on an uncaught exception: abort()'s in Windows'
// own run-time (a fast fail), so that it reads as a crash and not as exit(3).
constexpr DWORD uncaught_status = 0xC0000409;

// A crash's exception code in words.
const char* crash_words(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "an access violation: a read or write through a bad pointer (null, freed, or past an array)";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "an integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "an integer division that overflowed (INT_MIN / -1)";
    case EXCEPTION_STACK_OVERFLOW:
        return "a stack overflow: a recursion that does not end, or too large a local array";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "an illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "a privileged instruction";
    case EXCEPTION_IN_PAGE_ERROR: return "a page of the program that could not be read";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "an array bounds check that failed";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "a misaligned read or write";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK: return "a floating-point exception";
    default: return "an exception that nothing handled";
    }
}

// Whether nobody would see stderr: it goes nowhere (a program without a console), or to
// a console made for this program alone (started from Explorer), which closes with it.
bool stderr_unseen()
{
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE || GetFileType(err) == FILE_TYPE_UNKNOWN) return true;
    DWORD mode = 0, processes[2];
    return GetConsoleMode(err, &mode) != 0 && GetConsoleProcessList(processes, 2) == 1;
}

std::wstring wide(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The report of the end, written where it is seen, and the end with `status`. It runs
// on a thread of its own, so that a crashed thread's stack (overflowed, perhaps) is not
// needed for it.
struct report {
    std::string line;  // "genv: the program crashed: ..." (UTF-8, without a line feed)
    DWORD status;
};

DWORD WINAPI tell(void* param)
{
    const report& r = *static_cast<const report*>(param);
    // Straight to the handle: the crashed thread may hold the C library's stderr lock.
    const std::string text = r.line + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
              nullptr);
    if (stderr_unseen()) {
        char status[64];
        std::snprintf(status, sizeof status, "\n\nThe program ended with status 0x%08lX.",
                      static_cast<unsigned long>(r.status));
        const std::string title = program_name().empty() ? "genv" : program_name();
        MessageBoxW(nullptr, wide(r.line.substr(6) + status).c_str(), wide(title).c_str(),
                    MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
    }
    return 0;
}

[[noreturn]] void end_with(const std::string& line, DWORD status)
{
    report r{line, status};
    const HANDLE t = CreateThread(nullptr, 0, tell, &r, 0, nullptr);
    if (t != nullptr) WaitForSingleObject(t, INFINITE);
    TerminateProcess(GetCurrentProcess(), status);
    ExitProcess(status);  // not reached
}

LONG WINAPI name_crash(EXCEPTION_POINTERS* info)
{
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    char line[512];
    std::snprintf(line, sizeof line, "genv: the program crashed: %s (exception 0x%08lX at address %p)",
                  crash_words(code), static_cast<unsigned long>(code),
                  info->ExceptionRecord->ExceptionAddress);
    end_with(line, code);
}

[[noreturn]] void name_uncaught()
{
    end_with("genv: the program ended on " + internal::uncaught_exception_text(), uncaught_status);
}

}  // namespace

// Leaving a full-screen mode needs nothing: Windows puts the desktop's back when the
// process ends.
// The main thread keeps room on its stack for the filter after a stack overflow.
void report_crashes()
{
    // MinGW-w64's run-time hands an access violation, a division by zero or an illegal
    // instruction to the signal's handler before any filter sees it: SDL's (SDL_Quit,
    // then the end with status 3) is taken away again.
    std::signal(SIGSEGV, SIG_DFL);
    std::signal(SIGFPE, SIG_DFL);
    std::signal(SIGILL, SIG_DFL);
    ULONG room = 64 * 1024;
    SetThreadStackGuarantee(&room);
    SetUnhandledExceptionFilter(name_crash);
    std::set_terminate(name_uncaught);
}

void show_frame(SDL_Surface* screen, const std::vector<SDL_Rect>&) { SDL_Flip(screen); }

std::string program_name()
{
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    if (n == 0 || n >= sizeof path / sizeof path[0]) return "";
    std::wstring name(path, n);
    const std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
    const int len = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(len > 0 ? static_cast<std::size_t>(len) : 0, '\0');
    if (len > 0)
        WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), out.data(), len, nullptr,
                            nullptr);
    return out;
}

}  // namespace genv::platform
