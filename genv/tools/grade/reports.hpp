// reports.hpp - what genv-grade writes once a class is graded: an HTML report for the
// teacher (readable offline), JUnit XML for CI test reporters, and a results.json in
// the autograder form course systems read.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_GRADE_REPORTS_HPP
#define GENV_GRADE_REPORTS_HPP

#include <filesystem>  // std::filesystem::path
#include <string>      // std::string
#include <vector>      // std::vector

#include "grade.hpp"  // submission

namespace genv_grade {

// What every report says about the grading itself.
struct grading {
    std::string script, expect;          // as given
    bool sandboxed = false;              // each program ran in the bubblewrap sandbox
    std::string sandbox_note;            // one sentence on what the programs could reach
    std::string visibility = "visible";  // results.json's: visible, hidden, after_due_date, after_published
};

// The values results.json's "visibility" takes, for --visibility.
bool known_visibility(const std::string& v);

// At most this much of a program's output or a compiler's messages goes into a report.
constexpr std::size_t report_text_limit = 64 * 1024;

// Reads at most `limit` bytes of a file (a note appended when there was more); empty
// when it cannot be read.
std::string read_capped(const std::filesystem::path& file, std::size_t limit);

// Each writes its file whole under a temporary name and renames it; false with a
// message on standard error when it cannot.

// JUnit XML: one testsuite per submission, one testcase per check.
bool write_junit(const std::filesystem::path& file, const grading& g, const std::vector<submission>& subs);
// An autograder's results.json: {"score": total, "visibility", "output_format": "text",
// "output": the sandbox note, "tests": [{"name", "score", "max_score", "status": "passed"
// or "failed", "visibility", "output_format", "output"}...]}; with more than one
// submission each test's name starts with the submission's name.
bool write_results_json(const std::filesystem::path& file, const grading& g,
                        const std::vector<submission>& subs);
// The file that marks a report's folder as genv-grade's: one that has it is emptied
// before a report is written into it again.
constexpr const char* report_marker = ".genv-grade-report";

// DIR/index.html and DIR/pictures/: the pictures are copied, so the folder stands alone.
// DIR is made when missing, and emptied first when it has report_marker (which is then
// written into it).
bool write_html(const std::filesystem::path& dir, const grading& g, const std::vector<submission>& subs);

}  // namespace genv_grade

#endif
