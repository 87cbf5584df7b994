// child.hpp - the program genv-run runs, the two pipes to it and its output: what
// differs between operating systems (host_posix.cpp, host_windows.cpp; CMake builds
// the one that fits).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_CHILD_HPP
#define GENV_RUN_CHILD_HPP

#include <chrono>   // std::chrono::steady_clock
#include <cstddef>  // std::size_t
#include <cstdio>   // std::FILE
#include <memory>   // std::unique_ptr
#include <string>   // std::string
#include <vector>   // std::vector

#include "host.hpp"  // host::limits

namespace genv_run {

using clock_type = std::chrono::steady_clock;

// Where the program's standard output and error go: the first `limit` bytes into
// `file` (none: dropped), the rest counted and dropped.
struct output_sink {
    std::FILE* file = nullptr;
    long long limit = 1 << 20;
    long long kept = 0, dropped = 0;
    bool failed = false;  // writing to the file failed
    // Takes bytes the program wrote.
    void take(const char* data, std::size_t n);
};

// How the program ended.
struct exit_info {
    bool ended = false;   // it has ended (and was waited for)
    int status = -1;      // its exit status when it ended by itself; -1 otherwise
    std::string signal;   // POSIX: the signal that ended it ("SIGSEGV"), else ""
    std::string crash;    // a crash in words ("segmentation fault", "access violation
                          // (0xC0000005)"), else ""
    bool killed = false;  // genv-run ended it
    std::string limit;    // the limit that stopped it, in the verdict's words ("used more
                          // than 1 GiB of memory", host.hpp), else ""
};

// The box the program runs in (child::start).
struct box_settings {
    bool sandbox = true;  // in bubblewrap when it is installed (Linux)
    // Its working folder: copied into the box (the original never changes), or without
    // the box the folder it runs in; "" an empty one in the box, the current one without.
    std::string folder;
    // Folders of the run (the references, the shots, the script's) hidden from it.
    std::vector<std::string> hidden;
    host::limits limits;
};

class child {
public:
    // Makes the two pipes (POSIX: FIFOs in a private temporary folder; Windows: named
    // pipes); throws std::runtime_error with a message when it cannot.
    child();
    // Kills the program and everything it started if they still run, and removes the
    // pipes.
    ~child();
    child(const child&) = delete;
    child& operator=(const child&) = delete;

    // The prefix of the pipes' names (genv/src/run/channel.hpp).
    const std::string& prefix() const { return prefix_; }

    // Starts argv[0] (looked up in PATH when it names no folder; on Windows as
    // CreateProcess looks, ".exe" added) with a clean environment (Linux: a fixed
    // list, docs/guide.md) plus `variable`=`value`, in the box `box` (Linux: bubblewrap when it is there;
    // Windows: a job that ends with genv-run), within its limits; standard input from
    // `input` (the null device when empty), standard output and error into `output`.
    // On failure returns false with a message in `error`; `not_found` tells a missing
    // program from one that cannot run.
    bool start(const std::vector<std::string>& argv, const std::string& variable, const std::string& value,
               const std::string& input, output_sink* output, const box_settings& box, std::string& error,
               bool& not_found);
    // True when the program runs in a sandbox that hides the system's files (known
    // once started).
    bool sandboxed() const { return sandboxed_; }

    enum result { got, ended, timed_out };
    // Reads exactly n bytes from the program. `ended` when it ended first (everything
    // it wrote before was read), `timed_out` when `deadline` passed first.
    result read(void* data, std::size_t n, clock_type::time_point deadline);
    // Sends bytes to the program; false when it cannot take them.
    bool write(const void* data, std::size_t n);

    // Waits for the program to end, reading and dropping the frames it still sends;
    // false (and the program killed) when `deadline` passes first.
    bool wait(clock_type::time_point deadline);
    // Ends the program and everything it started, at once.
    void kill();
    // True when the program has opened the pipes to genv-run (genv has started in it).
    bool connected() const;
    // How it ended (`ended` false while it runs).
    const exit_info& how() const { return how_; }
    // Reads the rest of the output once the program has ended (what its own children
    // still write is dropped when they are ended with it).
    void finish_output();

    // What the system's version keeps: pipe ends, the process, its output
    // (host_posix.cpp, host_windows.cpp).
    struct system;

private:
    bool exited(bool block);
    // Reads and drops what the program sends, waiting at most about `ms` for it, so
    // that it never blocks on a frame while genv-run waits for it to end.
    void drain(long ms);
    std::unique_ptr<system> sys_;
    std::string prefix_;
    exit_info how_;
    bool sandboxed_ = false;
};

// genv-run's hidden role as the program's keeper inside its box (argv[1] is
// keeper_flag): runs it and returns genv-run's exit status; -1 when not so started.
int keeper_main(int argc, char** argv);

// True when standard error is a terminal (for progress lines).
bool stderr_is_terminal();

}  // namespace genv_run

#endif
