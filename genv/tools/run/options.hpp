// options.hpp - genv-run's command line: its manual (--help), its options read and
// checked into `options`, and the refusal of a run with status 2.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_OPTIONS_HPP
#define GENV_RUN_OPTIONS_HPP

#include <string>  // std::string
#include <vector>  // std::vector

#include "child.hpp"  // box_settings

namespace genv_run {

// What the command line asks for; times in seconds, sizes in bytes and pixels.
struct options {
    int width = 1920, height = 1080;
    std::string script, out = ".", gif, expect, input, output, result;
    long timeout_s = 600, event_timeout_s = 60;
    int tolerance = 0;
    long long max_differing = 0;      // pixels
    double max_differing_share = -1;  // a share instead, when >= 0
    long long output_limit = 1 << 20;
    long gif_frames = 3000, gif_delay_cs = 0;
    int gif_scale = 1, gif_width = 0;
    bool print_steps = false;
    box_settings box;
    bool cpu_given = false;
    std::vector<std::string> program;
};

// The options of a command line (argv[0] is genv-run's own name; the words after the
// options are the program and its arguments, wildcards expanded on Windows). --help and
// --version print and exit with 0; a bad option refuses the run (usage_error).
options parse_options(const std::vector<std::string>& argv);

// Prints "genv-run: WHAT" (and a pointer to --help when `usage`), writes the verdict to
// the --result file when the command line names one, and exits with status 2.
[[noreturn]] void refuse(const std::string& what, bool usage);
// refuse(what, true): a mistake on the command line.
[[noreturn]] void usage_error(const std::string& what);

}  // namespace genv_run

#endif
