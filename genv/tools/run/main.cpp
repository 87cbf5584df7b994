// main.cpp - genv-run: runs a genv program without a display, step by step from a
// script, and saves or checks what its screen shows. Its parts: the command line
// (options.cpp), the checks of the run's files against one another (clashes.cpp), the
// run (runner.cpp), the shots (shots.cpp), the host's files, signals and processes
// (host_posix.cpp, host_windows.cpp). The verdict is genv-run's own (verdict.hpp):
// success only when everything the script asked for happened.
//
// SPDX-License-Identifier: Zlib
#include <cstdio>     // std::fprintf, std::fputs
#include <exception>  // std::exception
#include <new>        // std::bad_alloc
#include <string>     // std::string
#include <vector>     // std::vector

#include "child.hpp"      // keeper_main
#include "clashes.hpp"    // refuse_clashes, folder_of
#include "common/os.hpp"  // arguments
#include "host.hpp"       // host::catch_signals, make_folders
#include "options.hpp"    // options, parse_options, refuse, usage_error
#include "runner.hpp"     // run
#include "script.hpp"     // read_script, steps_json, step_forms_json
#include "shots.hpp"      // check_references
#include "verdict.hpp"    // verdict, statuses, write_result

using namespace genv_run;

int main(int argc, char** argv)
{
    if (const int kept = keeper_main(argc, argv); kept >= 0) return kept;  // inside the box
    host::catch_signals();
    const std::vector<std::string> args = genv::tools::arguments(argc, argv);
    const options o = parse_options(args);
    if (o.print_steps && o.script.empty()) {
        std::fputs(step_forms_json().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : status_error;
    }
    std::vector<step> steps;
    try {
        steps = read_script(o.script);
    } catch (const script_error& e) {
        refuse(e.what(), false);
    }
    check_references(o, steps);
    if (o.print_steps) {
        std::fputs(steps_json(steps).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : status_error;
    }
    refuse_clashes(o, steps);
    if (!host::make_folders(o.out)) usage_error("--out: cannot make the folder " + o.out);
    if (!host::make_folders(folder_of(o.output)))
        usage_error("--output: cannot make the folder " + folder_of(o.output));

    verdict v;
    try {
        v = run(o, steps);
    } catch (const std::bad_alloc&) {
        v.raise(status_error, "out of memory");
    } catch (const std::exception& e) {
        v.raise(status_error, e.what());
    }
    const std::string& name = o.program[0];
    if (v.status == status_not_started || v.status == status_error || v.status == status_timed_out)
        std::fprintf(stderr, "genv-run: %s\n", v.message.c_str());
    if (v.how.ended && !v.how.killed && !v.how.crash.empty())
        std::fprintf(stderr, "genv-run: %s crashed: %s (%s)\n", name.c_str(), v.how.crash.c_str(),
                     v.how.signal.c_str());
    else if (v.how.ended && v.how.status > 0)
        std::fprintf(stderr, "genv-run: %s ended with status %d\n", name.c_str(), v.how.status);
    if (v.output_bytes > 0)
        std::fprintf(stderr, "genv-run: %s wrote %lld bytes of output%s (%s)\n", name.c_str(), v.output_bytes,
                     v.output_truncated ? ", cut at --output-limit" : "", v.output_file.c_str());
    if (!o.result.empty()) {
        std::string error;
        if (!write_result(v, o.result, error)) {
            std::fprintf(stderr, "genv-run: --result: cannot write %s\n", error.c_str());
            return status_error;
        }
    }
    return v.status;
}
