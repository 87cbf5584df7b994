// host_posix.cpp - the program and its pipes on Linux and other POSIX systems: two
// FIFOs in a private folder under $TMPDIR; the program's box (bubblewrap when it is
// installed), its limits, and its keeper, which runs it and ends everything it started;
// poll and waitid; and genv-run's files and signals the POSIX way.
//
// genv-run forks; the child takes the limits (setrlimit) and becomes the keeper, in the
// box (bwrap ... genv-run --genv-run-keeper ...) or without it (the forked copy itself).
// The keeper is a child subreaper: it starts the program, collects every process the
// program leaves, and when the program ends, or genv-run does, it kills them all and
// tells genv-run through the status pipe how the program ended. genv-run watches the
// processes and the folder of the program for the limits the system does not keep.
//
// SPDX-License-Identifier: Zlib
#include "child.hpp"
#include "host.hpp"

#include <dirent.h>        // opendir, readdir
#include <fcntl.h>         // open, O_RDWR, O_NONBLOCK, O_CLOEXEC
#include <grp.h>           // setgroups
#include <poll.h>          // poll
#include <signal.h>        // kill, sigaction, SIGKILL
#include <sys/resource.h>  // setrlimit, RLIMIT_*
#include <sys/stat.h>      // mkfifo, stat
#include <sys/statvfs.h>   // statvfs
#include <sys/wait.h>      // waitid, waitpid
#include <unistd.h>        // fork, execve, read, write, close, pipe, isatty, unlink, rmdir
#ifdef __linux__
#include <sys/prctl.h>  // prctl, PR_SET_PDEATHSIG, PR_SET_CHILD_SUBREAPER
#endif

#include <cerrno>      // errno
#include <cmath>       // std::ceil
#include <cstdlib>     // std::getenv, mkdtemp
#include <cstring>     // std::strerror
#include <filesystem>  // std::filesystem::copy, recursive_directory_iterator
#include <algorithm>   // std::find, std::max
#include <map>         // std::map
#include <stdexcept>   // std::runtime_error
#include <thread>      // std::this_thread::sleep_for

#include "common/box_folders.hpp"      // system_folders, within
#include "common/os.hpp"               // catch_signals, interrupted
#include "common/processes_posix.hpp"  // process_entry, all_processes, descendants, end_descendants
#include "run/channel.hpp"

extern char** environ;

namespace genv_run {

namespace {

using genv::tools::all_processes;
using genv::tools::descendants;
using genv::tools::end_descendants;
using genv::tools::process_entry;

// The program's process group while it runs, for the signal handler; 0: none.
volatile sig_atomic_t running_group = 0;

// What a signal that interrupts genv-run does at once: the program goes.
void end_running_group()
{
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

// What the keeper tells genv-run, on the status pipe.
struct keeper_message {
    char kind;  // 'R' the program runs, 'S' it cannot be started (value: errno), 'E' it ended
                // (value: its wait status)
    int value;
};
constexpr const char* keeper_flag = "--genv-run-keeper";

void tell(int fd, char kind, int value)
{
    const keeper_message m{kind, value};
    if (::write(fd, &m, sizeof m) < 0) _exit(127);
}

volatile sig_atomic_t keeper_orphaned = 0;
extern "C" void on_orphaned(int) { keeper_orphaned = 1; }

// The keeper: starts the program in `home`, with a copy of `copy_from` there (when
// given) and as `uid` (when >= 0, with its own group), and waits for it, collecting
// whatever it leaves; once it ends (or, with `watch_parent`, genv-run does), kills the rest and
// says on `status_fd` how it ended.
[[noreturn]] void keep(int status_fd, long uid, const std::string& copy_from, const std::string& home,
                       char** argv, char** envp, bool watch_parent)
{
#ifdef __linux__
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    const pid_t parent = getppid();
    if (watch_parent) {
        struct sigaction sa {};
        sa.sa_handler = on_orphaned;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, nullptr);  // no SA_RESTART: the wait below returns
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGUSR1);
#endif
        if (getppid() != parent) keeper_orphaned = 1;
    }
    if (!home.empty() && chdir(home.c_str()) != 0) {
        tell(status_fd, 'S', errno);
        _exit(127);
    }
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        tell(status_fd, 'S', errno);
        _exit(127);
    }
    const pid_t program = fork();
    if (program == 0) {
        close(report[0]);
        close(status_fd);
        signal(SIGUSR1, SIG_DFL);
        // Its copy of its folder, its own; then it becomes `uid` (the keeper stays
        // another, out of its reach).
        std::error_code ec;
        if (!copy_from.empty())
            std::filesystem::copy(
                copy_from, home,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_symlinks, ec);
        if (!ec && uid >= 0) {
            const auto id = static_cast<uid_t>(uid);
            const auto group = static_cast<gid_t>(uid);
            if (lchown(home.c_str(), id, group) != 0) ec.assign(errno, std::generic_category());
            for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (lchown(it->path().c_str(), id, group) != 0) ec.assign(errno, std::generic_category());
            if (!ec && (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(id) != 0))
                ec.assign(errno, std::generic_category());
        }
#ifdef __linux__
        prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
        if (!ec) execve(argv[0], argv, envp);
        const int e = ec ? ec.value() : errno;
        if (::write(report[1], &e, sizeof e) < 0) _exit(127);
        _exit(127);
    }
    close(report[1]);
    int exec_error = 0;
    ssize_t got = 0;
    do got = ::read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (program < 0 || got == sizeof exec_error) {
        if (program > 0) waitpid(program, nullptr, 0);
        tell(status_fd, 'S', program < 0 ? errno : exec_error);
        _exit(127);
    }
    tell(status_fd, 'R', 0);
    int status = 0;
    bool ended = false;
    while (!keeper_orphaned) {
        int st = 0;
        const pid_t which = waitpid(-1, &st, 0);
        if (which == program) {
            status = st;
            ended = true;
            break;
        }
        if (which < 0 && errno == ECHILD) break;
    }
    end_descendants();
    if (ended) tell(status_fd, 'E', status);
    _exit(0);
}

// The program's environment (docs/guide.md lists it).
std::vector<std::string> clean_environment(const std::string& home)
{
    std::vector<std::string> env = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + home, "TMPDIR=" + home,
                                    "LANG=C.UTF-8", "TZ=UTC"};
    for (const char* name :
         {"LD_LIBRARY_PATH", "LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    return env;
}

// The folders a program's libraries may come from besides the system's: its run path
// ($ORIGIN said as its folder) and LD_LIBRARY_PATH; the libraries of LD_PRELOAD, and
// files the sanitizers read.
std::vector<std::string> library_places(const std::string& program)
{
    std::vector<std::string> out;
    const auto split = [&](const std::string& list, const std::string& origin) {
        for (std::size_t from = 0; from <= list.size();) {
            const std::size_t to = std::min(list.find(':', from), list.size());
            std::string dir = list.substr(from, to - from);
            for (const char* o : {"$ORIGIN", "${ORIGIN}"})
                for (auto at = dir.find(o); at != std::string::npos; at = dir.find(o))
                    dir.replace(at, std::strlen(o), origin);
            if (!dir.empty() && dir[0] == '/') out.push_back(dir);
            from = to + 1;
        }
    };
    if (const char* ld = std::getenv("LD_LIBRARY_PATH")) split(ld, "");
    if (const char* preload = std::getenv("LD_PRELOAD")) {
        std::string list = preload;
        for (char& c : list) c = c == ' ' ? ':' : c;
        split(list, "");
    }
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        const char* value = std::getenv(name);
        const std::string v = value != nullptr ? value : "";
        const auto at = v.find("suppressions=");
        if (at != std::string::npos) out.push_back(v.substr(at + 13, v.find(':', at) - at - 13));
    }
    // The ELF file's dynamic section: DT_RUNPATH or DT_RPATH, a string in DT_STRTAB.
    std::string error;
    std::FILE* f = host::open_for_reading(program, error);
    if (f == nullptr) return out;
    std::string elf;
    char buffer[65536];
    for (std::size_t n; elf.size() < (64u << 20) && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        elf.append(buffer, n);
    std::fclose(f);
    const auto at = [&](std::uint64_t offset, int size) -> std::uint64_t {
        if (offset + static_cast<std::uint64_t>(size) > elf.size()) return 0;
        std::uint64_t v = 0;
        for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(elf[offset + i]);
        return v;
    };
    if (elf.compare(0, 4,
                    "\x7f"
                    "ELF")
            != 0
        || elf.size() < 64 || elf[4] != 2 || elf[5] != 1)
        return out;
    const std::uint64_t phoff = at(32, 8), phentsize = at(54, 2), phnum = at(56, 2);
    std::uint64_t dynamic = 0, dynamic_size = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> loads;  // (address, offset) and size
    std::vector<std::uint64_t> load_sizes;
    for (std::uint64_t i = 0; i < phnum && i < 256; ++i) {
        const std::uint64_t ph = phoff + i * phentsize;
        const std::uint64_t type = at(ph, 4);
        if (type == 2) dynamic = at(ph + 8, 8), dynamic_size = at(ph + 32, 8);
        if (type == 1) loads.push_back({at(ph + 16, 8), at(ph + 8, 8)}), load_sizes.push_back(at(ph + 32, 8));
    }
    std::uint64_t strtab = 0, path = 0;
    bool has_path = false;
    for (std::uint64_t d = dynamic; d + 16 <= dynamic + dynamic_size && d + 16 <= elf.size(); d += 16) {
        const std::uint64_t tag = at(d, 8), value = at(d + 8, 8);
        if (tag == 0) break;
        if (tag == 5) strtab = value;
        if (tag == 29 || tag == 15) path = value, has_path = true;
    }
    if (!has_path) return out;
    for (std::size_t i = 0; i < loads.size(); ++i)
        if (strtab >= loads[i].first && strtab < loads[i].first + load_sizes[i]) {
            const std::uint64_t offset = strtab - loads[i].first + loads[i].second + path;
            if (offset >= elf.size()) break;
            const std::string origin = program.substr(0, program.find_last_of('/'));
            split(elf.c_str() + offset, origin);
            break;
        }
    return out;
}

// bubblewrap's path, or "" when it is not installed.
std::string bubblewrap()
{
    for (const char* p : {"/usr/bin/bwrap", "/bin/bwrap", "/usr/local/bin/bwrap"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

// The program's folder in the box.
constexpr const char* box_home = "/home/program";
// The copy of the folder it was given, in the box.
constexpr const char* box_copy = "/run/genv-run/folder";
using genv::tools::system_folders;
using genv::tools::within;

// This program's own file ("" when the system does not say).
std::string own_executable()
{
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? path.substr(0, static_cast<std::size_t>(n)) : std::string();
}

// The uid of a boxed program run by root: of no user, one for each genv-run.
long box_uid() { return 1900000000L + static_cast<long>(getpid() % 100000000); }

}  // namespace

struct child::system {
    std::string dir;
    int events = -1, frames = -1;  // genv-run's ends
    int output = -1;               // the program's stdout and stderr
    int status = -1;               // the keeper's status pipe
    output_sink* sink = nullptr;
    pid_t pid = -1;  // genv-run's child: the keeper, or bubblewrap around it
    bool boxed = false;
    std::string home;  // the program's folder as genv-run sees it ("": the box's, through /proc)
    host::limits limits;
    exit_info* how = nullptr;
    bool ended_told = false;  // the keeper said how the program ended
    bool killing = false;     // genv-run ends it
    int program_status = 0;
    double cpu_seconds = 0;  // the program's processor time when last looked at
    clock_type::time_point watched{}, folder_watched{};

    // Polls the frames pipe and the output for at most `ms`; the output is read as it
    // comes, and the limits are watched. True when the frames pipe has something (or
    // its writer is gone).
    bool poll_frames(int ms)
    {
        watch();
        pollfd p[2] = {{frames, POLLIN, 0}, {output, POLLIN, 0}};
        const int n = ::poll(p, output >= 0 ? 2 : 1, ms);
        if (n <= 0) return false;
        if (output >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !pump(output, sink)) {
            close(output);
            output = -1;
        }
        return (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }

    // The keeper's process: genv-run's child, or bubblewrap's (0 while there is none).
    pid_t keeper(const std::vector<process_entry>& all) const
    {
        if (!boxed) return pid;
        for (const process_entry& p : all)
            if (p.parent == pid) return p.pid;
        return 0;
    }

    // Ends the program when it is past a limit that the system does not hold for it;
    // at most every 100 ms (its folder every 300 ms).
    void watch()
    {
        const auto now = clock_type::now();
        if (pid < 0 || how->ended || !how->limit.empty() || now - watched < std::chrono::milliseconds(100))
            return;
        watched = now;
        const std::vector<process_entry> all = all_processes();
        const pid_t k = keeper(all);
        if (k <= 0) return;
        long threads = 0;
        long long pages = 0, ticks = 0;
        for (const process_entry& p : all)
            if (p.pid == k) ticks += p.children_ticks;
        for (const process_entry* p : descendants(all, k)) {
            threads += p->threads;
            pages += p->resident_pages;
            ticks += p->ticks + p->children_ticks;
        }
        cpu_seconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
        const auto page = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
        if (static_cast<unsigned long long>(pages) * page > limits.memory_bytes)
            return stop(host::memory_words(limits));
        if (threads > limits.processes) return stop(host::processes_words(limits));
        // A second's grace: a program busy on one processor meets the whole run's timeout
        // (the processor time's default) first.
        if (cpu_seconds > limits.cpu_seconds + 1) return stop(host::cpu_words(limits));
        if (now - folder_watched < std::chrono::milliseconds(300)) return;
        folder_watched = now;
        const std::string folder = boxed ? "/proc/" + std::to_string(k) + "/root" + box_home : home;
        std::uint64_t total = 0, largest = 0;
        std::error_code ec;
        int entries = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 folder, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator() && ++entries < 100000;
             it.increment(ec)) {
            const auto st = it->symlink_status(ec);
            if (ec || st.type() != std::filesystem::file_type::regular) continue;
            const std::uintmax_t size = it->file_size(ec);
            if (ec) continue;
            total += size;
            largest = std::max<std::uint64_t>(largest, size);
        }
        if (largest >= limits.file_bytes) return stop(host::file_words(limits));
        struct statvfs fs {};
        const bool full = boxed && statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail < 16;
        if (full || total > limits.folder_bytes) return stop(host::folder_words(limits));
    }

    void stop(const std::string& limit)
    {
        how->limit = limit;
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }

    // Reads the keeper's messages that have come, without waiting.
    void read_status()
    {
        keeper_message m{};
        while (status >= 0 && ::read(status, &m, sizeof m) == sizeof m)
            if (m.kind == 'E') {
                ended_told = true;
                program_status = m.value;
            }
    }
};

child::child() : sys_(std::make_unique<system>())
{
    signal(SIGPIPE, SIG_IGN);  // a program that ended is seen through waitid
    sys_->how = &how_;
#ifdef __linux__
    // Whatever the program leaves when its parent goes comes to genv-run, to be ended.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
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
    for (int size = 1 << 20; size >= 1 << 16 && fcntl(sys_->frames, F_SETPIPE_SZ, size) < 0; size /= 2) {}
#endif
}

child::~child()
{
    kill();
    if (sys_->events >= 0) close(sys_->events);
    if (sys_->frames >= 0) close(sys_->frames);
    if (sys_->output >= 0) close(sys_->output);
    if (sys_->status >= 0) close(sys_->status);
    if (!sys_->dir.empty()) {
        unlink((prefix_ + genv::run_channel::events_name).c_str());
        unlink((prefix_ + genv::run_channel::frames_name).c_str());
        rmdir(sys_->dir.c_str());
    }
}

bool child::start(const std::vector<std::string>& argv, const std::string& variable, const std::string& value,
                  const std::string& input, output_sink* output, const box_settings& box, std::string& error,
                  bool& not_found)
{
    not_found = false;
    const std::string found = host::find_program(argv[0]);
    const std::string path = found.empty() ? found : host::absolute(found);
    if (path.empty()) {
        not_found = true;
        error = "cannot start " + argv[0] + ": No such file or directory";
        return false;
    }
    const std::string bwrap = box.sandbox ? bubblewrap() : std::string();
    const bool root = geteuid() == 0;
    const std::string folder = box.folder.empty() ? std::string() : host::absolute(box.folder);
    if (!bwrap.empty()) {
        // What the box would only say in the program's output: a file that is no program.
        char head[4] = {};
        std::string why;
        std::FILE* f = host::open_for_reading(path, why);
        const bool read = f != nullptr && std::fread(head, 1, 4, f) >= 2;
        if (f != nullptr) std::fclose(f);
        errno = f == nullptr ? ENOENT : access(path.c_str(), X_OK) != 0 ? EACCES : ENOEXEC;
        if (f == nullptr || access(path.c_str(), X_OK) != 0
            || !(read
                 && (std::memcmp(head,
                                 "\x7f"
                                 "ELF",
                                 4)
                         == 0
                     || std::memcmp(head, "#!", 2) == 0)))
            return error = failure("cannot start " + argv[0]), false;
    }
    const std::string home = !bwrap.empty() ? box_home : !folder.empty() ? folder : host::absolute(".");
    std::vector<std::string> env_strings = clean_environment(home);
    env_strings.push_back(variable + "=" + value);
    std::vector<char*> envp, program_args;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    argv_copy[0] = path;
    for (std::string& s : argv_copy) program_args.push_back(s.data());
    program_args.push_back(nullptr);

    int status_pipe[2] = {-1, -1};
    if (pipe2(status_pipe, O_CLOEXEC) != 0) return error = failure("cannot make a pipe"), false;
    // The box: the system read-only, its private folders and the run's files hidden,
    // no network, its own processes; the program's folder a tmpfs as large as the
    // folder's limit, its file and its libraries' folders read-only.
    std::vector<std::string> wrap;
    const long uid = !bwrap.empty() && root ? box_uid() : -1;
    if (!bwrap.empty()) {
        // Root's box needs no user namespace (its uid is changed inside); a user's does.
        // Its root is an empty folder with the system's folders in it, read-only.
        wrap = {bwrap,           "--unshare-ipc",        "--unshare-pid",     "--unshare-net",
                "--unshare-uts", "--unshare-cgroup-try", "--die-with-parent", "--new-session",
                "--as-pid-1"};
        if (!root) wrap.push_back("--unshare-user-try");
        for (const char* d : system_folders) {
            char target[4096];
            const ssize_t n = readlink(d, target, sizeof target - 1);
            if (n > 0)
                wrap.insert(wrap.end(), {"--symlink", std::string(target, static_cast<std::size_t>(n)), d});
            else if (host::kind_of(d) == host::kind::directory) wrap.insert(wrap.end(), {"--ro-bind", d, d});
        }
        wrap.insert(wrap.end(),
                    {"--size", "1048576", "--tmpfs", "/var/tmp", "--dev", "/dev", "--proc", "/proc", "--size",
                     "1048576", "--tmpfs", "/tmp", "--size", std::to_string(box.limits.folder_bytes),
                     "--tmpfs", "/home", "--dir", box_home});
        // Its file, genv-run's (the keeper), the pipes and the folders its libraries may
        // come from, read-only at their own names; what the run hides is not among them.
        std::vector<std::string> made;  // folders made in the box's root, which all may enter
        const auto bind = [&](const std::string& from, const std::string& to) {
            for (std::size_t at = to.find('/', 1); at != std::string::npos; at = to.find('/', at + 1)) {
                const std::string up = to.substr(0, at);
                if (up == "/tmp" || up == "/home" || std::find(made.begin(), made.end(), up) != made.end())
                    continue;
                made.push_back(up);
                wrap.insert(wrap.end(), {"--perms", "0755", "--dir", up});
            }
            wrap.insert(wrap.end(), {"--ro-bind", from, to});
        };
        // A library folder or genv-run's file inside a hidden folder (a lab's genv unpacked
        // beside the script) is shown alone; one that holds a hidden folder is not.
        std::vector<std::string> exposed = library_places(path);
        exposed.insert(exposed.end(), {path, own_executable(), sys_->dir});
        for (const std::string& p : exposed) {
            bool system = false, holds_hidden = false;
            for (const char* d : system_folders) system = system || within(p, d);
            for (const std::string& h : box.hidden)
                holds_hidden = holds_hidden || within(host::absolute(h), host::absolute(p));
            if (!system && (!holds_hidden || p == path || p == sys_->dir)
                && host::kind_of(p) != host::kind::missing)
                bind(p, p);
        }
        if (!folder.empty()) bind(folder, box_copy);
        wrap.insert(wrap.end(), {"--remount-ro", "/"});
        if (uid >= 0) {
            // Root's processes are not counted by the system: the program runs as a user of no one.
            wrap.insert(wrap.end(),
                        {"--cap-add", "CAP_SETUID", "--cap-add", "CAP_SETGID", "--cap-add", "CAP_CHOWN"});
            const auto id = static_cast<uid_t>(uid);
            for (const std::string& p : {sys_->dir, prefix_ + genv::run_channel::events_name,
                                         prefix_ + genv::run_channel::frames_name})
                if (chown(p.c_str(), id, static_cast<gid_t>(id)) != 0) {
                    close(status_pipe[0]);
                    close(status_pipe[1]);
                    return error = failure("cannot hand the pipes to the box"), false;
                }
        }
        wrap.insert(wrap.end(),
                    {"--chdir", box_home, "--", own_executable(), keeper_flag, std::to_string(status_pipe[1]),
                     std::to_string(uid), folder.empty() ? "" : box_copy, box_home});
        wrap.insert(wrap.end(), argv_copy.begin(), argv_copy.end());
    }
    std::vector<char*> wrap_args;
    for (std::string& s : wrap) wrap_args.push_back(s.data());
    wrap_args.push_back(nullptr);
    // The system's count of processes is per user: root's are not counted, and a user's
    // own others count too; genv-run counts the program's itself, this is the backstop.
    rlim_t process_ceiling = RLIM_INFINITY;
    if (uid >= 0) {
        process_ceiling = static_cast<rlim_t>(box.limits.processes) + 1;
    } else if (!root) {
        long mine = 0;
        for (const process_entry& p : all_processes()) {
            struct stat st {};
            if (::stat(("/proc/" + std::to_string(p.pid)).c_str(), &st) == 0 && st.st_uid == geteuid())
                mine += p.threads;
        }
        process_ceiling = static_cast<rlim_t>(mine + 4L * box.limits.processes + 8);
    }

    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        close(status_pipe[0]);
        close(status_pipe[1]);
        return error = failure("--stdin: cannot read " + input), false;
    }
    fcntl(in, F_SETFL, 0);
    int out[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = failure("cannot make a pipe");
        close(in);
        close(status_pipe[0]);
        close(status_pipe[1]);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The child: a process group of its own, ended with genv-run, the signals as
        // a program finds them, its input, output and limits; then the keeper.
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
        const auto cpu = static_cast<rlim_t>(std::ceil(box.limits.cpu_seconds)) + 1;
        const struct {
            int resource;
            rlim_t soft, hard;
        } bounds[] = {{RLIMIT_FSIZE, box.limits.file_bytes, box.limits.file_bytes},
                      {RLIMIT_CPU, cpu, cpu + 1},
                      {RLIMIT_CORE, 0, 0},
                      {RLIMIT_NPROC, process_ceiling, process_ceiling}};
        for (const auto& b : bounds) {
            const rlimit r{b.soft, b.hard};
            setrlimit(b.resource, &r);
        }
        if (!bwrap.empty()) {
            fcntl(status_pipe[1], F_SETFD, 0);  // the keeper's, through bubblewrap
            execve(wrap_args[0], wrap_args.data(), envp.data());
            tell(status_pipe[1], 'S', errno);
            _exit(127);
        }
        close(status_pipe[0]);
        keep(status_pipe[1], -1, "", folder, program_args.data(), envp.data(), true);
    }
    const int fork_error = errno;
    close(in);
    close(out[1]);
    close(status_pipe[1]);
    if (pid < 0) {
        close(out[0]);
        close(status_pipe[0]);
        errno = fork_error;
        return error = failure("cannot start " + argv[0]), false;
    }
    setpgid(pid, pid);  // as the child does, so that it holds whichever runs first
    sys_->pid = pid;
    running_group = pid;
    sys_->boxed = !bwrap.empty();
    sys_->home = home;
    sys_->limits = box.limits;
    sys_->output = out[0];
    sys_->sink = output;
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    // The keeper's first word: the program runs, or why it does not. Nothing at all:
    // the box could not be made (bubblewrap's reason is in the program's output).
    keeper_message m{};
    ssize_t got = 0;
    for (;;) {
        pollfd p[2] = {{status_pipe[0], POLLIN, 0}, {sys_->output, POLLIN, 0}};
        if (::poll(p, 2, 1000) > 0 && (p[1].revents & (POLLIN | POLLHUP)) != 0
            && !pump(sys_->output, output)) {
            close(sys_->output);
            sys_->output = -1;
        }
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        do got = ::read(status_pipe[0], &m, sizeof m);
        while (got < 0 && errno == EINTR);
        break;
    }
    if (got == sizeof m && m.kind == 'R') {
        fcntl(status_pipe[0], F_SETFL, O_NONBLOCK);
        sys_->status = status_pipe[0];
        sandboxed_ = sys_->boxed;
        return true;
    }
    close(status_pipe[0]);
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    end_descendants();
    sys_->pid = -1;
    running_group = 0;
    if (got == sizeof m && m.kind == 'S') {
        not_found = m.value == ENOENT;
        return error = "cannot start " + argv[0] + ": " + std::strerror(m.value), false;
    }
    return error = "cannot start " + argv[0]
                   + ": bubblewrap could not make its box (what it said is in the "
                     "program's output; --no-sandbox runs the program without it)",
           false;
}

bool child::exited(bool block)
{
    if (how_.ended) return true;
    if (sys_->pid < 0) return false;
    sys_->read_status();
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
    while (waitpid(sys_->pid, &st, 0) < 0 && errno == EINTR) {}
    // What the keeper left (when it was killed itself), ended too.
    end_descendants();
    sys_->read_status();
    if (sys_->ended_told) st = sys_->program_status;
    else if (WIFEXITED(st)) how_.killed = true;  // the keeper ended without the program's word: killed
    how_.ended = true;
    if (WIFEXITED(st) && sys_->ended_told) {
        how_.status = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        const int sig = WTERMSIG(st);
        how_.signal = "signal " + std::to_string(sig);
        how_.crash = how_.signal;
        for (const signal_name& s : signal_names)
            if (s.number == sig) how_.signal = s.name, how_.crash = s.crash;
        if (how_.limit.empty() && sig == SIGXFSZ) how_.limit = host::file_words(sys_->limits);
        if (how_.limit.empty() && !sys_->killing
            && (sig == SIGXCPU || (sig == SIGKILL && sys_->cpu_seconds >= sys_->limits.cpu_seconds + 1)))
            how_.limit = host::cpu_words(sys_->limits);
    }
    if (!how_.limit.empty()) {
        how_.killed = true;
        how_.status = -1;
        how_.crash.clear();
    }
    return true;
}

child::result child::read(void* data, std::size_t n, clock_type::time_point deadline)
{
    auto* out = static_cast<unsigned char*>(data);
    while (n > 0) {
        if (genv::tools::interrupted()[0] != '\0') {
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
    sys_->killing = true;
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

bool child::connected() const
{
    // One of its processes holds the frames pipe open.
    const std::string frames = prefix_ + genv::run_channel::frames_name;
    const std::vector<process_entry> all = all_processes();
    for (const process_entry* p : descendants(all, getpid())) {
        const std::string dir = "/proc/" + std::to_string(p->pid) + "/fd";
        DIR* fds = opendir(dir.c_str());
        if (fds == nullptr) continue;
        bool found = false;
        char target[4096];
        while (const dirent* e = readdir(fds)) {
            const ssize_t n = readlink((dir + "/" + e->d_name).c_str(), target, sizeof target - 1);
            found = found || (n > 0 && std::string(target, static_cast<std::size_t>(n)) == frames);
        }
        closedir(fds);
        if (found) return true;
    }
    return false;
}

bool stderr_is_terminal() { return isatty(2) == 1; }

int keeper_main(int argc, char** argv)
{
    // genv-run --genv-run-keeper STATUS_FD UID COPY_FROM HOME PROGRAM [ARGS...]
    if (argc < 7 || std::strcmp(argv[1], keeper_flag) != 0) return -1;
    keep(std::atoi(argv[2]), std::atol(argv[3]), argv[4], argv[5], argv + 6, environ, false);
}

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

void catch_signals() { genv::tools::catch_signals(end_running_group); }

}  // namespace host

}  // namespace genv_run
