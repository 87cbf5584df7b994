// child_posix.cpp - the program and its pipes on Linux and other POSIX systems: two
// FIFOs in a private folder under $TMPDIR, posix_spawnp, poll and waitpid.
#include "child.hpp"

#include <fcntl.h>     // open, O_RDWR, O_NONBLOCK, O_CLOEXEC
#include <poll.h>      // poll
#include <signal.h>    // kill, SIGKILL, signal, SIGPIPE
#include <spawn.h>     // posix_spawnp
#include <sys/stat.h>  // mkfifo
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // read, write, close, isatty, unlink, rmdir

#include <cerrno>     // errno
#include <chrono>     // std::chrono::steady_clock
#include <cstdlib>    // std::getenv, mkdtemp
#include <cstring>    // std::strerror
#include <stdexcept>  // std::runtime_error
#include <thread>     // std::this_thread::sleep_for

#include "run/channel.hpp"

extern char** environ;

namespace genv_run {

namespace {

using clock_type = std::chrono::steady_clock;

}  // namespace

struct child::system {
    std::string dir;
    int events = -1, frames = -1;  // genv-run's ends
    pid_t pid = -1;
    int status = -1;  // once it exited
};

namespace {

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

child::child() : sys_(std::make_unique<system>())
{
    signal(SIGPIPE, SIG_IGN);  // a program that ended is seen through waitpid
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/genv-run.XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error(failure("cannot make a folder in " + tmpl));
    sys_->dir = tmpl;
    prefix_ = sys_->dir + "/";
    const std::string events = prefix_ + genv::run_channel::events_name;
    const std::string frames = prefix_ + genv::run_channel::frames_name;
    if (mkfifo(events.c_str(), 0600) != 0 || mkfifo(frames.c_str(), 0600) != 0)
        throw std::runtime_error(failure("cannot make the pipes in " + sys_->dir));
    // Neither open waits for the program: the events pipe is opened for reading too
    // (Linux allows that of a FIFO), the frames pipe without blocking.
    sys_->events = open(events.c_str(), O_RDWR | O_CLOEXEC);
    sys_->frames = open(frames.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (sys_->events < 0 || sys_->frames < 0) throw std::runtime_error(failure("cannot open the pipes in " + sys_->dir));
#ifdef F_SETPIPE_SZ
    // A frame is megabytes: a larger pipe (Linux: up to 1 MiB without privileges)
    // passes it in fewer turns between the two processes.
    for (int size = 1 << 20; size >= 1 << 16 && fcntl(sys_->frames, F_SETPIPE_SZ, size) < 0; size /= 2) {
    }
#endif
}

child::~child()
{
    kill();
    if (sys_->events >= 0) close(sys_->events);
    if (sys_->frames >= 0) close(sys_->frames);
    if (!sys_->dir.empty()) {
        unlink((prefix_ + genv::run_channel::events_name).c_str());
        unlink((prefix_ + genv::run_channel::frames_name).c_str());
        rmdir(sys_->dir.c_str());
    }
}

bool child::start(const std::vector<std::string>& argv, const std::string& variable, const std::string& value,
                  std::string& error, int& status)
{
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).compare(0, variable.size() + 1, variable + "=") != 0) env_strings.push_back(*e);
    env_strings.push_back(variable + "=" + value);
    std::vector<char*> envp, args;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (std::string& s : argv_copy) args.push_back(s.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int err = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), envp.data());
    if (err != 0) {
        error = "cannot start " + argv[0] + ": " + std::strerror(err);
        status = err == ENOENT ? 127 : 126;
        return false;
    }
    sys_->pid = pid;
    return true;
}

bool child::exited(bool block)
{
    if (sys_->status >= 0) return true;
    if (sys_->pid < 0) return false;
    int st = 0;
    const pid_t r = waitpid(sys_->pid, &st, block ? 0 : WNOHANG);
    if (r != sys_->pid) return false;
    sys_->status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 1;
    return true;
}

child::result child::read(void* data, std::size_t n, long bound_ms)
{
    auto* out = static_cast<unsigned char*>(data);
    auto deadline = clock_type::now() + std::chrono::milliseconds(bound_ms);
    while (n > 0) {
        pollfd p{sys_->frames, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready > 0) {
            const ssize_t got = ::read(sys_->frames, out, n);
            if (got > 0) {
                out += got;
                n -= static_cast<std::size_t>(got);
                deadline = clock_type::now() + std::chrono::milliseconds(bound_ms);
                continue;
            }
            if (got < 0 && errno != EAGAIN && errno != EINTR) return ended;
            // 0: no writer now; the program has not opened the pipe yet, or closed it.
            if (exited(false)) return ended;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (exited(false)) {
            // Whatever it wrote before it ended has been read once poll sees nothing.
            pollfd again{sys_->frames, POLLIN, 0};
            if (poll(&again, 1, 0) <= 0 || (again.revents & POLLIN) == 0) return ended;
        }
        if (clock_type::now() > deadline) return timed_out;
    }
    return got;
}

bool child::write(const void* data, std::size_t n)
{
    const auto* in = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t put = ::write(sys_->events, in, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        in += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

int child::exit_status() const { return sys_->status; }

void child::drain(long ms)
{
    unsigned char sink[65536];
    pollfd p{sys_->frames, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(ms)) > 0 && ::read(sys_->frames, sink, sizeof sink) <= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void child::kill()
{
    if (sys_->pid < 0 || sys_->status >= 0) return;
    ::kill(sys_->pid, SIGKILL);
    exited(true);
}

bool stderr_is_terminal() { return isatty(2) == 1; }

}  // namespace genv_run
