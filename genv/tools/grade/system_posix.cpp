// system_posix.cpp - genv-grade on Linux and other POSIX systems: commands in a process
// group of their own (posix_spawnp), killed as a group; /proc/self/exe; mkdtemp.
//
// SPDX-License-Identifier: Zlib
#include "system.hpp"

#include <fcntl.h>     // O_RDONLY, O_WRONLY, O_CREAT, O_TRUNC
#include <signal.h>    // kill, sigaction, SIGKILL, SIGTERM
#include <spawn.h>     // posix_spawnp, posix_spawn_file_actions_*
#include <sys/wait.h>  // waitpid
#include <unistd.h>    // access

#include <atomic>        // std::atomic
#include <mutex>         // std::unique_lock
#include <shared_mutex>  // std::shared_mutex, std::shared_lock
#include <cerrno>     // errno
#include <chrono>     // std::chrono::steady_clock
#include <cstdlib>    // std::getenv, mkdtemp
#include <cstring>    // std::strerror
#include <stdexcept>  // std::runtime_error
#include <thread>     // std::this_thread::sleep_for

extern char** environ;

namespace genv_grade {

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

}  // namespace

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
        if (now > deadline || interrupted()) {
            if (!terminated) {
                // Asked first, so that it removes what it made; then killed.
                kill(-pid, SIGTERM);
                terminated = true;
                r.timed_out = !interrupted();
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

std::vector<std::string> shell_command(const std::string& command) { return {"/bin/sh", "-c", command}; }

std::string shell_quote(const std::string& word)
{
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::filesystem::path own_executable()
{
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::string executable_name(const std::string& stem) { return stem; }

bool is_executable(const std::filesystem::path& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0;
}

std::vector<std::string> default_compiler()
{
    const char* cxx = std::getenv("CXX");
    return {cxx != nullptr && *cxx != '\0' ? cxx : "c++", "-std=c++17", "-O1"};
}

std::filesystem::path make_temporary_folder(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("cannot make a folder in " + tmpl + ": " + std::strerror(errno));
    return tmpl;
}

std::string sandbox_program()
{
    for (const char* p : {"/usr/bin/bwrap", "/bin/bwrap", "/usr/local/bin/bwrap"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

std::string display(const std::filesystem::path& p) { return p.string(); }

std::filesystem::path from_utf8(const std::string& text) { return text; }

std::string box_note() { return {}; }

const char* box_help()
{
    return R"(    Each submission gets a working folder of its own with a copy of its files.
    On Linux with bubblewrap (bwrap) installed, genv-run runs each program
    alone in a box (genv-run --help): a copy of its files its only writable
    place, the system read-only, nothing of yours in sight, no network, within
    its limits; its compiler runs in a box too, without network, seeing only
    the system and genv's folders read-only and the copy of the files. A
    verdict counts only from a genv-run that ended by itself. WITHOUT
    BUBBLEWRAP, OR WITH --no-sandbox, A PROGRAM AND ITS COMPILER RUN WITH YOUR
    RIGHTS: they can read and change whatever you can, and so tamper with the
    marks. The report and the first line printed say which it was.

)";
}

std::vector<std::string> expand_wildcards(const std::string& word) { return {word}; }

std::vector<std::string> arguments(int argc, char** argv) { return {argv, argv + argc}; }

namespace {

std::atomic<bool> interrupt_seen{false};

extern "C" void on_interrupt(int) { interrupt_seen = true; }

}  // namespace

void catch_interrupts()
{
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool interrupted() { return interrupt_seen; }

}  // namespace genv_grade
