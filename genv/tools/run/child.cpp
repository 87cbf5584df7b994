// child.cpp - what the program's handling shares on every system: waiting for it to
// end within a bound (the rest is in child_posix.cpp and child_windows.cpp).
#include "child.hpp"

#include <chrono>  // std::chrono::steady_clock

namespace genv_run {

int child::wait(long bound_ms, bool& timed_out)
{
    timed_out = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    while (!exited(false)) {
        if (std::chrono::steady_clock::now() > deadline) {
            timed_out = true;
            kill();
            break;
        }
        // Frames it still shows are read and dropped, so that it never blocks on them.
        drain(20);
    }
    return exit_status();
}

}  // namespace genv_run
