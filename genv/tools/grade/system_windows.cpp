// system_windows.cpp - genv-grade on Windows: commands in a Job object that kills all
// they started when closed (CreateProcessW), Unicode arguments and paths, Ctrl+C.
//
// SPDX-License-Identifier: Zlib
#include "system.hpp"

#include <windows.h>   // CreateProcessW, job objects, GetModuleFileNameW, CommandLineToArgvW
#include <shellapi.h>  // CommandLineToArgvW

#include <atomic>     // std::atomic
#include <chrono>     // std::chrono::steady_clock
#include <cstdlib>    // std::getenv
#include <stdexcept>  // std::runtime_error

#include "common/windows_command_line.hpp"  // quoted_argument
#include "common/windows_console.hpp"       // messages_as_text
#include "common/windows_wildcards.hpp"     // expand_wildcards

namespace genv_grade {

namespace {

std::wstring wide(const std::string& text)
{
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

std::string narrow(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(static_cast<std::size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

std::string error_text(DWORD code)
{
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text != nullptr ? narrow(text) : "error " + std::to_string(code);
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) out.pop_back();
    return out;
}

std::atomic<bool> interrupt_seen{false};

BOOL WINAPI on_interrupt(DWORD) { return interrupt_seen = true; }

}  // namespace

command_result run_command(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                           const std::filesystem::path& output, long limit_s)
{
    command_result r;
    // A shell command (shell_command) goes to cmd.exe as it is.
    std::wstring line;
    if (argv.size() == 2 && argv[0] == "cmd.exe") {
        line = L"cmd.exe /s /c \"" + wide(argv[1]) + L"\"";
    } else {
        for (const std::string& a : argv) line += (line.empty() ? L"" : L" ") + genv::tools::quoted_argument(wide(a));
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(output.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                            0, nullptr);
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    // Only these two handles are inherited: the handles other threads make inheritable
    // at the same time must not leak into this command.
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = in;
    startup.StartupInfo.hStdOutput = out;
    startup.StartupInfo.hStdError = out;
    HANDLE inherited[] = {in, out};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    const bool listed =
        InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)
        && UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     sizeof inherited, nullptr, nullptr);
    PROCESS_INFORMATION process{};
    const bool started = out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE && job != nullptr && listed
                         && CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE,
                                           CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT
                                               | EXTENDED_STARTUPINFO_PRESENT,
                                           nullptr, folder.wstring().c_str(), &startup.StartupInfo, &process);
    const DWORD code = GetLastError();
    if (listed) DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (!started) {
        r.error = "cannot start " + argv[0] + ": " + error_text(code);
        if (job != nullptr) CloseHandle(job);
        return r;
    }
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    r.started = true;

    const auto deadline = limit_s > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(limit_s)
                                      : std::chrono::steady_clock::time_point::max();
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        if (std::chrono::steady_clock::now() > deadline || interrupted()) {
            r.timed_out = !interrupted();
            TerminateJobObject(job, 1);
            WaitForSingleObject(process.hProcess, 5000);
            break;
        }
    }
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    r.status = static_cast<int>(status);
    CloseHandle(process.hProcess);
    CloseHandle(job);  // kills what it left running
    return r;
}

std::vector<std::string> shell_command(const std::string& command) { return {"cmd.exe", command}; }

std::string shell_quote(const std::string& word)
{
    std::string out = "\"";
    for (char c : word) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

std::filesystem::path own_executable()
{
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (n == 0 || n >= buffer.size()) return {};
    buffer.resize(n);
    return buffer;
}

std::string executable_name(const std::string& stem) { return stem + ".exe"; }

bool is_executable(const std::filesystem::path& file)
{
    std::error_code ec;
    std::wstring extension = file.extension().wstring();
    for (wchar_t& c : extension) c = static_cast<wchar_t>(towlower(c));
    return extension == L".exe" && std::filesystem::is_regular_file(file, ec);
}

std::vector<std::string> default_compiler()
{
    const char* cxx = std::getenv("CXX");
    return {cxx != nullptr && *cxx != '\0' ? cxx : "g++", "-std=c++17", "-O1"};
}

std::filesystem::path make_temporary_folder(const std::string& prefix)
{
    wchar_t base[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path dir = std::filesystem::path(base)
                                          / (wide(prefix) + L"." + std::to_wstring(GetCurrentProcessId())
                                             + L"." + std::to_wstring(GetTickCount() + attempt));
        if (CreateDirectoryW(dir.wstring().c_str(), nullptr)) return dir;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot make a folder in " + narrow(base) + ": " + error_text(GetLastError()));
}

std::string sandbox_program() { return {}; }

bool copy_program(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    // No handle of genv-grade's is inherited by the programs it starts but their own.
    std::error_code ec;
    std::filesystem::copy_file(from, to, ec);
    if (ec) error = display(to) + ": " + ec.message();
    return !ec;
}

std::string box_note()
{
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

std::string display(const std::filesystem::path& p) { return narrow(p.wstring().c_str()); }

std::filesystem::path from_utf8(const std::string& text) { return wide(text); }

void catch_interrupts() { SetConsoleCtrlHandler(on_interrupt, TRUE); }

bool interrupted() { return interrupt_seen; }

std::vector<std::string> expand_wildcards(const std::string& word)
{
    std::vector<std::string> out;
    for (const std::wstring& w : genv::tools::expand_wildcards(wide(word))) out.push_back(narrow(w.c_str()));
    return out;
}

std::vector<std::string> arguments(int, char**)
{
    genv::tools::messages_as_text();
    int n = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &n);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(narrow(args[i]));
    LocalFree(args);
    return out;
}

}  // namespace genv_grade
