// os_posix.cpp - the tools on Linux and other POSIX systems: commands in a process
// group of their own (posix_spawnp), ended as a group; signals caught with sigaction;
// argv and paths as they are.
//
// SPDX-License-Identifier: Zlib
#include "os.hpp"
#include "processes_posix.hpp"

#include <dirent.h>    // opendir, readdir
#include <fcntl.h>     // open, O_RDONLY, O_WRONLY, O_CREAT, O_TRUNC, O_EXCL, O_CLOEXEC
#include <signal.h>    // kill, sigaction, SIGKILL, SIGTERM
#include <spawn.h>     // posix_spawnp, posix_spawn_file_actions_*
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // read, write, close, getpid
#ifdef __linux__
#include <sys/prctl.h>  // prctl, PR_SET_CHILD_SUBREAPER
#endif

#include <cerrno>        // errno
#include <cstdio>        // std::snprintf
#include <cstdlib>       // std::strtoll, std::atol
#include <chrono>        // std::chrono::steady_clock
#include <cstring>       // std::strerror, std::strrchr
#include <map>           // std::multimap
#include <mutex>         // std::unique_lock
#include <shared_mutex>  // std::shared_mutex, std::shared_lock
#include <thread>        // std::this_thread::sleep_for

extern char** environ;

namespace genv::tools {

namespace {

using clock_type = std::chrono::steady_clock;

// Held to start a command (shared) and to write a program's copy (alone): a command
// started while a copy is open for writing would hold it open past its own exec.
std::shared_mutex spawning;

// How long a command has, after SIGTERM, to clean up before SIGKILL.
constexpr auto grace = std::chrono::seconds(5);

// True when `pid` has ended (it is then collected and `status` set).
bool ended(pid_t pid, int& status)
{
    int raw = 0;
    const pid_t got = waitpid(pid, &raw, WNOHANG);
    if (got != pid) return false;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 1;
    return true;
}

volatile sig_atomic_t caught = 0;  // the signal that interrupted the tool
void (*volatile interrupt_hook)() = nullptr;

extern "C" void on_signal(int sig)
{
    caught = sig;
    if (interrupt_hook != nullptr) interrupt_hook();
}

}  // namespace

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::vector<std::string> expand_wildcards(const std::string& word) { return {word}; }

void catch_signals(void (*on_interrupt)())
{
    interrupt_hook = on_interrupt;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait returns, and the tool stops
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

const char* interrupted()
{
    switch (caught) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "";
    }
}

long process_id() { return static_cast<long>(getpid()); }

std::string display(const std::filesystem::path& p) { return p.string(); }

std::filesystem::path from_utf8(const std::string& text) { return text; }

command_result run_command(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                           const std::filesystem::path& output, long limit_s)
{
    command_result r;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addchdir_np(&files, folder.c_str());
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    // Its own process group, so that the group can be killed; the signals genv-grade
    // itself ignores or catches are the defaults again.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int err = 0;
    {
        const std::shared_lock<std::shared_mutex> lock(spawning);
        err = posix_spawnp(&pid, args[0], &files, &attributes, args.data(), environ);
    }
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (err != 0) {
        r.error = "cannot start " + argv[0] + ": " + std::strerror(err);
        return r;
    }
    r.started = true;

    const auto start = clock_type::now();
    auto deadline = limit_s > 0 ? start + std::chrono::seconds(limit_s) : clock_type::time_point::max();
    bool terminated = false;
    while (!ended(pid, r.status)) {
        const auto now = clock_type::now();
        if (now > deadline || interrupted()[0] != '\0') {
            if (!terminated) {
                // Asked first, so that it removes what it made; then killed.
                kill(-pid, SIGTERM);
                terminated = true;
                r.timed_out = interrupted()[0] == '\0';
                deadline = now + grace;
            } else {
                kill(-pid, SIGKILL);
                deadline = clock_type::time_point::max();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);  // whatever it left behind in its group
    return r;
}

bool copy_program(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error)
{
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return error = from.string() + ": " + std::strerror(errno), false;
    bool ok = true;
    {
        const std::unique_lock<std::shared_mutex> lock(spawning);
        const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
        ok = out >= 0;
        char buffer[65536];
        for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;)
            ok = n > 0 && write(out, buffer, static_cast<std::size_t>(n)) == n;
        if (!ok) error = to.string() + ": " + std::strerror(errno);
        if (out >= 0 && close(out) != 0 && ok) ok = false, error = to.string() + ": " + std::strerror(errno);
    }
    close(in);
    return ok;
}

// Every process the system shows (those that end while it is read are left out).
std::vector<process_entry> all_processes()
{
    std::vector<process_entry> out;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return out;
    char path[300], text[1024];
    while (const dirent* e = readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        close(fd);
        if (n <= 0) continue;
        text[n] = '\0';
        // "pid (name) state ppid ...": the name may hold anything, so fields count from its end.
        const char* rest = std::strrchr(text, ')');
        if (rest == nullptr) continue;
        std::vector<long long> field;
        for (char* at = const_cast<char*>(rest + 2); *at != '\0' && field.size() < 23;) {
            char* end = nullptr;
            field.push_back(std::strtoll(at, &end, 10));
            if (end == at) ++end;  // the state letter
            at = end;
            while (*at == ' ') ++at;
        }
        if (field.size() < 22) continue;
        process_entry p;
        p.pid = static_cast<pid_t>(std::atol(e->d_name));
        p.parent = static_cast<pid_t>(field[1]);
        p.ticks = field[11] + field[12];
        p.children_ticks = field[13] + field[14];
        p.threads = static_cast<long>(field[17]);
        p.resident_pages = static_cast<long>(field[21]);
        out.push_back(p);
    }
    closedir(proc);
    return out;
}

// The processes below `root` (not itself), pointing into `all`.
std::vector<const process_entry*> descendants(const std::vector<process_entry>& all, pid_t root)
{
    std::multimap<pid_t, const process_entry*> children;
    for (const process_entry& p : all) children.emplace(p.parent, &p);
    std::vector<const process_entry*> out;
    std::vector<pid_t> todo = {root};
    while (!todo.empty() && out.size() < 1000000) {
        const pid_t parent = todo.back();
        todo.pop_back();
        const auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it) {
            out.push_back(it->second);
            todo.push_back(it->second->pid);
        }
    }
    return out;
}

// Kills every process below this one until none is left, and collects those that are
// its children (they all are, this one being a child subreaper, once their parents
// have gone). The caller has collected the child it waits for itself.
void end_descendants()
{
    for (int round = 0; round < 5000; ++round) {
        const std::vector<process_entry> all = all_processes();
        const auto below = descendants(all, getpid());
        for (const process_entry* p : below) ::kill(p->pid, SIGKILL);
        bool collected = false;
        while (waitpid(-1, nullptr, WNOHANG) > 0) collected = true;
        if (below.empty()) return;
        if (!collected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A tool that runs others is their child subreaper on Linux: what they leave when they
// end comes to it, to be ended before it exits.
void adopt_orphans()
{
#ifdef __linux__
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
}

void end_orphans() { end_descendants(); }

}  // namespace genv::tools
