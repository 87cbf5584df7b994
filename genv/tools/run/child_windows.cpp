// child_windows.cpp - the program and its pipes on Windows: two named pipes
// (\\.\pipe\genv-run-...) that genv-run creates and the program opens as plain files,
// CreateProcessW with an environment block of its own, and every wait bounded:
// overlapped pipe calls waited for together with the process, TerminateProcess at the
// time limit, the exit code as the status.
#include "child.hpp"

#include <io.h>       // _isatty, _fileno
#include <windows.h>  // CreateNamedPipeA, ConnectNamedPipe, CreateProcessW, ReadFile, WriteFile

#include <algorithm>  // std::stable_sort, std::min
#include <chrono>     // std::chrono::steady_clock
#include <cstdint>    // std::intptr_t
#include <cstdio>     // stderr
#include <cwchar>     // std::wcslen
#include <cwctype>    // std::towupper
#include <stdexcept>  // std::runtime_error

#include "run/channel.hpp"

namespace genv_run {

namespace {

using clock_type = std::chrono::steady_clock;

// The status of a program genv-run ended: 128 + 9, what a POSIX system reports for
// one ended by SIGKILL, so that it reads the same on both.
constexpr UINT killed_status = 128 + 9;
// How long an ended program may take to go away after TerminateProcess, ms.
constexpr DWORD termination_ms = 10000;

// The system's text for an error code, without its line end and full stop.
std::string system_message(DWORD code)
{
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string s = n > 0 && text != nullptr ? std::string(text, n) : "error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) s.pop_back();
    return s;
}

std::string failure(const std::string& what) { return what + ": " + system_message(GetLastError()); }

// Milliseconds left until `deadline`, for a wait: 0 once it passed.
DWORD left_ms(clock_type::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, 0x7ffffffe));
}

// Bytes in the ANSI code page (main's argv has them so) as UTF-16.
std::wstring widen(const std::string& s)
{
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Appends one argument to a command line so that the C run-time splits it out again:
// in quotes when it is empty or has a space, a tab or a quote; a quote, and the
// backslashes before a quote or before the closing one, escaped with backslashes.
void append_argument(std::wstring& line, const std::wstring& arg)
{
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// An environment entry's name in capitals (Windows compares names so); the '=' that
// starts the hidden entries such as "=C:=C:\..." is part of the name.
std::wstring upper_name(const std::wstring& entry)
{
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    return name;
}

// The process's environment with `name`=`value` in it (in place of any entry of that
// name), as a block for CreateProcessW, sorted by name as Windows keeps it.
std::wstring environment_with(const std::wstring& name, const std::wstring& value)
{
    std::vector<std::wstring> entries;
    const std::wstring wanted = upper_name(name + L"=");
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* e = env; *e != L'\0'; e += std::wcslen(e) + 1)
            if (upper_name(e) != wanted) entries.emplace_back(e);
        FreeEnvironmentStringsW(env);
    }
    entries.push_back(name + L"=" + value);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::wstring& a, const std::wstring& b) { return upper_name(a) < upper_name(b); });
    std::wstring block;
    for (const std::wstring& e : entries) block += e + L'\0';
    block += L'\0';
    return block;
}

// One of genv-run's pipe ends, opened for overlapped calls, with the event that
// tells when its call finished.
struct pipe_end {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED io{};
    bool connected = false;  // the program has opened its end
    bool connecting = false; // ConnectNamedPipe is pending

    pipe_end() = default;
    pipe_end(const pipe_end&) = delete;
    pipe_end& operator=(const pipe_end&) = delete;
    ~pipe_end() { close(); }

    // Closes the pipe (a pending wait for the program is cancelled first).
    void close()
    {
        if (handle != INVALID_HANDLE_VALUE) {
            DWORD n = 0;
            if (connecting && CancelIoEx(handle, &io)) GetOverlappedResult(handle, &io, &n, TRUE);
            CloseHandle(handle);
        }
        if (io.hEvent != nullptr) CloseHandle(io.hEvent);
        handle = INVALID_HANDLE_VALUE;
        io = OVERLAPPED{};
        connected = connecting = false;
    }

    // Creates the pipe `name` (false when the name is taken or the call fails) and
    // starts waiting for the program to open it. `inbound`: the program writes.
    bool create(const std::string& name, bool inbound)
    {
        io.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (io.hEvent == nullptr) return false;
        // A frame is megabytes: a large buffer passes it in fewer turns.
        const DWORD size = inbound ? 1u << 20 : 1u << 16;
        handle = CreateNamedPipeA(name.c_str(),
                                  (inbound ? PIPE_ACCESS_INBOUND : PIPE_ACCESS_OUTBOUND) | FILE_FLAG_OVERLAPPED
                                      | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                  PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                  inbound ? 0 : size, inbound ? size : 0, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        if (ConnectNamedPipe(handle, &io)) {
            connected = true;
        } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
            connected = true;
        } else if (GetLastError() == ERROR_IO_PENDING) {
            connecting = true;
        } else {
            return false;
        }
        return true;
    }
};

enum class outcome { done, ended, timed_out };

}  // namespace

struct child::system {
    pipe_end events, frames;
    HANDLE process = nullptr;
    int status = -1;  // once it exited
    bool exited = false;

    ~system()
    {
        if (process != nullptr) CloseHandle(process);
    }

    // Waits until the pipe's pending call finished (`done`, its byte count in `n`),
    // the program ended (`ended`) or `deadline` passed (`timed_out`). A call that did
    // not finish is cancelled before this returns, so its buffer is free again.
    outcome finish(pipe_end& p, clock_type::time_point deadline, DWORD& n)
    {
        n = 0;
        const HANDLE waits[2] = {p.io.hEvent, process};
        const DWORD w = WaitForMultipleObjects(process != nullptr ? 2 : 1, waits, FALSE, left_ms(deadline));
        if (w == WAIT_OBJECT_0) return GetOverlappedResult(p.handle, &p.io, &n, FALSE) ? outcome::done : outcome::ended;
        CancelIoEx(p.handle, &p.io);
        // It may have finished meanwhile; what it moved then counts.
        if (GetOverlappedResult(p.handle, &p.io, &n, TRUE)) return outcome::done;
        n = 0;
        return w == WAIT_OBJECT_0 + 1 ? outcome::ended : outcome::timed_out;
    }

    // Waits, as finish, for the program to open its end of the pipe.
    outcome connect(pipe_end& p, clock_type::time_point deadline)
    {
        if (p.connected) return outcome::done;
        DWORD n = 0;
        const outcome o = finish(p, deadline, n);
        p.connecting = false;
        if (o == outcome::done) {
            p.connected = true;
            return o;
        }
        // Cancelled: wait again next time.
        ResetEvent(p.io.hEvent);
        if (ConnectNamedPipe(p.handle, &p.io) || GetLastError() == ERROR_PIPE_CONNECTED) p.connected = true;
        else if (GetLastError() == ERROR_IO_PENDING) p.connecting = true;
        return p.connected ? outcome::done : o;
    }
};

child::child() : sys_(std::make_unique<system>())
{
    // A name of this process's own; FILE_FLAG_FIRST_PIPE_INSTANCE refuses one that is
    // taken, and the next number is tried.
    for (unsigned n = 0; n < 100; ++n) {
        const std::string prefix = "\\\\.\\pipe\\genv-run-" + std::to_string(GetCurrentProcessId()) + "-"
                                   + std::to_string(GetTickCount()) + "-" + std::to_string(n) + "-";
        system& s = *sys_;
        s.events.close();
        s.frames.close();
        if (s.events.create(prefix + genv::run_channel::events_name, false)
            && s.frames.create(prefix + genv::run_channel::frames_name, true)) {
            prefix_ = prefix;
            return;
        }
        if (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_PIPE_BUSY)
            throw std::runtime_error(failure("cannot make the pipe " + prefix + "..."));
    }
    throw std::runtime_error("cannot make the pipes: every name tried is taken");
}

child::~child() { kill(); }

bool child::start(const std::vector<std::string>& argv, const std::string& variable, const std::string& value,
                  std::string& error, int& status)
{
    std::wstring line;
    for (const std::string& a : argv) append_argument(line, widen(a));
    std::wstring env = environment_with(widen(variable), widen(value));
    // The program writes where genv-run writes (a console, or files it was given):
    // its standard handles are handed on, and only they are inheritable here.
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (const HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError})
        if (h != nullptr && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                        nullptr, &si, &pi)) {
        const DWORD e = GetLastError();
        error = "cannot start " + argv[0] + ": " + system_message(e);
        status = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME ? 127 : 126;
        return false;
    }
    CloseHandle(pi.hThread);
    sys_->process = pi.hProcess;
    return true;
}

bool child::exited(bool block)
{
    system& s = *sys_;
    if (s.exited) return true;
    if (s.process == nullptr) return false;
    if (WaitForSingleObject(s.process, block ? termination_ms : 0) != WAIT_OBJECT_0) {
        if (!block) return false;
        s.status = static_cast<int>(killed_status);  // it does not go away: taken as ended
    } else {
        DWORD code = 0;
        s.status = GetExitCodeProcess(s.process, &code) ? static_cast<int>(code) : 1;
    }
    s.exited = true;
    return true;
}

child::result child::read(void* data, std::size_t n, long bound_ms)
{
    system& s = *sys_;
    auto* out = static_cast<unsigned char*>(data);
    auto deadline = clock_type::now() + std::chrono::milliseconds(bound_ms);
    while (n > 0) {
        const outcome c = s.connect(s.frames, deadline);
        if (c != outcome::done) return c == outcome::ended ? ended : timed_out;
        ResetEvent(s.frames.io.hEvent);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        // An error at once (the program closed its end: ERROR_BROKEN_PIPE) ends the input.
        if (!ReadFile(s.frames.handle, out, want, nullptr, &s.frames.io) && GetLastError() != ERROR_IO_PENDING)
            return ended;
        DWORD got = 0;
        const outcome o = s.finish(s.frames, deadline, got);
        if (o == outcome::ended) return ended;
        if (o == outcome::timed_out) return timed_out;
        out += got;
        n -= got;
        if (got > 0) deadline = clock_type::now() + std::chrono::milliseconds(bound_ms);
    }
    return got;
}

bool child::write(const void* data, std::size_t n)
{
    system& s = *sys_;
    const auto* in = static_cast<const unsigned char*>(data);
    // Bounded by the program's life: it reads an event as soon as it asked for it.
    const auto forever = clock_type::now() + std::chrono::hours(24 * 365);
    while (n > 0) {
        if (s.connect(s.events, forever) != outcome::done) return false;
        ResetEvent(s.events.io.hEvent);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        if (!WriteFile(s.events.handle, in, want, nullptr, &s.events.io) && GetLastError() != ERROR_IO_PENDING)
            return false;
        DWORD put = 0;
        if (s.finish(s.events, forever, put) != outcome::done || put == 0) return false;
        in += put;
        n -= put;
    }
    return true;
}

int child::exit_status() const { return sys_->status; }

void child::drain(long ms)
{
    unsigned char sink[65536];
    if (read(sink, sizeof sink, ms) == ended) WaitForSingleObject(sys_->process, static_cast<DWORD>(ms));
}

void child::kill()
{
    system& s = *sys_;
    if (s.process == nullptr || s.exited) return;
    TerminateProcess(s.process, killed_status);
    exited(true);
}

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace genv_run
