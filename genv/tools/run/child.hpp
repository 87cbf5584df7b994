// child.hpp - the program genv-run runs and the two pipes to it: what differs between
// operating systems (child_posix.cpp, child_windows.cpp; CMake builds the one that fits).
#ifndef GENV_RUN_CHILD_HPP
#define GENV_RUN_CHILD_HPP

#include <cstddef>  // std::size_t
#include <memory>   // std::unique_ptr
#include <string>   // std::string
#include <vector>   // std::vector

namespace genv_run {

class child {
public:
    // Makes the two pipes (POSIX: FIFOs in a private temporary folder; Windows: named
    // pipes); throws std::runtime_error with a message when it cannot.
    child();
    // Kills the program if it still runs, and removes the pipes.
    ~child();
    child(const child&) = delete;
    child& operator=(const child&) = delete;

    // The prefix of the pipes' names (genv/src/run/channel.hpp).
    const std::string& prefix() const { return prefix_; }

    // Starts argv[0] (looked up in PATH when it names no folder; on Windows as
    // CreateProcess looks, ".exe" added) with the environment plus
    // `variable`=`value`. On failure returns false, with a message in `error` and the
    // status a shell gives (127: not found, 126: not runnable).
    bool start(const std::vector<std::string>& argv, const std::string& variable, const std::string& value,
               std::string& error, int& status);

    enum result { got, ended, timed_out };
    // Reads exactly n bytes from the program. `ended` when it ended first (everything
    // it wrote before was read), `timed_out` when `bound_ms` passed without a byte.
    result read(void* data, std::size_t n, long bound_ms);
    // Sends bytes to the program; false when it cannot take them.
    bool write(const void* data, std::size_t n);

    // Waits for the program to end: its exit status, or 128 + the signal's number.
    // `timed_out` is set (and the program killed) when `bound_ms` passes first.
    int wait(long bound_ms, bool& timed_out);
    // Ends the program at once.
    void kill();

private:
    // What the system's version keeps: pipe ends, the process, its status once it
    // exited (child_posix.cpp, child_windows.cpp).
    struct system;
    bool exited(bool block);
    // The status once exited() is true.
    int exit_status() const;
    // Reads and drops what the program sends, waiting at most about `ms` for it, so
    // that it never blocks on a frame while genv-run waits for it to end.
    void drain(long ms);
    std::unique_ptr<system> sys_;
    std::string prefix_;
};

// True when standard error is a terminal (for progress lines).
bool stderr_is_terminal();

}  // namespace genv_run

#endif
