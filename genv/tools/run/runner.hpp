// runner.hpp - one run of the program through its script: started in its box, fed
// each step's events once it waits for them, its frames shot and put into the GIF, and
// closed at the end; the verdict says what happened.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_RUNNER_HPP
#define GENV_RUN_RUNNER_HPP

#include <vector>  // std::vector

#include "options.hpp"  // options
#include "script.hpp"   // step
#include "verdict.hpp"  // verdict

namespace genv_run {

// Runs o.program through `steps` within the options' limits and writes its output
// (--output) and GIF (--gif); a time limit, a crash, an interruption or genv-run's own
// failure is the verdict's status, never an exception (but std::bad_alloc).
verdict run(const options& o, const std::vector<step>& steps);

}  // namespace genv_run

#endif
