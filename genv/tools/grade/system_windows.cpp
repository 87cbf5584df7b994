// system_windows.cpp - genv-grade on Windows: cmd.exe, the compiler, its own file, a
// temporary folder and what the job does (the processes, arguments and console events
// are the tools' own, common/os_windows.cpp).
//
// SPDX-License-Identifier: Zlib
#include "system.hpp"

#include <windows.h>  // GetModuleFileNameW, GetTempPathW, CreateDirectoryW

#include <cstdlib>    // std::getenv
#include <stdexcept>  // std::runtime_error

#include "common/os_windows.hpp"  // widen, narrow, system_message

namespace genv_grade {

using genv::tools::narrow;
using genv::tools::system_message;
using genv::tools::widen;

std::vector<std::string> shell_command(const std::string& command) { return {"cmd.exe", command}; }

std::string shell_quote(const std::string& word)
{
    std::string out = "\"";
    // Only double quotes are changed, each getting a backslash before it: a"b becomes "a\"b". The
    // outer quotes keep a path with spaces in one word.
    for (char c : word) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

std::filesystem::path own_executable()
{
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    // Zero means failure. When the path does not fit, the call fills the buffer and returns its
    // full size, so a count that reaches the size means a cut path, which is refused rather than
    // returned.
    if (n == 0 || n >= buffer.size()) return {};
    // The count leaves out the terminating zero; without this cut the path would carry the rest of
    // the buffer's zeros.
    buffer.resize(n);
    return buffer;
}

std::string executable_name(const std::string& stem) { return stem + ".exe"; }

bool is_executable(const std::filesystem::path& file)
{
    std::error_code ec;
    std::wstring extension = file.extension().wstring();
    // Windows file names ignore case, so HELLO.EXE has to pass as well. The extension decides
    // here, as there is no execute permission bit to ask for.
    for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
    return extension == L".exe" && std::filesystem::is_regular_file(file, ec);
}

std::vector<std::string> default_compiler()
{
    const char* cxx = std::getenv("CXX");
    // An empty CXX counts as unset, and its value is one argument, as on POSIX; only the fallback
    // name differs.
    return {cxx != nullptr && *cxx != '\0' ? cxx : "g++", "-std=c++17", "-O1"};
}

std::filesystem::path make_temporary_folder(const std::string& prefix)
{
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    // When the buffer is too small the call returns the size it needs, which is above MAX_PATH,
    // and base is not usable.
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
    // The process number keeps concurrent runs apart, and the attempt is added to the tick count:
    // if a name ending in 5000 is taken, the next try ends in about 5001.
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path dir = std::filesystem::path(base)
                                          / (widen(prefix) + L"." + std::to_wstring(GetCurrentProcessId())
                                             + L"." + std::to_wstring(GetTickCount() + attempt));
        // The call succeeds only when it makes a new folder, so a folder returned here was not
        // there before.
        if (CreateDirectoryW(dir.wstring().c_str(), nullptr)) return dir;
        // Only a taken name is worth another try; any other error, such as a denied write, would
        // come back each time.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot make a folder in " + narrow(base) + ": "
                             + system_message(GetLastError()));
}

std::string sandbox_program() { return {}; }

std::string box_note()
{
    // The same limits are described in box_help, so a change to what the job does needs both texts
    // changed.
    return "Each program ran in a Windows job of its own, within genv-run's memory and process limits "
           "and ended with everything it started, in a working folder of its own holding a copy of its "
           "files. The job hides nothing: a program runs with your rights and can read and change "
           "whatever you can, the marks too. Grade untrusted work on Linux, or in a throwaway Windows "
           "account.";
}

const char* box_help()
{
    return R"(    Each submission gets a working folder of its own with a copy of its files,
    and its program runs there, so what it writes stays there. On Windows it
    runs in a job of its own, which bounds its memory and processes (genv-run's
    limits) and ends everything it started, but hides nothing: A PROGRAM RUNS
    WITH YOUR RIGHTS, it can read and change whatever you can, the marks too.
    Grade untrusted work on Linux, or in a throwaway Windows account. The
    report says so.

)";
}

void catch_interrupts() { genv::tools::catch_signals(nullptr); }

}  // namespace genv_grade
