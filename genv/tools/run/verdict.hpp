// verdict.hpp - genv-run's verdict on a run: its exit status (its own, never the
// program's), each shot and each end step, how the program ended, and the verdict as
// the JSON that --result writes.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_VERDICT_HPP
#define GENV_RUN_VERDICT_HPP

#include <string>  // std::string
#include <vector>  // std::vector

#include "child.hpp"  // exit_info

namespace genv_run {

// genv-run's exit statuses.
constexpr int status_pass = 0;         // everything asked for happened
constexpr int status_differs = 1;      // a shot differs from its reference
constexpr int status_refused = 2;      // bad options or script, a refused run: nothing ran
constexpr int status_misbehaved = 3;   // ended early, crashed, wrong status, shot not taken, did not close
constexpr int status_timed_out = 4;    // the whole run's or one event's time limit; the program was ended
constexpr int status_not_started = 5;  // the program could not be started
constexpr int status_error = 6;        // genv-run's own failure, or a signal interrupted it

struct shot_result {
    std::string name;
    long points = 1;
    bool taken = false;
    std::string file, reference, diff;  // "" when none
    bool compared = false;              // with a reference (equal and the rest are then set)
    bool equal = false;
    long long differing = 0;
    double share = 0;
    int max_channel = 0;
    int first_x = -1, first_y = -1;

    static shot_result named(const std::string& name, long points)
    {
        shot_result s;
        s.name = name;
        s.points = points;
        return s;
    }
};

struct end_result {
    int line;
    int expected;  // -1: any status
    bool ok;
    int actual;  // -1: none (it crashed, or still ran)
};

struct verdict {
    int status = status_pass;
    std::string message;  // the reason of the status, one line ("" on success)
    bool started = false, ended = false;
    exit_info how;
    std::string output_file;
    long long output_bytes = 0;
    bool output_truncated = false;
    std::vector<shot_result> shots;
    std::vector<end_result> ends;

    // Makes the status `s` unless it is already a graver one (6, 5, 2, 4, 3, 1, 0 from
    // the gravest), with its reason.
    void raise(int s, const std::string& why);
};

// The verdict's name in the JSON: "pass", "differs", "bad-invocation", ...
const char* verdict_name(int status);

// Writes the verdict as JSON to `file` (its folder made when missing; a temporary name
// first, then renamed), every string in it clean text (common/text.hpp); false with
// `error` when it cannot.
bool write_result(const verdict& v, const std::string& file, std::string& error);

}  // namespace genv_run

#endif
