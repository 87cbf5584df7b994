// process.cpp - child processes for tests: posix_spawn, bounded waiting, SIGKILL.
#include "process.hpp"

#include <signal.h>    // kill, SIGKILL, sigset_t
#include <spawn.h>     // posix_spawnp
#include <sys/wait.h>  // waitpid, WIFEXITED
#include <unistd.h>    // sysconf

#include <cerrno>     // errno, EINTR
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
