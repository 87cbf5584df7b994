// host_windows.cpp - the program and its pipes on Windows: two named pipes
// (\\.\pipe\genv-run-...) that genv-run creates and the program opens as plain files,
// CreateProcessW with an environment block of its own into a job that ends with
// genv-run and carries the memory and process limits, its output read by a thread of
// its own, and every wait bounded: overlapped pipe calls waited for together with the
// process, the job ended at the time limit, the exit code as the status. The program
// and what it starts run under genv-run as their debugger (a thread of its own), so
// that a crash ends it at once with its exception code, named as a crash, and no crash
// dialog (Windows' or Wine's) holds it; the same thread counts its processes and
// measures their memory and processor time. And genv-run's files and arguments through
// the wide (UTF-16) calls.
//
// SPDX-License-Identifier: Zlib
#include "child.hpp"
#include "host.hpp"

#include <fcntl.h>    // _O_RDONLY, _O_BINARY
#include <io.h>       // _open_osfhandle, _close
#include <windows.h>  // CreateNamedPipeA, ConnectNamedPipe, CreateProcessW, ReadFile, WriteFile
#include <psapi.h>    // GetProcessMemoryInfo

#include <algorithm>  // std::stable_sort, std::min
#include <atomic>     // std::atomic
#include <chrono>     // std::chrono::steady_clock
#include <cstdint>    // std::intptr_t
#include <cstdio>     // stderr, _fdopen
#include <cwchar>     // std::wcslen
#include <cwctype>    // std::towupper
#include <map>        // std::map
#include <mutex>      // std::mutex, std::lock_guard
#include <set>        // std::set
#include <stdexcept>  // std::runtime_error

#include "common/os.hpp"               // interrupted, catch_signals
#include "common/os_windows.hpp"       // widen, narrow, system_message, command_line, new_job
#include "common/windows_console.hpp"  // stderr_is_console
#include "run/channel.hpp"

namespace genv_run {

namespace {

using genv::tools::narrow;
using genv::tools::system_message;
using genv::tools::widen;

// The status of a program genv-run ended: 128 + 9, what a POSIX system reports for
// one ended by SIGKILL, so that it reads the same on both.
constexpr UINT killed_status = 128 + 9;
// How long an ended program may take to go away after TerminateProcess, ms.
constexpr DWORD termination_ms = 10000;

std::string failure(const std::string& what) { return what + ": " + system_message(GetLastError()); }

// Milliseconds left until `deadline`, for a wait: 0 once it passed.
DWORD left_ms(clock_type::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left <= 0 ? 0 : static_cast<DWORD>(std::min<long long>(left, 0x7ffffffe));
}

// The job the program runs in, for the console's Ctrl handler.
std::atomic<HANDLE> running_job{nullptr};

// What a console event that interrupts genv-run does at once: the program goes.
void end_running_job()
{
    if (HANDLE job = running_job.load()) TerminateJobObject(job, killed_status);
}

// An exception code as a crash in words: "access violation (0xC0000005)".
std::string crash_name(DWORD code)
{
    static const std::pair<DWORD, const char*> names[] = {
        {0xC0000005, "access violation"},
        {0xC00000FD, "stack overflow"},
        {0xC0000094, "integer division by zero"},
        {0xC0000095, "integer overflow"},
        {0xC000008E, "floating-point division by zero"},
        {0xC0000090, "floating-point invalid operation"},
        {0xC000001D, "illegal instruction"},
        {0xC0000096, "privileged instruction"},
        {0xC0000409, "stack buffer overrun"},
        {0xC0000374, "heap corruption"},
        {0x80000003, "breakpoint"},
        {0xC0000006, "in-page error"},
        {0xC0000008, "invalid handle"},
        {0xC0000017, "no memory"},
        {0xC000013A, "ended by Ctrl+C"},
    };
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    for (const auto& [c, name] : names)
        if (c == code) return std::string(name) + " (" + hex + ")";
    return std::string("exception ") + hex;
}

// An environment entry's name in capitals (Windows compares names so); the '=' that
// starts the hidden entries such as "=C:=C:\..." is part of the name.
std::wstring upper_name(const std::wstring& entry)
{
    std::wstring name = entry.substr(0, entry.find(L'=', 1));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
    return name;
}

// The process's environment with each `name`=`value` of `set` in it (in place of any
// entry of that name), as a block for CreateProcessW, sorted by name as Windows keeps it.
std::wstring environment_with(const std::vector<std::pair<std::wstring, std::wstring>>& set)
{
    std::vector<std::wstring> entries;
    std::set<std::wstring> wanted;
    for (const auto& [name, value] : set) wanted.insert(upper_name(name + L"="));
    if (wchar_t* env = GetEnvironmentStringsW()) {
        for (const wchar_t* e = env; *e != L'\0'; e += std::wcslen(e) + 1)
            if (wanted.count(upper_name(e)) == 0) entries.emplace_back(e);
        FreeEnvironmentStringsW(env);
    }
    for (const auto& [name, value] : set) entries.push_back(name + L"=" + value);
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        return upper_name(a) < upper_name(b);
    });
    std::wstring block;
    for (const std::wstring& e : entries) block += e + L'\0';
    block += L'\0';
    return block;
}

// The processor time (user and kernel) of all the job's processes so far, ended ones
// too, in seconds (0 where the system keeps no account, as Wine).
double cpu_seconds(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION account{};
    if (job == nullptr
        || !QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &account, sizeof account,
                                      nullptr))
        return 0;
    return static_cast<double>(account.TotalUserTime.QuadPart + account.TotalKernelTime.QuadPart) / 1e7;
}

// The memory a process has committed, in bytes (Wine reports it as its page file use).
std::uint64_t memory_bytes(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX m{};
    m.cb = sizeof m;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m)) return 0;
    return std::max<std::uint64_t>(m.PrivateUsage, m.PagefileUsage);
}

// One of genv-run's pipe ends, opened for overlapped calls, with the event that
// tells when its call finished.
struct pipe_end {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED io{};
    bool connected = false;   // the program has opened its end
    bool connecting = false;  // ConnectNamedPipe is pending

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
        handle =
            CreateNamedPipeA(name.c_str(),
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
    HANDLE job = nullptr;     // the program and what it starts; closing it ends them
    HANDLE port = nullptr;    // the job's messages (a limit Windows enforced)
    HANDLE output = nullptr;  // genv-run's end of the program's output pipe
    output_sink* sink = nullptr;
    HANDLE reader = nullptr;  // the thread that reads it into the sink
    bool exited = false;

    // The debugger thread, what it starts the program with, and what it tells back.
    HANDLE watcher = nullptr;
    HANDLE started = nullptr;  // set once the program started, or failed to
    std::wstring line, env;
    STARTUPINFOW startup{};
    bool start_ok = false;
    DWORD start_error = 0;
    host::limits limits;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::string over;  // the first limit the program went past, in words

    ~system()
    {
        if (job != nullptr) {
            TerminateJobObject(job, killed_status);
            if (running_job.load() == job) running_job = nullptr;
        } else if (process != nullptr) {
            TerminateProcess(process, killed_status);
        }
        if (watcher != nullptr) {
            stop = true;
            WaitForSingleObject(watcher, termination_ms);
            CloseHandle(watcher);
        }
        if (job != nullptr) CloseHandle(job);
        if (port != nullptr) CloseHandle(port);
        if (started != nullptr) CloseHandle(started);
        if (reader != nullptr) {
            CancelSynchronousIo(reader);
            WaitForSingleObject(reader, INFINITE);
            CloseHandle(reader);
        }
        if (output != nullptr) CloseHandle(output);
        if (process != nullptr) CloseHandle(process);
    }

    // The program went past a limit (its verdict's words, host.hpp): the first one is
    // its verdict, and it is ended.
    void passed(std::string (*words)(const host::limits&))
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            if (!over.empty()) return;
            over = words(limits);
        }
        if (job != nullptr) TerminateJobObject(job, killed_status);
        else TerminateProcess(process, killed_status);
    }

    // The job's messages about the limits Windows enforces itself (a memory or process
    // limit refused, the processor time used up).
    void read_job_messages()
    {
        DWORD message = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* data = nullptr;
        while (port != nullptr && GetQueuedCompletionStatus(port, &message, &key, &data, 0)) {
            if (message == JOB_OBJECT_MSG_PROCESS_MEMORY_LIMIT || message == JOB_OBJECT_MSG_JOB_MEMORY_LIMIT)
                passed(host::memory_words);
            else if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_LIMIT) passed(host::processes_words);
            else if (message == JOB_OBJECT_MSG_END_OF_JOB_TIME
                     || message == JOB_OBJECT_MSG_END_OF_PROCESS_TIME)
                passed(host::cpu_words);
        }
    }

    // The debugger's loop, until the program and all it started have ended: a loader's
    // breakpoint goes on, any other exception first to the program's own handlers; one
    // it does not handle ends that process at once with the exception's code as its
    // status. Between events its processes are counted, their memory and the job's
    // processor time checked against the limits (Wine enforces no job limits).
    void debug(DWORD program)
    {
        std::map<DWORD, HANDLE> live;  // genv-run's handles to the processes being debugged
        std::set<DWORD> loaded;        // those whose loader's breakpoint has passed
        bool program_ended = false;
        auto looked = clock_type::now();
        while (!stop.load() && !(program_ended && live.empty())) {
            DEBUG_EVENT e{};
            if (WaitForDebugEvent(&e, 20)) {
                DWORD how = DBG_CONTINUE;
                if (e.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
                    if (e.u.CreateProcessInfo.hFile != nullptr) CloseHandle(e.u.CreateProcessInfo.hFile);
                    const HANDLE h =
                        OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE,
                                    e.dwProcessId);
                    if (h != nullptr) live[e.dwProcessId] = h;
                    if (limits.processes > 0 && live.size() > static_cast<std::size_t>(limits.processes))
                        passed(host::processes_words);
                } else if (e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
                    const auto it = live.find(e.dwProcessId);
                    if (it != live.end()) {
                        CloseHandle(it->second);
                        live.erase(it);
                    }
                    program_ended = program_ended || e.dwProcessId == program;
                } else if (e.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
                    if (e.u.LoadDll.hFile != nullptr) CloseHandle(e.u.LoadDll.hFile);
                } else if (e.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
                    const EXCEPTION_DEBUG_INFO& x = e.u.Exception;
                    const DWORD code = x.ExceptionRecord.ExceptionCode;
                    const bool breakpoint =
                        code == EXCEPTION_BREAKPOINT || code == 0x4000001F;  // WOW64's too
                    if (!(x.dwFirstChance && breakpoint && loaded.insert(e.dwProcessId).second)) {
                        how = DBG_EXCEPTION_NOT_HANDLED;
                        const auto it = live.find(e.dwProcessId);
                        if (x.dwFirstChance == 0)
                            TerminateProcess(it != live.end() ? it->second : process, code);
                    }
                }
                ContinueDebugEvent(e.dwProcessId, e.dwThreadId, how);
            }
            if (clock_type::now() - looked < std::chrono::milliseconds(20)) continue;
            looked = clock_type::now();
            std::uint64_t memory = 0;
            for (const auto& [id, h] : live) memory += memory_bytes(h);
            if (limits.memory_bytes > 0 && memory > limits.memory_bytes) passed(host::memory_words);
            if (limits.cpu_seconds > 0 && cpu_seconds(job) > limits.cpu_seconds) passed(host::cpu_words);
            read_job_messages();
        }
        for (const auto& [id, h] : live) CloseHandle(h);
    }

    // Waits until the pipe's pending call finished (`done`, its byte count in `n`),
    // the program ended (`ended`) or `deadline` passed (`timed_out`). A call that did
    // not finish is cancelled before this returns, so its buffer is free again.
    outcome finish(pipe_end& p, clock_type::time_point deadline, DWORD& n)
    {
        n = 0;
        const HANDLE waits[2] = {p.io.hEvent, process};
        const DWORD w = WaitForMultipleObjects(process != nullptr ? 2 : 1, waits, FALSE, left_ms(deadline));
        if (w == WAIT_OBJECT_0)
            return GetOverlappedResult(p.handle, &p.io, &n, FALSE) ? outcome::done : outcome::ended;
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

namespace {

// The output thread: the program's output into the sink until the pipe ends.
DWORD WINAPI read_output(void* data)
{
    auto* s = static_cast<child::system*>(data);
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(s->output, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (s->sink != nullptr) s->sink->take(buffer, got);
    return 0;
}

// The debugger thread: starts the program (suspended until it is in the job, so that
// nothing it starts escapes the job), then debugs it (system::debug). A process is
// debugged by the thread that started it.
DWORD WINAPI watch_program(void* data)
{
    auto* s = static_cast<child::system*>(data);
    PROCESS_INFORMATION pi{};
    s->start_ok = CreateProcessW(nullptr, s->line.data(), nullptr, nullptr, TRUE,
                                 CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | DEBUG_PROCESS, s->env.data(),
                                 nullptr, &s->startup, &pi)
                  != 0;
    s->start_error = GetLastError();
    if (s->start_ok) {
        if (s->job == nullptr || !AssignProcessToJobObject(s->job, pi.hProcess)) {
            // Without a job (an older Windows that refuses a nested one) it still runs,
            // and is ended by its process alone.
            if (s->job != nullptr) CloseHandle(s->job);
            s->job = nullptr;
        }
        s->process = pi.hProcess;
        ResumeThread(pi.hThread);
        CloseHandle(pi.hThread);
    }
    SetEvent(s->started);
    if (s->start_ok) s->debug(pi.dwProcessId);
    return 0;
}

// The job's limits: memory (each process's and all together), processes at once,
// processor time; Windows refuses what goes past them and tells the job's port.
void set_job_limits(HANDLE job, HANDLE port, const host::limits& l)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    auto& basic = limits.BasicLimitInformation;
    basic.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return;
    if (l.memory_bytes > 0 && l.memory_bytes <= SIZE_MAX) {
        basic.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_JOB_MEMORY;
        limits.ProcessMemoryLimit = limits.JobMemoryLimit = static_cast<SIZE_T>(l.memory_bytes);
    }
    if (l.processes > 0) {
        basic.LimitFlags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
        basic.ActiveProcessLimit = static_cast<DWORD>(l.processes);
    }
    if (l.cpu_seconds > 0 && l.cpu_seconds < 1e9) {  // 100 ns units
        basic.LimitFlags |= JOB_OBJECT_LIMIT_JOB_TIME;
        basic.PerJobUserTimeLimit.QuadPart = static_cast<LONGLONG>(l.cpu_seconds * 1e7);
    }
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (port != nullptr) {
        JOBOBJECT_ASSOCIATE_COMPLETION_PORT to_port{job, port};
        SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &to_port, sizeof to_port);
    }
}

}  // namespace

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

int keeper_main(int, char**) { return -1; }  // the job is the box: no keeper inside it

bool child::connected() const { return false; }  // not told apart on Windows yet

bool child::start(const std::vector<std::string>& argv, const std::string& variable, const std::string& value,
                  const std::string& input, output_sink* output, const box_settings& box, std::string& error,
                  bool& not_found)
{
    not_found = false;
    const std::wstring line = genv::tools::command_line(argv);
    system& s = *sys_;
    // Windows' debugging heap, which a debugged program would get, stays off.
    s.env = environment_with({{widen(variable), widen(value)}, {L"_NO_DEBUG_HEAP", L"1"}});
    s.line = line;
    s.limits = box.limits;
    // Its input from the file or the null device, its output into a pipe genv-run
    // reads; only these handles are inheritable.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE in = CreateFileW(input.empty() ? L"NUL" : widen(input).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return error = failure("--stdin: cannot read " + input), false;
    HANDLE out_read = nullptr, out_write = nullptr;
    if (!CreatePipe(&out_read, &out_write, &inherit, 1 << 16)) {
        CloseHandle(in);
        return error = failure("cannot make a pipe"), false;
    }
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    s.startup.cb = sizeof s.startup;
    s.startup.dwFlags = STARTF_USESTDHANDLES;
    s.startup.hStdInput = in;
    s.startup.hStdOutput = out_write;
    s.startup.hStdError = out_write;
    s.job = genv::tools::new_job();
    s.port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    if (s.job != nullptr) set_job_limits(s.job, s.port, s.limits);
    s.started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s.watcher = s.started != nullptr ? CreateThread(nullptr, 0, watch_program, &s, 0, nullptr) : nullptr;
    if (s.watcher != nullptr) WaitForSingleObject(s.started, INFINITE);
    CloseHandle(in);
    CloseHandle(out_write);
    if (s.watcher == nullptr || !s.start_ok) {
        CloseHandle(out_read);
        const DWORD e = s.watcher == nullptr ? GetLastError() : s.start_error;
        error = "cannot start " + argv[0] + ": " + system_message(e);
        not_found = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME;
        return false;
    }
    running_job = s.job;
    s.output = out_read;
    s.sink = output;
    s.reader = CreateThread(nullptr, 0, read_output, &s, 0, nullptr);
    return true;
}

bool child::exited(bool block)
{
    system& s = *sys_;
    if (how_.ended) return true;
    if (s.process == nullptr) return false;
    if (WaitForSingleObject(s.process, block ? termination_ms : 0) != WAIT_OBJECT_0) {
        if (!block) return false;
        how_.killed = true;  // it does not go away: taken as ended
    } else {
        DWORD code = 0;
        GetExitCodeProcess(s.process, &code);
        // Exception codes are far above any status a program returns.
        if (code >= 0xC0000000u || code == 0x80000003u) how_.crash = crash_name(code);
        else how_.status = static_cast<int>(code);
    }
    // A limit Windows enforced ended it, or genv-run did for a limit.
    s.read_job_messages();
    {
        std::lock_guard<std::mutex> hold(s.lock);
        if (!s.over.empty()) {
            how_.limit = s.over;
            how_.killed = true;
            how_.status = -1;
            how_.crash.clear();
        }
    }
    // What it started goes with it.
    if (s.job != nullptr) TerminateJobObject(s.job, killed_status);
    if (running_job.load() == s.job) running_job = nullptr;
    how_.ended = true;
    s.exited = true;
    return true;
}

child::result child::read(void* data, std::size_t n, clock_type::time_point deadline)
{
    system& s = *sys_;
    auto* out = static_cast<unsigned char*>(data);
    while (n > 0) {
        if (genv::tools::interrupted()[0] != '\0') {
            kill();
            return ended;
        }
        if (clock_type::now() > deadline) return timed_out;
        const outcome c = s.connect(s.frames, deadline);
        if (c != outcome::done) return c == outcome::ended ? ended : timed_out;
        ResetEvent(s.frames.io.hEvent);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
        // An error at once (the program closed its end: ERROR_BROKEN_PIPE) ends the input.
        if (!ReadFile(s.frames.handle, out, want, nullptr, &s.frames.io)
            && GetLastError() != ERROR_IO_PENDING)
            return ended;
        DWORD got = 0;
        const outcome o = s.finish(s.frames, deadline, got);
        if (o == outcome::ended) return ended;
        if (o == outcome::timed_out) return timed_out;
        out += got;
        n -= got;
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
        if (!WriteFile(s.events.handle, in, want, nullptr, &s.events.io)
            && GetLastError() != ERROR_IO_PENDING)
            return false;
        DWORD put = 0;
        if (s.finish(s.events, forever, put) != outcome::done || put == 0) return false;
        in += put;
        n -= put;
    }
    return true;
}

void child::drain(long ms)
{
    unsigned char sink[65536];
    if (read(sink, sizeof sink, clock_type::now() + std::chrono::milliseconds(ms)) == ended)
        WaitForSingleObject(sys_->process, static_cast<DWORD>(ms));
}

void child::kill()
{
    system& s = *sys_;
    if (s.process == nullptr || how_.ended) return;
    if (s.job != nullptr) TerminateJobObject(s.job, killed_status);
    TerminateProcess(s.process, killed_status);
    exited(true);
    how_.killed = true;
    how_.status = -1;
    how_.crash.clear();
}

void child::finish_output()
{
    system& s = *sys_;
    if (s.reader == nullptr) return;
    // The job has ended, and with it every writer of the pipe: its end comes soon; a
    // writer outside the job (none should be) is not waited for long.
    if (WaitForSingleObject(s.reader, 2000) == WAIT_TIMEOUT) CancelSynchronousIo(s.reader);
    WaitForSingleObject(s.reader, INFINITE);
    CloseHandle(s.reader);
    s.reader = nullptr;
}

bool stderr_is_terminal() { return genv::tools::stderr_is_console(); }

namespace host {

namespace {

// A file or folder opened for its identity and type only.
HANDLE open_to_look(const std::string& name)
{
    return CreateFileW(widen(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::FILE* as_stdio(HANDLE h, int flags, const char* mode, const std::string& name, std::string& error)
{
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        return error = name + ": cannot open", nullptr;
    }
    std::FILE* f = _fdopen(fd, mode);
    if (f == nullptr) {
        _close(fd);
        error = name + ": cannot open";
    }
    return f;
}

}  // namespace

kind kind_of(const std::string& name)
{
    const DWORD attributes = GetFileAttributesW(widen(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return kind::missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kind::directory;
    const HANDLE h = open_to_look(name);
    if (h == INVALID_HANDLE_VALUE) return kind::other;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK ? kind::regular : kind::other;
}

bool same_file(const std::string& a, const std::string& b)
{
    const HANDLE ha = open_to_look(a), hb = open_to_look(b);
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    const bool same = ha != INVALID_HANDLE_VALUE && hb != INVALID_HANDLE_VALUE
                      && GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib)
                      && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber
                      && ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    if (ha != INVALID_HANDLE_VALUE) CloseHandle(ha);
    if (hb != INVALID_HANDLE_VALUE) CloseHandle(hb);
    return same;
}

std::FILE* open_for_reading(const std::string& name, std::string& error)
{
    if (kind_of(name) != kind::regular)
        return error = name
                       + (kind_of(name) == kind::missing ? ": No such file or directory"
                                                         : ": not a regular file"),
               nullptr;
    const HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return error = failure(name), nullptr;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return error = name + ": not a regular file", nullptr;
    }
    return as_stdio(h, _O_RDONLY | _O_BINARY, "rb", name, error);
}

std::FILE* create_new(const std::string& name, std::string& error)
{
    const HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return error = failure(name), nullptr;
    return as_stdio(h, _O_WRONLY | _O_BINARY, "wb", name, error);
}

bool replace(const std::string& from, const std::string& to, std::string& error)
{
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = failure(to);
    return false;
}

void remove_file(const std::string& name) { DeleteFileW(widen(name).c_str()); }

bool make_folders(const std::string& name)
{
    for (std::size_t at = 1; at <= name.size(); ++at)
        if (at == name.size() || name[at] == '/' || name[at] == '\\')
            CreateDirectoryW(widen(name.substr(0, at)).c_str(), nullptr);
    return kind_of(name) == kind::directory;
}

std::string absolute(const std::string& name)
{
    const std::wstring w = widen(name);
    const DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
    if (n == 0) return "";
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
    full.resize(got);
    return narrow(full);
}

std::string find_program(const std::string& command)
{
    const std::wstring w = widen(command);
    wchar_t found[32768];
    const DWORD n = SearchPathW(nullptr, w.c_str(), L".exe", 32768, found, nullptr);
    return n > 0 && n < 32768 ? narrow(std::wstring(found, n)) : "";
}

void catch_signals()
{
    genv::tools::catch_signals(end_running_job);
    // No dialog for a crash or a missing drive, for genv-run or the programs it starts
    // (they inherit the mode).
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

}  // namespace host

}  // namespace genv_run
