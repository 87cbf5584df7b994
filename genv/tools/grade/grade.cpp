// grade.cpp - from a script's steps to planned checks, and from genv-run's verdict to a
// submission's checks, score and one-line summary.
//
// SPDX-License-Identifier: Zlib
#include "grade.hpp"

#include <cmath>      // std::isfinite
#include <cstdio>     // std::snprintf
#include <cstdlib>    // std::strtod, std::strtol
#include <stdexcept>  // std::runtime_error

namespace genv_grade {

namespace {

// "12 pixels (0.42%), largest channel difference 3, first at (5, 7)".
std::string difference_text(const shot_outcome& s)
{
    // share is a fraction from 0 to 1: 0.0042 prints as 0.42%.
    char text[160];
    std::snprintf(text, sizeof text, "%ld pixel%s (%.2f%%), largest channel difference %ld", s.differing,
                  s.differing == 1 ? "" : "s", 100 * s.share, s.max_channel);
    std::string out = text;
    if (s.first_x >= 0)
        out += ", first at (" + std::to_string(s.first_x) + ", " + std::to_string(s.first_y) + ")";
    return out;
}

// Why the program's run as a whole failed; empty when it behaved.
std::string run_failure(const submission& s)
{
    // The order picks the reason shown. A refused submission also has compiled false, so the
    // refusal must be tested first to be named.
    if (!s.refused.empty()) return s.refused;
    if (!s.compiled) return "did not compile";
    // no_outcome leaves ran as it was, and the caller puts the reason in message, which is given
    // here.
    if (!s.ran) return s.message.empty() ? "was not run" : s.message;
    if (s.verdict == "not-started")
        return "could not be started" + (s.message.empty() ? "" : ": " + s.message);
    if (!s.crash.empty()) return "crashed: " + s.crash;
    // A signal with killed set is passed over here, so that the verdict below, such as a timeout,
    // gives the reason.
    if (!s.signal.empty() && !s.killed) return "ended by " + s.signal;
    if (s.verdict == "timeout") return "timed out" + (s.message.empty() ? "" : ": " + s.message);
    if (s.verdict == "error") return "genv-run failed" + (s.message.empty() ? "" : ": " + s.message);
    if (s.verdict == "misbehaved") return s.message.empty() ? "misbehaved" : s.message;
    // Other verdicts, "differs" among them, count as a good run: a differing picture is the shot
    // checks' to report.
    return {};
}

// Tests from the earliest cause to the latest, since a program that did not compile has no shots
// either and a shot not taken is never equal.
std::string shot_failure(const submission& s, const shot_outcome& shot)
{
    if (!s.compiled) return "did not compile";
    if (!shot.taken) return "shot " + shot.planned.name + " was not taken";
    if (!shot.equal) return "shot " + shot.planned.name + " differs: " + difference_text(shot);
    return {};
}

// Uses actual to tell a program still running by that line (-1) from one that ended with another
// status than planned.
std::string end_failure(const submission& s, const end_outcome& e)
{
    if (!s.compiled) return "did not compile";
    if (e.ok) return {};
    const std::string where = " by line " + std::to_string(e.planned.line);
    if (e.actual < 0) return "had not ended" + where;
    return "ended with status " + std::to_string(e.actual) + where + ", not "
           + std::to_string(e.planned.status);
}

// An empty result means "no such file", for a missing or empty value alike; read_outcome relies on
// that to see whether a shot has a reference. Absolute paths are kept as they are.
std::filesystem::path path_in(const json& v, const std::filesystem::path& folder)
{
    if (v.type() != json::string || v.as_string().empty()) return {};
    const std::filesystem::path p = std::filesystem::u8path(v.as_string());
    return p.is_absolute() ? p : folder / p;
}

}  // namespace

plan read_plan(const json& steps)
{
    if (steps.type() != json::array) throw std::runtime_error("genv-run's list of steps is not a list");
    plan p;
    // Steps other than shot and end only drive the program, so they leave nothing in the plan.
    for (const json& s : steps.items()) {
        const std::string& what = s["step"].as_string();
        const auto& args = s["args"].items();
        const int line = static_cast<int>(s["line"].as_long());
        if (what == "shot") {
            if (args.empty())
                throw std::runtime_error("a shot without a name at line " + std::to_string(line));
            planned_shot shot;
            shot.name = args[0].as_string();
            shot.line = line;
            if (args.size() > 1) {
                const std::string& text = args[1].as_string();
                char* end = nullptr;
                shot.points = std::strtod(text.c_str(), &end);
                // strtod turns "" into 0 with end at the terminator, so empty text needs its own
                // test. "2x" stops at the x, and "inf" and "nan" parse in full but are not finite.
                if (text.empty() || *end != '\0' || !std::isfinite(shot.points) || shot.points < 0
                    || shot.points > 1e6)
                    throw std::runtime_error("line " + std::to_string(line) + ": shot " + shot.name
                                             + " has points \"" + text
                                             + "\", not a number from 0 to 1000000");
            }
            p.shots.push_back(shot);
        } else if (what == "end") {
            planned_end e;
            e.line = line;
            if (!args.empty()) e.status = std::strtol(args[0].as_string().c_str(), nullptr, 10);
            p.ends.push_back(e);
        }
    }
    return p;
}

// Rebuilds only shots and ends; compile_log, refused, message and the rest stay. Clearing first
// lets it be called again on a submission that was already partly filled, as after an exception
// during grading.
void no_outcome(submission& s, const plan& p)
{
    s.shots.clear();
    s.ends.clear();
    for (const planned_shot& shot : p.shots) {
        s.shots.emplace_back();
        s.shots.back().planned = shot;
    }
    for (const planned_end& e : p.ends) {
        s.ends.emplace_back();
        s.ends.back().planned = e;
    }
}

void read_outcome(submission& s, const plan& p, const json& verdict, const std::filesystem::path& folder)
{
    // Checked before s is touched, so a verdict of the wrong type leaves the submission as it was.
    if (verdict.type() != json::object) throw std::runtime_error("genv-run's verdict is not a JSON object");
    // Starts from the plan, not from the verdict: a planned shot or end that the verdict leaves
    // out stays failed and still counts in max_score.
    no_outcome(s, p);
    s.ran = true;
    s.run_status = verdict["status"].as_long(-1);
    s.verdict = verdict["verdict"].as_string();
    s.message = verdict["message"].as_string();
    const json& program = verdict["program"];
    s.program_started = program["started"].as_bool();
    s.program_ended = program["ended"].as_bool();
    s.killed = program["killed"].as_bool();
    s.exit_status = program["exit_status"].as_long(-1);
    s.signal = program["signal"].as_string();
    s.crash = program["crash"].as_string();
    const json& output = verdict["output"];
    s.output_file = path_in(output["file"], folder);
    s.output_bytes = output["bytes"].as_long();
    s.output_truncated = output["truncated"].as_bool();

    for (const json& v : verdict["shots"].items()) {
        const std::string& name = v["name"].as_string();
        shot_outcome* shot = nullptr;
        for (shot_outcome& o : s.shots)
            if (o.planned.name == name) shot = &o;
        if (shot == nullptr && path_in(v["reference"], folder).empty()) continue;  // nothing to check
        if (shot == nullptr) {  // one genv-run took itself (`last`)
            planned_shot extra;
            extra.name = name;
            const double points = v["points"].as_number(1);
            // Points outside the range read_plan accepts become 1, so that the sums stay finite
            // and never go down.
            extra.points = std::isfinite(points) && points >= 0 && points <= 1e6 ? points : 1;
            s.shots.emplace_back();
            // Taken after the vector has grown, as growing can move its elements. The pointer is
            // good for this round of the loop only.
            shot = &s.shots.back();
            shot->planned = extra;
        }
        shot->taken = v["taken"].as_bool();
        // A shot that was not taken can't pass, whatever the verdict says of it.
        shot->equal = shot->taken && v["equal"].as_bool();
        shot->file = path_in(v["file"], folder);
        shot->reference = path_in(v["reference"], folder);
        shot->diff = path_in(v["diff"], folder);
        shot->differing = v["differing"].as_long();
        const double share = v["share"].as_number();
        shot->share = std::isfinite(share) && share >= 0 && share <= 1 ? share : 0;
        shot->max_channel = v["max_channel"].as_long();
        const auto& first = v["first"].items();
        // Without exactly two numbers first_x stays -1, and difference_text leaves the position
        // out.
        if (first.size() == 2) {
            shot->first_x = first[0].as_long(-1);
            shot->first_y = first[1].as_long(-1);
        }
    }
    // Ends have no name, so the script line pairs them with the plan; a line that the plan lacks
    // is ignored.
    for (const json& v : verdict["ends"].items()) {
        const long line = v["line"].as_long();
        for (end_outcome& e : s.ends)
            if (e.planned.line == line) {
                e.ok = v["ok"].as_bool();
                e.actual = v["actual"].as_long(-1);
            }
    }
}

// Built anew from the fields on each call. The pass, the summary and both totals all come from
// this list, so they can't disagree, and its order decides which reason the summary shows.
std::vector<check> submission::checks() const
{
    std::vector<check> out;
    const std::string not_compiled = refused.empty() ? "did not compile" : refused;
    if (what != executable) out.push_back({"compiles", 0, 0, compiled, compiled ? "" : not_compiled});
    const std::string run = run_failure(*this);
    // Worth 0 of 0 like "compiles": a crash fails the submission but takes no points from shots
    // that matched.
    out.push_back({"runs", 0, 0, run.empty(), run});
    for (const shot_outcome& shot : shots) {
        const std::string why = shot_failure(*this, shot);
        // All or nothing: a shot worth 2.5 scores 2.5 or 0, however few pixels differ.
        out.push_back({"shot " + shot.planned.name, why.empty() ? shot.planned.points : 0,
                       shot.planned.points, why.empty(), why});
    }
    for (const end_outcome& e : ends) {
        const std::string why = end_failure(*this, e);
        out.push_back({"end (line " + std::to_string(e.planned.line) + ")", why.empty() ? 1.0 : 0.0, 1,
                       why.empty(), why});
    }
    return out;
}

// Not the same as a full score: checks worth nothing count too, so a program can have every point
// and still not pass.
bool submission::passed() const
{
    for (const check& c : checks())
        if (!c.passed) return false;
    return true;
}

std::string submission::summary() const
{
    // "runs" comes before the shots, so a crash is named rather than the shots it left untaken.
    for (const check& c : checks())
        if (!c.passed) return c.message;
    return "pass";
}

double submission::score() const
{
    // With shots worth 2 and 0.5 matched and one end missed, this is 2.5 where max_score gives
    // 3.5.
    double sum = 0;
    for (const check& c : checks()) sum += c.score;
    return sum;
}

double submission::max_score() const
{
    double sum = 0;
    for (const check& c : checks()) sum += c.max_score;
    return sum;
}

std::string points_text(double points)
{
    char text[32];
    // %g drops trailing zeros and keeps at most six significant digits, so 2.50 prints as "2.5".
    std::snprintf(text, sizeof text, "%g", points);
    return text;
}

}  // namespace genv_grade
