// os_windows.cpp - the tools on Windows: commands in a Job object that ends all they
// started when it is closed (CreateProcessW), Unicode arguments and paths, the
// console's Ctrl events.
//
// SPDX-License-Identifier: Zlib
#include "os_windows.hpp"

#include <shellapi.h>  // CommandLineToArgvW

#include <atomic>  // std::atomic
#include <chrono>  // std::chrono::steady_clock

#include "os.hpp"
#include "windows_command_line.hpp"  // quoted_argument
#include "windows_console.hpp"       // messages_as_text
#include "windows_wildcards.hpp"     // expand_wildcards

namespace genv::tools {

namespace {

// Runs the tools' commands on Windows and turns text between the UTF-8 the tools use and the
// UTF-16 the system takes. A command passes through run_command: its line is built, it is created
// suspended, put in a fresh job, resumed, then polled until it ends, its limit passes or a console
// event comes. That event arrives through on_console_event, which shares two atomics with the rest
// because the system calls it on a thread of its own; catch_signals has to be called first for it
// to be seen.
std::atomic<int> caught{0};  // the console event that interrupted the tool, + 1
std::atomic<void (*)()> interrupt_hook{nullptr};

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    // The + 1 keeps Ctrl+C, whose event number is 0, apart from the initial 0 that means no event.
    // It is stored before the hook runs, so the hook already sees interrupted() answer.
    caught = static_cast<int>(event) + 1;
    if (void (*hook)() = interrupt_hook.load()) hook();
    return TRUE;  // the tool ends by itself, once it has cleaned up
}

}  // namespace

std::wstring widen(const std::string& text)
{
    if (text.empty()) return {};
    // The first call only counts, the second fills. The length is passed, so no terminator is
    // counted: the two bytes of an e with an acute accent give n = 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
    return w;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), s.data(), n, nullptr,
                            nullptr);
    return s;
}

std::string system_message(DWORD code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the casted
    // pointer, hence LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone, as no
    // arguments are passed for them.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string s =
        n > 0 && text != nullptr ? narrow(std::wstring(text, n)) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s;
}

std::wstring command_line(const std::vector<std::string>& argv)
{
    std::wstring line;
    // quoted_argument gives two quotes for an empty argument, so line is empty only before the
    // first one and no separator is lost.
    for (const std::string& a : argv) line += (line.empty() ? L"" : L" ") + quoted_argument(widen(a));
    return line;
}

HANDLE new_job()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job != nullptr)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

std::vector<std::string> arguments(int argc, char** argv)
{
    messages_as_text();
    int n = 0;
    // The system's own UTF-16 line is split again because argv is in the process's code page,
    // which may lack some characters; argv serves only if the split fails.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i) args.push_back(narrow(wide[i]));
    LocalFree(wide);
    return args;
}

std::vector<std::string> expand_wildcards(const std::string& word)
{
    std::vector<std::string> out;
    // The wide argument selects the overload from windows_wildcards.hpp, so this does not call
    // itself.
    for (const std::wstring& w : genv::tools::expand_wildcards(widen(word))) out.push_back(narrow(w));
    return out;
}

void catch_signals(void (*on_interrupt)())
{
    // Stored before the handler is registered, so that the first event already finds the hook.
    interrupt_hook = on_interrupt;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

const char* interrupted()
{
    switch (caught.load()) {
    case CTRL_C_EVENT + 1: return "Ctrl+C";
    case CTRL_BREAK_EVENT + 1: return "Ctrl+Break";
    case CTRL_CLOSE_EVENT + 1: return "the console's closing";
    default: return "";
    }
}

long process_id() { return static_cast<long>(GetCurrentProcessId()); }

std::string display(const std::filesystem::path& p) { return narrow(p.wstring()); }

std::filesystem::path from_utf8(const std::string& text) { return widen(text); }

command_result run_command(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                           const std::filesystem::path& output, long limit_s)
{
    command_result r;
    // A shell command (shell_command) goes to cmd.exe as it is.
    std::wstring line;
    if (argv.size() == 2 && argv[0] == "cmd.exe") {
        // With /s cmd.exe strips just the outermost quotes and keeps the rest: dir "a b" is sent
        // as "dir "a b"" and runs as written. quoted_argument would put backslashes before the
        // inner quotes, which cmd.exe does not take as escapes.
        line = L"cmd.exe /s /c \"" + widen(argv[1]) + L"\"";
    } else {
        line = command_line(argv);
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(output.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                            0, nullptr);
    HANDLE job = new_job();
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
    // This call is expected to fail; it only sets size to the bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributes(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    // The list keeps a pointer to inherited, not a copy, so the array has to outlive the
    // CreateProcessW call.
    const bool listed =
        InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size)
        && UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                     sizeof inherited, nullptr, nullptr);
    PROCESS_INFORMATION process{};
    // Suspended, so that the command cannot start anything before it is in the job. CreateProcessW
    // may write into the line, hence a modifiable buffer.
    const bool started = out != INVALID_HANDLE_VALUE && in != INVALID_HANDLE_VALUE && job != nullptr && listed
                         && CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE,
                                           CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT
                                               | EXTENDED_STARTUPINFO_PRESENT,
                                           nullptr, folder.wstring().c_str(), &startup.StartupInfo, &process);
    // Read before the clean-up below, whose calls may replace the last error.
    const DWORD code = GetLastError();
    if (listed) DeleteProcThreadAttributeList(startup.lpAttributeList);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (!started) {
        r.error = "cannot start " + argv[0] + ": " + system_message(code);
        if (job != nullptr) CloseHandle(job);
        return r;
    }
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    r.started = true;

    // A limit of 0 or less means none: the deadline is then never reached.
    const auto deadline = limit_s > 0 ? std::chrono::steady_clock::now() + std::chrono::seconds(limit_s)
                                      : std::chrono::steady_clock::time_point::max();
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        if (std::chrono::steady_clock::now() > deadline || interrupted()[0] != '\0') {
            // An interruption takes precedence: timed_out stays false even if the limit has passed
            // as well.
            r.timed_out = interrupted()[0] == '\0';
            TerminateJobObject(job, 1);
            // Termination is not immediate; the wait lets the exit code settle before it is read.
            WaitForSingleObject(process.hProcess, 5000);
            break;
        }
    }
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    // Codes above the int range turn negative: 0xC0000005, an access violation, becomes
    // -1073741819.
    r.status = static_cast<int>(status);
    CloseHandle(process.hProcess);
    CloseHandle(job);  // kills what it left running
    return r;
}

bool copy_program(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    // No handle of genv-grade's is inherited by the programs it starts but their own.
    std::error_code ec;
    // Without copy options an existing target is an error, not overwritten.
    std::filesystem::copy_file(from, to, ec);
    if (ec) error = display(to) + ": " + ec.message();
    return !ec;
}

// A Job object ends what each command started; nothing else is left to adopt.
void adopt_orphans() {}
void end_orphans() {}

}  // namespace genv::tools
