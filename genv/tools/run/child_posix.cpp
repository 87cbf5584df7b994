// child_posix.cpp - the program and its pipes on Linux and other POSIX systems: two
// FIFOs in a private folder under $TMPDIR, fork and exec into a process group of its
// own, poll and waitid; and genv-run's files and signals the POSIX way.
#include "child.hpp"
#include "host.hpp"

#include <fcntl.h>     // open, O_RDWR, O_NONBLOCK, O_CLOEXEC
#include <poll.h>      // poll
#include <signal.h>    // kill, killpg, sigaction, SIGKILL
#include <sys/stat.h>  // mkfifo, stat
#include <sys/wait.h>  // waitid, waitpid
#include <unistd.h>    // fork, execve, read, write, close, pipe, isatty, unlink, rmdir
#ifdef __linux__
#include <sys/prctl.h>  // prctl, PR_SET_PDEATHSIG
#endif

#include <cerrno>     // errno
#include <cstdlib>    // std::getenv, mkdtemp
#include <cstring>    // std::strerror
#include <stdexcept>  // std::runtime_error
#include <thread>     // std::this_thread::sleep_for

#include "run/channel.hpp"

extern char** environ;

namespace genv_run {

namespace {

// The program's process group while it runs, for the signal handler; 0: none.
volatile sig_atomic_t running_group = 0;
volatile sig_atomic_t caught = 0;  // the signal that interrupted genv-run

void on_signal(int sig)
{
    caught = sig;
    if (running_group > 0) ::kill(-static_cast<pid_t>(running_group), SIGKILL);
}

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// A signal's name, and the crash it means when it is one.
struct signal_name {
    int number;
    const char* name;
    const char* crash;
};
constexpr signal_name signal_names[] = {
    {SIGSEGV, "SIGSEGV", "segmentation fault"},
    {SIGBUS, "SIGBUS", "bus error"},
    {SIGFPE, "SIGFPE", "floating-point exception"},
    {SIGILL, "SIGILL", "illegal instruction"},
    {SIGABRT, "SIGABRT", "aborted"},
    {SIGTRAP, "SIGTRAP", "trace trap"},
    {SIGSYS, "SIGSYS", "bad system call"},
    {SIGKILL, "SIGKILL", "killed"},
    {SIGTERM, "SIGTERM", "terminated"},
    {SIGINT, "SIGINT", "interrupted"},
    {SIGHUP, "SIGHUP", "hung up"},
    {SIGPIPE, "SIGPIPE", "broken pipe"},
    {SIGXCPU, "SIGXCPU", "processor time limit"},
    {SIGXFSZ, "SIGXFSZ", "file size limit"},
    {SIGALRM, "SIGALRM", "alarm clock"},
};

// Reads what is there on a non-blocking descriptor into the sink; false at its end.
bool pump(int fd, output_sink* sink)
{
    char buffer[65536];
    for (int rounds = 0; rounds < 16; ++rounds) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            if (sink != nullptr) sink->take(buffer, static_cast<std::size_t>(got));
            continue;
        }
        return got < 0 && (errno == EAGAIN || errno == EINTR);
    }
    return true;
}

}  // namespace

struct child::system {
    std::string dir;
    int events = -1, frames = -1;  // genv-run's ends
    int output = -1;               // the program's stdout and stderr
    output_sink* sink = nullptr;
    pid_t pid = -1;

    // Polls the frames pipe and the output for at most `ms`; the output is read as it
    // comes. True when the frames pipe has something (or its writer is gone).
    bool poll_frames(int ms)
    {
        pollfd p[2] = {{frames, POLLIN, 0}, {output, POLLIN, 0}};
        const int n = ::poll(p, output >= 0 ? 2 : 1, ms);
        if (n <= 0) return false;
        if (output >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !pump(output, sink)) {
            close(output);
            output = -1;
        }
        return (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
};

child::child() : sys_(std::make_unique<system>())
{
    signal(SIGPIPE, SIG_IGN);  // a program that ended is seen through waitid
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
    if (sys_->events < 0 || sys_->frames < 0)
        throw std::runtime_error(failure("cannot open the pipes in " + sys_->dir));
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
    if (sys_->output >= 0) close(sys_->output);
    if (!sys_->dir.empty()) {
        unlink((prefix_ + genv::run_channel::events_name).c_str());
        unlink((prefix_ + genv::run_channel::frames_name).c_str());
        rmdir(sys_->dir.c_str());
    }
}

bool child::start(const std::vector<std::string>& argv, const std::string& variable, const std::string& value,
                  const std::string& input, output_sink* output, const box_settings& /*box*/,
                  std::string& error, bool& not_found)
{
    not_found = false;
    const std::string path = host::find_program(argv[0]);
    if (path.empty()) {
        not_found = true;
        error = "cannot start " + argv[0] + ": No such file or directory";
        return false;
    }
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

    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return error = failure("--stdin: cannot read " + input), false;
    fcntl(in, F_SETFL, 0);
    int out[2] = {-1, -1}, report[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        error = failure("cannot make a pipe");
        close(in);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child: a process group of its own, ended with genv-run, the signals as
        // a program finds them, its input and output; then the program.
        setpgid(0, 0);
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
#endif
        for (const int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execve(path.c_str(), args.data(), envp.data());
        const int e = errno;
        if (::write(report[1], &e, sizeof e) < 0) _exit(127);
        _exit(127);
    }
    const int fork_error = errno;
    close(in);
    close(out[1]);
    close(report[1]);
    if (pid < 0) {
        close(out[0]);
        close(report[0]);
        errno = fork_error;
        return error = failure("cannot start " + argv[0]), false;
    }
    setpgid(pid, pid);  // as the child does, so that it holds whichever runs first
    sys_->pid = pid;
    running_group = pid;
    int exec_error = 0;
    ssize_t got = 0;
    do got = ::read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == sizeof exec_error) {
        waitpid(pid, nullptr, 0);
        sys_->pid = -1;
        running_group = 0;
        close(out[0]);
        not_found = exec_error == ENOENT;
        return error = "cannot start " + argv[0] + ": " + std::strerror(exec_error), false;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    sys_->output = out[0];
    sys_->sink = output;
    return true;
}

bool child::exited(bool block)
{
    if (how_.ended) return true;
    if (sys_->pid < 0) return false;
    // Seen without being reaped, so that the group (its id the program's) is still
    // there to be ended: what it started goes with it.
    siginfo_t info{};
    for (;;) {
        info.si_pid = 0;
        if (waitid(P_PID, static_cast<id_t>(sys_->pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG))
            == 0)
            break;
        if (errno != EINTR) return false;
    }
    if (info.si_pid != sys_->pid) return false;
    ::kill(-sys_->pid, SIGKILL);
    running_group = 0;
    int st = 0;
    while (waitpid(sys_->pid, &st, 0) < 0 && errno == EINTR) {
    }
    how_.ended = true;
    if (WIFEXITED(st)) {
        how_.status = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        const int sig = WTERMSIG(st);
        how_.signal = "signal " + std::to_string(sig);
        how_.crash = how_.signal;
        for (const signal_name& s : signal_names)
            if (s.number == sig) how_.signal = s.name, how_.crash = s.crash;
    }
    return true;
}

child::result child::read(void* data, std::size_t n, clock_type::time_point deadline)
{
    auto* out = static_cast<unsigned char*>(data);
    while (n > 0) {
        if (host::interrupted()[0] != '\0') {
            kill();
            return ended;
        }
        // Bytes that keep coming do not push the deadline back.
        if (clock_type::now() > deadline) return timed_out;
        if (sys_->poll_frames(100)) {
            const ssize_t got = ::read(sys_->frames, out, n);
            if (got > 0) {
                out += got;
                n -= static_cast<std::size_t>(got);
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

void child::drain(long ms)
{
    unsigned char sink[65536];
    if (sys_->poll_frames(static_cast<int>(ms)) && ::read(sys_->frames, sink, sizeof sink) <= 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void child::kill()
{
    if (sys_->pid < 0 || how_.ended) return;
    ::kill(-sys_->pid, SIGKILL);
    ::kill(sys_->pid, SIGKILL);
    exited(true);
    if (how_.status < 0) {
        how_.killed = true;  // by genv-run: no crash of its own
        how_.crash.clear();
    }
}

void child::finish_output()
{
    // The program and its group have ended: the pipe's end comes once it is read.
    const auto until = clock_type::now() + std::chrono::seconds(2);
    while (sys_->output >= 0 && clock_type::now() < until) {
        pollfd p{sys_->output, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0 && !pump(sys_->output, sys_->sink)) {
            close(sys_->output);
            sys_->output = -1;
        }
    }
}

bool stderr_is_terminal() { return isatty(2) == 1; }

namespace host {

kind kind_of(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return kind::missing;
    return S_ISREG(st.st_mode) ? kind::regular : S_ISDIR(st.st_mode) ? kind::directory : kind::other;
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

std::FILE* open_for_reading(const std::string& name, std::string& error)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error = failure(name), nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return error = name + ": not a regular file", nullptr;
    }
    fcntl(fd, F_SETFL, 0);
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        error = failure(name);
        close(fd);
    }
    return f;
}

std::FILE* create_new(const std::string& name, std::string& error)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return error = failure(name), nullptr;
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        error = failure(name);
        close(fd);
    }
    return f;
}

bool replace(const std::string& from, const std::string& to, std::string& error)
{
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = failure(to);
    return false;
}

void remove_file(const std::string& name) { unlink(name.c_str()); }

bool make_folders(const std::string& name)
{
    for (std::size_t at = 1; at <= name.size(); ++at)
        if (at == name.size() || name[at] == '/') mkdir(name.substr(0, at).c_str(), 0777);
    return kind_of(name) == kind::directory;
}

std::string absolute(const std::string& name)
{
    if (!name.empty() && name[0] == '/') return name;
    std::string dir(4096, '\0');
    if (getcwd(dir.data(), dir.size()) == nullptr) return "";
    dir.resize(std::strlen(dir.c_str()));
    return dir + "/" + name;
}

std::string find_program(const std::string& command)
{
    const auto runnable = [](const std::string& p) { return kind_of(p) == kind::regular; };
    if (command.find('/') != std::string::npos)
        return runnable(command) || kind_of(command) != kind::missing ? command : "";
    const char* path = std::getenv("PATH");
    const std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = to == from ? "." : dirs.substr(from, to - from);
        const std::string candidate = dir + "/" + command;
        if (runnable(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
        from = to + 1;
    }
    return "";
}

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::vector<std::string> expand_wildcards(const std::string& word) { return {word}; }

long process_id() { return static_cast<long>(getpid()); }

void catch_signals()
{
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a wait returns, and the run stops
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

const char* interrupted()
{
    switch (caught) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "";
    }
}

}  // namespace host

}  // namespace genv_run
