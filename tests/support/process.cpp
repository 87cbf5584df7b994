// process.cpp - child processes for tests: posix_spawn, bounded waiting, SIGKILL.
// SPDX-License-Identifier: Zlib
#include "process.hpp"

#include <signal.h>    // kill, SIGKILL, sigset_t
#include <spawn.h>     // posix_spawnp
#include <sys/wait.h>  // waitpid, WIFEXITED
#include <unistd.h>    // sysconf

#include <algorithm>  // std::find
#include <cerrno>     // errno, EINTR
#include <cstdlib>    // std::atexit
#include <mutex>      // std::mutex, std::lock_guard
#include <cstdio>     // std::fopen, std::fscanf
#include <cstring>    // std::strerror
#include <stdexcept>  // std::runtime_error
#include <thread>     // std::this_thread::sleep_for

extern char** environ;  // the test's environment, passed on unchanged

namespace genv_test {

namespace {

// Exit status of a collected process: its code, or 128 + the signal that ended it.
int decode(int wstatus)
{
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

// The children still running. Should the test process end without unwinding (Xlib's
// error handler calls exit, a failed assertion in a helper thread aborts), they are
// killed at exit rather than left behind, holding the test's output pipe open.
std::mutex live_mutex;
std::vector<pid_t> live;

void kill_live_children()
{
    std::lock_guard<std::mutex> lock(live_mutex);
    for (pid_t pid : live) ::kill(pid, SIGKILL);
}

void track(pid_t pid, bool running)
{
    static const bool registered = std::atexit(kill_live_children) == 0;
    static_cast<void>(registered);
    std::lock_guard<std::mutex> lock(live_mutex);
    const auto at = std::find(live.begin(), live.end(), pid);
    if (running && at == live.end()) live.push_back(pid);
    if (!running && at != live.end()) live.erase(at);
}

}  // namespace

child_process::child_process(const std::vector<std::string>& argv)
{
    if (argv.empty()) throw std::runtime_error("child_process: empty argv");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The child starts with no blocked signals and default handlers, whatever the
    // test process (and the libraries it runs) set up for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int err = posix_spawnp(&pid_, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(err));
    }
    track(pid_, true);
}

child_process::~child_process() { kill(); }

std::optional<int> child_process::wait_exit(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (status_ || pid_ < 0) return status_;
        int wstatus = 0;
        const pid_t r = waitpid(pid_, &wstatus, WNOHANG);
        if (r == pid_) {
            status_ = decode(wstatus);
            track(pid_, false);
            return status_;
        }
        if (r < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool child_process::running() { return !wait_exit(std::chrono::milliseconds(0)); }

void child_process::kill()
{
    if (pid_ < 0 || status_) return;
    ::kill(pid_, SIGKILL);
    int wstatus = 0;
    pid_t r;
    do r = waitpid(pid_, &wstatus, 0);
    while (r < 0 && errno == EINTR);
    status_ = r == pid_ ? decode(wstatus) : 128 + SIGKILL;
    track(pid_, false);
}

std::optional<int> run_program(const std::vector<std::string>& argv, std::chrono::milliseconds bound)
{
    child_process p(argv);
    std::optional<int> status = p.wait_exit(bound);
    if (!status) p.kill();
    return status;
}

long resident_kib()
{
    long pages_total = 0, pages_resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    const int got = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
    std::fclose(f);
    return got == 2 ? pages_resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

}  // namespace genv_test
