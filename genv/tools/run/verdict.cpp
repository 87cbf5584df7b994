// verdict.cpp - the gravity of genv-run's statuses, and the verdict as JSON.
// SPDX-License-Identifier: Zlib
#include "verdict.hpp"

#include <cstdio>  // std::fputs

#include "common/json.hpp"  // quote, quote_or_null, count_or_null, boolean, number
#include "host.hpp"         // staged_file

namespace genv_run {

namespace {

using genv::tools::boolean;
using genv::tools::count_or_null;
using genv::tools::number;
using genv::tools::quote;
using genv::tools::quote_or_null;

// Ranks a status for raise, since the numbers themselves do not run in order of gravity: a refused
// run is status 2 but ranks 4, above a timeout, status 4, which ranks 3. A status outside the
// known ones ranks 6, like status_error.
int gravity(int status)
{
    switch (status) {
    case status_pass: return 0;
    case status_differs: return 1;
    case status_misbehaved: return 2;
    case status_timed_out: return 3;
    case status_refused: return 4;
    case status_not_started: return 5;
    default: return 6;
    }
}

}  // namespace

void verdict::raise(int s, const std::string& why)
{
    // Of two reasons with equal gravity the first stays, message included. After status_misbehaved
    // (rank 2), a status_differs (rank 1) changes nothing, while status_timed_out (rank 3)
    // replaces both fields. Raising status_pass has no effect, as no rank is below 0.
    if (gravity(s) <= gravity(status)) return;
    status = s;
    message = why;
}

// The default covers status_error as well as unknown values. The result is a string literal, so
// the caller never frees it.
const char* verdict_name(int status)
{
    switch (status) {
    case status_pass: return "pass";
    case status_differs: return "differs";
    case status_refused: return "bad-invocation";
    case status_misbehaved: return "misbehaved";
    case status_timed_out: return "timeout";
    case status_not_started: return "not-started";
    default: return "error";
    }
}

// Builds the whole text in memory before touching the disk, then makes the folder, opens the
// staged file, writes and commits, in that order; a failure at one step returns before the commit.
bool write_result(const verdict& v, const std::string& file, std::string& error)
{
    std::string j =
        "{\"status\": " + std::to_string(v.status) + ", \"verdict\": " + quote(verdict_name(v.status))
        + ",\n \"message\": " + quote(v.message) + ",\n \"program\": {\"started\": " + boolean(v.started)
        + ", \"ended\": " + boolean(v.ended) + ", \"exit_status\": " + count_or_null(v.how.status)
        + ", \"signal\": " + quote_or_null(v.how.signal) + ", \"crash\": " + quote_or_null(v.how.crash)
        + ", \"killed\": " + boolean(v.how.killed) + "},\n" + " \"output\": {\"file\": "
        + quote_or_null(v.output_file) + ", \"bytes\": " + std::to_string(v.output_bytes)
        + ", \"truncated\": " + boolean(v.output_truncated) + "},\n" + " \"shots\": [";
    for (std::size_t i = 0; i < v.shots.size(); ++i) {
        const shot_result& s = v.shots[i];
        // The separator goes before every shot but the first, as JSON allows no trailing comma.
        // "equal" is null without a comparison, so the default false is not read as a difference;
        // "first" is null while first_x is still -1, and column 0 counts as a real position.
        j += std::string(i == 0 ? "" : ",\n  ") + "{\"name\": " + quote(s.name)
             + ", \"points\": " + std::to_string(s.points) + ", \"taken\": " + boolean(s.taken)
             + ", \"file\": " + quote_or_null(s.file) + ", \"reference\": " + quote_or_null(s.reference)
             + ", \"diff\": " + quote_or_null(s.diff)
             + ", \"equal\": " + (s.compared ? boolean(s.equal) : "null")
             + ", \"differing\": " + std::to_string(s.differing) + ", \"share\": " + number(s.share)
             + ", \"max_channel\": " + std::to_string(s.max_channel) + ", \"first\": "
             + (s.first_x >= 0 ? "[" + std::to_string(s.first_x) + ", " + std::to_string(s.first_y) + "]"
                               : "null")
             + "}";
    }
    j += "],\n \"ends\": [";
    for (std::size_t i = 0; i < v.ends.size(); ++i) {
        const end_result& e = v.ends[i];
        j += std::string(i == 0 ? "" : ", ") + "{\"line\": " + std::to_string(e.line)
             + ", \"expected_status\": " + count_or_null(e.expected) + ", \"ok\": " + boolean(e.ok)
             + ", \"actual\": " + count_or_null(e.actual) + "}";
    }
    j += "]}\n";
    // A refused run may come before any folder was made: the result's is made here.
    const auto slash = file.find_last_of("/\\");
    // For "out/r.json" the folder is "out". A bare "r.json" has none, and "/r.json" has its slash
    // at 0, which would leave an empty folder name, so both skip this. The comma expression sets
    // the error and returns false.
    if (slash != std::string::npos && slash > 0 && !host::make_folders(file.substr(0, slash)))
        return error = file + ": cannot make its folder", false;
    host::staged_file out(file);
    if (!out.open(error)) return false;
    if (std::fputs(j.c_str(), out.file()) < 0) return error = file + ": cannot write the file", false;
    return out.commit(error);
}

}  // namespace genv_run
