// process.hpp - starts a program under test, waits (bounded) for it to end, kills it.
// SPDX-License-Identifier: Zlib
#ifndef GENV_TESTS_PROCESS_HPP
#define GENV_TESTS_PROCESS_HPP

#include <sys/types.h>  // pid_t

#include <chrono>    // std::chrono::milliseconds
#include <optional>  // std::optional
#include <string>    // std::string
#include <vector>    // std::vector

namespace genv_test {

// A child process running a program (looked up in PATH when the name has no slash)
// with the test's environment. The destructor kills it if it is still running.
class child_process {
public:
    // Starts argv[0] with arguments argv[1...]; throws std::runtime_error when it cannot.
    explicit child_process(const std::vector<std::string>& argv);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    pid_t pid() const { return pid_; }

    // Waits at most `bound` for the process to end. Returns its exit status (0-255), or
    // 128 + the signal number when a signal ended it; std::nullopt while it still runs.
    // The bound only detects hangs: pick it generously.
    std::optional<int> wait_exit(std::chrono::milliseconds bound);
    // True until the process has ended (does not wait).
    bool running();
    // Ends the process with SIGKILL (if it still runs) and collects it.
    void kill();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;  // set once the process has been collected
};

// Runs a program to its end (bounded by `bound`, killed after it) and returns its exit
// status as child_process::wait_exit does; std::nullopt when it had to be killed.
std::optional<int> run_program(const std::vector<std::string>& argv, std::chrono::milliseconds bound);

// Resident memory of this process in KiB; -1 when /proc cannot tell.
long resident_kib();

}  // namespace genv_test

#endif
