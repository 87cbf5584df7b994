// windows_console.hpp - genv-run's and genv-grade's messages (UTF-8) reach a Windows
// console as text, whatever its code page: standard output and error, when they are a
// console, go through a pipe to a thread that writes them with WriteConsoleW; redirected
// to a file or a pipe they stay UTF-8 bytes.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_WINDOWS_CONSOLE_HPP
#define GENV_TOOLS_WINDOWS_CONSOLE_HPP

#include <fcntl.h>    // _O_WRONLY, _O_BINARY
#include <io.h>       // _open_osfhandle, _dup2, _close, _get_osfhandle
#include <windows.h>  // CreatePipe, GetConsoleMode, WriteConsoleW, MultiByteToWideChar

#include <cstdint>  // std::intptr_t
#include <cstdio>   // std::fflush, std::setvbuf
#include <cstdlib>  // std::atexit
#include <string>   // std::string, std::wstring

namespace genv::tools {

namespace console_detail {

inline HANDLE console = nullptr;   // the console the messages go to
inline HANDLE reader = nullptr;    // the thread that writes them there
inline HANDLE pipe_out = nullptr;  // its end of the pipe
inline bool stderr_console = false;
inline bool redirected[3] = {false, false, false};  // by standard stream

// The number of leading bytes of `bytes` that end on a whole UTF-8 character (a
// character cut by the pipe's read waits for its next bytes).
inline std::size_t whole_characters(const std::string& bytes)
{
    std::size_t n = bytes.size(), back = 0;
    while (back < 3 && back < n && (static_cast<unsigned char>(bytes[n - 1 - back]) & 0xC0) == 0x80) ++back;
    if (back == n) return n;
    const auto lead = static_cast<unsigned char>(bytes[n - 1 - back]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > back + 1 ? n - 1 - back : n;
}

inline void write_text(const std::string& bytes)
{
    if (bytes.empty()) return;
    const int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    DWORD written = 0;
    WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

inline DWORD WINAPI copy_to_console(void*)
{
    std::string pending;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe_out, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        pending.append(buffer, got);
        const std::size_t whole = whole_characters(pending);
        write_text(pending.substr(0, whole));
        pending.erase(0, whole);
    }
    write_text(pending);
    return 0;
}

// At exit: what is buffered goes out, the pipe is closed, and the thread has written
// the rest before the process ends.
inline void finish()
{
    std::fflush(stdout);
    std::fflush(stderr);
    for (int fd : {1, 2})
        if (redirected[fd]) _close(fd);
    WaitForSingleObject(reader, 5000);
}

}  // namespace console_detail

// From now on standard output and error reach the console they are as text (see
// above); nothing changes for those that are no console. Once, at the start.
inline void messages_as_text()
{
    using namespace console_detail;
    DWORD mode = 0;
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
    const bool out_console = GetConsoleMode(out, &mode) != 0, err_console = GetConsoleMode(err, &mode) != 0;
    stderr_console = err_console;
    if (!out_console && !err_console) return;
    // A handle of its own: the standard one is closed when its stream is redirected.
    if (!DuplicateHandle(GetCurrentProcess(), err_console ? err : out, GetCurrentProcess(), &console, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
        return;
    HANDLE pipe_in = nullptr;
    if (!CreatePipe(&pipe_out, &pipe_in, nullptr, 0)) return;
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(pipe_in), _O_WRONLY | _O_BINARY);
    if (fd < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    // Both through one pipe, in the order they were written.
    for (int target : {1, 2})
        if (target == 1 ? out_console : err_console) {
            _dup2(fd, target);
            redirected[target] = true;
            // Not inherited by the programs this one starts.
            SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(target)), HANDLE_FLAG_INHERIT, 0);
        }
    _close(fd);
    if (out_console) std::setvbuf(stdout, nullptr, _IONBF, 0);
    reader = CreateThread(nullptr, 0, copy_to_console, nullptr, 0, nullptr);
    std::atexit(finish);
}

// True when standard error was a console when messages_as_text was called.
inline bool stderr_is_console() { return console_detail::stderr_console; }

}  // namespace genv::tools

#endif
