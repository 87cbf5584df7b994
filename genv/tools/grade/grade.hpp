// grade.hpp - what genv-grade knows of a script and of each submission's run: the
// checks it plans from the script's steps (genv-run --print-steps), and the outcome it
// reads back from genv-run's verdict (--result), as checks with points.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_GRADE_GRADE_HPP
#define GENV_GRADE_GRADE_HPP

#include <filesystem>  // std::filesystem::path
#include <string>      // std::string
#include <vector>      // std::vector

#include "common/json.hpp"  // json, quote

namespace genv_grade {

// genv-run's verdicts and step lists are read, and the results written, with the tools' JSON.
using genv::tools::json;
using genv::tools::quote;

// A shot the script takes, and what it is worth.
struct planned_shot {
    std::string name;
    int line = 0;  // 0: taken by genv-run itself (`last`, at the script's end)
    double points = 1;
};

// An `end [STATUS]` step: the program has ended by then (with STATUS when given, -1 not).
struct planned_end {
    int line = 0;
    long status = -1;
};

struct plan {
    std::vector<planned_shot> shots;
    std::vector<planned_end> ends;
};

// The plan from genv-run's --print-steps output; throws std::runtime_error when it is
// not a list of steps or a shot's points are not a number from 0 to 1000000.
plan read_plan(const json& steps);

// One check of one submission, as the reports show it.
struct check {
    std::string name;  // "compiles", "runs", "shot start", "end (line 4)"
    double score = 0, max_score = 0;
    bool passed = false;
    std::string message;  // why it failed; empty when it passed
};

// A shot as genv-run saw it.
struct shot_outcome {
    planned_shot planned;
    bool taken = false;
    bool equal = false;
    std::filesystem::path file, reference, diff;  // empty when there is none
    long differing = 0;
    double share = 0;                 // differing / all pixels
    long max_channel = 0;             // the largest difference of one channel, 0-255
    long first_x = -1, first_y = -1;  // the first differing pixel; -1 when none
};

struct end_outcome {
    planned_end planned;
    bool ok = false;
    long actual = -1;  // the program's status, -1 when it had not ended
};

// One submission and everything that happened to it.
struct submission {
    enum kind { source_file, folder, executable };
    std::string name;            // the student's name: the file's stem or the folder's name
    std::filesystem::path path;  // as given
    kind what = source_file;

    std::string refused;      // why genv-grade could not compile it as handed in (a FIFO in it,
                              // too many sources for --compile); "" when it could
    bool compiled = false;    // sources: the compiler succeeded; executables: true
    std::string compile_log;  // the compiler's messages (capped)

    bool ran = false;      // genv-run ran it and left a verdict
    long run_status = -1;  // genv-run's exit status
    std::string verdict;   // genv-run's: "pass", "differs", "misbehaved", ...
    std::string message;   // genv-run's one-line reason
    bool program_started = false, program_ended = false, killed = false;
    long exit_status = -1;      // the program's own, -1 when none
    std::string signal, crash;  // a crash, when there was one
    std::filesystem::path output_file;
    long output_bytes = 0;
    bool output_truncated = false;
    std::vector<shot_outcome> shots;
    std::vector<end_outcome> ends;

    // The checks in order: "compiles" (sources only), "runs", each shot, each end.
    std::vector<check> checks() const;
    bool passed() const;
    // "pass", or the first reason it failed ("did not compile", "crashed: segmentation
    // fault", "shot start differs: ...", ...).
    std::string summary() const;
    double score() const;
    double max_score() const;
};

// The submission's outcome from genv-run's verdict file, relative paths in it taken
// from `folder`; the shots and ends the plan expects are there even when the verdict
// lacks them (not taken, not reached). Throws std::runtime_error for a verdict that is
// not an object.
void read_outcome(submission& s, const plan& p, const json& verdict, const std::filesystem::path& folder);

// The same submission when it never ran (it did not compile, or genv-run left no
// verdict): every shot not taken, every end not reached.
void no_outcome(submission& s, const plan& p);

// A number of points for people: "2", "0.5".
std::string points_text(double points);

}  // namespace genv_grade

#endif
