// reports.cpp - the HTML report, JUnit XML and results.json, each written whole under a
// temporary name and then renamed.
//
// SPDX-License-Identifier: Zlib
#include "reports.hpp"

#include <cstdio>        // std::fprintf
#include <fstream>       // std::ifstream, std::ofstream
#include <iterator>      // std::istreambuf_iterator
#include <map>           // std::map
#include <sstream>       // std::ostringstream
#include <system_error>  // std::error_code

#include "common/text.hpp"  // clean_text
#include "common/json.hpp"  // quote
#include "system.hpp"       // display

namespace genv_grade {

namespace fs = std::filesystem;

namespace {

// Text for XML and HTML, attributes included.
std::string escape(const std::string& text)
{
    std::string out;
    // Cleaning comes first, so clean_text sees the raw text and never the entities added below.
    // Each character is then replaced once, so the ampersand that starts an entity is not itself
    // escaped again.
    for (char c : genv::tools::clean_text(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes `text` to `file` through a temporary file beside it.
bool write_whole(const fs::path& file, const std::string& text)
{
    // An error here is left unreported: when the folder could not be made, opening the temporary
    // file below fails and gives the message. A bare file name has no parent path, and the step is
    // skipped.
    std::error_code made;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), made);
    // The temporary file sits in the target's own folder, so the rename does not have to cross
    // file systems. For results.json it is .results.json.partial.
    const fs::path temporary = file.parent_path() / from_utf8("." + display(file.filename()) + ".partial");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes what is still buffered, so the test below also catches a disk that fills
        // at the last moment. A failed open shows up here too, since writes to a failed stream do
        // nothing. The file is closed before the rename, which Windows needs.
        out.close();
        if (!out) {
            std::fprintf(stderr, "genv-grade: cannot write %s\n", display(temporary).c_str());
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    // The rename replaces an existing report, so a run that fails before this point leaves the old
    // one as it was.
    fs::rename(temporary, file, ec);
    if (ec) {
        std::fprintf(stderr, "genv-grade: cannot write %s: %s\n", display(file).c_str(),
                     ec.message().c_str());
        // This call overwrites ec, so the message has to be printed before it.
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

// The program's output for a report: capped, with a note on what genv-run dropped.
std::string program_output(const submission& s)
{
    if (s.output_file.empty()) return {};
    // The file is read again on each call; nothing is cached. Two notes can end up in the text:
    // the one from read_capped when the file is longer than the limit, and the one below when the
    // capture itself was cut.
    std::string text = read_capped(s.output_file, report_text_limit);
    if (s.output_truncated)
        text += "\n[genv-run kept only the start of the output: the program wrote more]\n";
    return text;
}

// A failed check's details: the compiler's messages for "compiles".
std::string check_details(const submission& s, const check& c)
{
    // The full log stands in for the short message only for this one check, which is matched by
    // name; renaming the check elsewhere would lose the compiler's messages in the XML and JSON
    // reports.
    return c.name == "compiles" ? s.compile_log : c.message;
}

std::string number(double v) { return points_text(v); }

}  // namespace

std::string read_capped(const fs::path& file, std::size_t limit)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    // The whole limit is allocated first, then cut down to what was read. A short file sets the
    // stream's fail bits, which is expected here, and gcount still gives the true length.
    std::string text(limit, '\0');
    in.read(&text[0], static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Only a full buffer can mean there is more, and the peek settles it. With a limit of 65536, a
    // file of exactly 65536 bytes gets no note, while one of 65537 keeps the first 65536 and ends
    // with the note saying 64 KiB. The note comes on top of the limit, so the result can be
    // slightly longer than it.
    if (text.size() == limit && in.peek() != std::ifstream::traits_type::eof())
        text += "\n[... cut here: the rest is longer than " + std::to_string(limit / 1024) + " KiB]\n";
    return text;
}

bool write_junit(const fs::path& file, const grading& g, const std::vector<submission>& subs)
{
    // The totals are attributes of the root element, which is written before any suite, so the
    // checks are counted in a pass of their own.
    std::size_t tests = 0, failures = 0;
    for (const submission& s : subs)
        for (const check& c : s.checks()) {
            ++tests;
            failures += c.passed ? 0 : 1;
        }
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<testsuites name=\"genv-grade\" tests=\"" << tests << "\" failures=\"" << failures << "\">\n";
    for (const submission& s : subs) {
        const auto checks = s.checks();
        std::size_t failed = 0;
        // A check either passes or counts as a failure, which is why errors and skipped are
        // written as constant zeros below.
        for (const check& c : checks) failed += c.passed ? 0 : 1;
        x << "  <testsuite name=\"" << escape(s.name) << "\" tests=\"" << checks.size() << "\" failures=\""
          << failed << "\" errors=\"0\" skipped=\"0\">\n"
          << "    <properties>\n"
          << "      <property name=\"score\" value=\"" << number(s.score()) << "\"/>\n"
          << "      <property name=\"max_score\" value=\"" << number(s.max_score()) << "\"/>\n"
          << "      <property name=\"script\" value=\"" << escape(g.script) << "\"/>\n"
          << "      <property name=\"sandbox\" value=\"" << (g.sandboxed ? "on" : "off") << "\"/>\n"
          << "    </properties>\n";
        for (const check& c : checks) {
            x << "    <testcase name=\"" << escape(c.name) << "\" classname=\"" << escape(s.name) << "\"";
            // A passed check is an empty element that closes itself; only a failed one gets a
            // body, with the short message as an attribute and the longer details as text.
            if (c.passed) {
                x << "/>\n";
                continue;
            }
            x << ">\n      <failure message=\"" << escape(c.message) << "\">" << escape(check_details(s, c))
              << "</failure>\n    </testcase>\n";
        }
        x << "    <system-out>" << escape(program_output(s)) << "</system-out>\n  </testsuite>\n";
    }
    x << "</testsuites>\n";
    return write_whole(file, x.str());
}

bool known_visibility(const std::string& v)
{
    // The comparison is exact, case included: "Hidden" is refused.
    return v == "visible" || v == "hidden" || v == "after_due_date" || v == "after_published";
}

bool write_results_json(const fs::path& file, const grading& g, const std::vector<submission>& subs)
{
    std::ostringstream j;
    double total = 0;
    // The result of quote is streamed without added quotation marks, here and for the other
    // strings, so it has to bring its own.
    const std::string visibility = quote(g.visibility);
    j << "{\n  \"tests\": [";
    // The separator is written before each test rather than after it: a bare newline for the
    // first, a comma and newline from then on. That leaves no trailing comma, and the array stays
    // valid JSON when there are no checks at all.
    const char* separator = "\n";
    for (const submission& s : subs) {
        // The total adds up each submission's own score, not the check scores written below, so
        // the two agree only as far as score() matches its checks.
        total += s.score();
        for (const check& c : s.checks()) {
            // The prefix keeps equal check names apart: with two submissions the entry reads
            // "first: runs", with one just "runs".
            const std::string name = subs.size() > 1 ? s.name + ": " + c.name : c.name;
            std::string output = c.passed ? "pass" : check_details(s, c);
            // The "runs" check carries the program's output whether it passed or failed, so a pass
            // reads "pass", a blank line, then the output.
            if (c.name == "runs")
                output += program_output(s).empty() ? "" : "\n\nOutput:\n" + program_output(s);
            j << separator << "    {\"name\": " << quote(name) << ", \"score\": " << number(c.score)
              << ", \"max_score\": " << number(c.max_score) << ", \"status\": \""
              << (c.passed ? "passed" : "failed") << "\", \"visibility\": " << visibility
              << ", \"output_format\": \"text\", \"output\": " << quote(output) << "}";
            separator = ",\n";
        }
    }
    j << "\n  ],\n  \"score\": " << number(total) << ",\n  \"visibility\": " << visibility
      << ",\n  \"output_format\": \"text\",\n  \"output\": " << quote(g.sandbox_note) << "\n}\n";
    return write_whole(file, j.str());
}

bool write_html(const fs::path& dir, const grading& g, const std::vector<submission>& subs)
{
    std::error_code ec;
    // The marker is what permits deletion: a folder without it keeps its contents, apart from
    // files this report overwrites. The marker itself is spared while emptying, so a run stopped
    // halfway leaves a folder that the next run still recognises.
    if (fs::exists(dir / report_marker, ec))  // the last report: stale pictures go too
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
            if (entry.path().filename() != report_marker) fs::remove_all(entry.path(), ec);
    // This also makes DIR itself. It resets ec on success, so an error while emptying the folder
    // does not stop the report; only a failure to make the folders does.
    fs::create_directories(dir / "pictures", ec);
    // Written before any picture or the page, so an unfinished report can be emptied by the next
    // run.
    if (!ec) std::ofstream(dir / report_marker, std::ios::binary) << "genv-grade's report folder\n";
    if (ec) {
        std::fprintf(stderr, "genv-grade: cannot make %s: %s\n", display(dir / "pictures").c_str(),
                     ec.message().c_str());
        return false;
    }
    // A picture copied into pictures/ under `name`; its src, or empty when there is none.
    std::map<fs::path, std::string> copied;
    const auto picture = [&](const fs::path& from, const std::string& name) -> std::string {
        // An empty path or a missing file gives an empty src, which img turns into a "no
        // reference" style of cell instead of a broken picture.
        if (from.empty() || !fs::is_regular_file(from, ec)) return {};
        const auto it = copied.find(from);
        // A source is copied once and keeps its first name, so submissions compared with the same
        // reference file share one copy.
        if (it != copied.end()) return it->second;
        fs::copy_file(from, dir / "pictures" / name, fs::copy_options::overwrite_existing, ec);
        // A failed copy is not remembered, so the same source is tried again the next time it is
        // asked for. The src is relative, which lets the folder be moved as a whole.
        return ec ? std::string() : copied[from] = "pictures/" + name;
    };
    const auto img = [&](const std::string& src, const std::string& label) {
        // The label is not escaped in the "no ..." text, so it must stay one of the fixed words
        // passed below; src holds a shot's name and is escaped.
        return src.empty() ? "<div class=\"none\">no " + label + "</div>"
                           : "<a href=\"" + escape(src) + "\"><img src=\"" + escape(src) + "\" alt=\""
                                 + escape(label) + "\"></a>";
    };

    std::ostringstream h;
    h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      << "<title>Grades: " << escape(g.script) << "</title>\n<style>\n"
      << "body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
      << "td,th{border:1px solid #bbb;padding:.25em .6em;text-align:left;vertical-align:top}"
      << ".pass{color:#060}.fail{color:#a00}pre{background:#f4f4f4;padding:.5em;max-height:30em;overflow:"
         "auto;"
      << "white-space:pre-wrap}.shots img{image-rendering:pixelated;width:16em;border:1px solid #888}"
      << ".none{color:#888;font-style:italic}\n</style></head><body>\n"
      << "<h1>Grades</h1>\n<p>Script <code>" << escape(g.script) << "</code>, references <code>"
      << escape(g.expect) << "</code>.</p>\n<p class=\"sandbox\">" << escape(g.sandbox_note) << "</p>\n"
      << "<table class=\"summary\"><tr><th>submission</th><th>result</th><th>score</th></tr>\n";
    // Links use the position, not the name, so equal or odd submission names cannot clash: the
    // third row points to s2, the id its section gets in the second loop. Both loops must go
    // through subs in the same order.
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const submission& s = subs[i];
        const bool ok = s.passed();
        h << "<tr><td><a href=\"#s" << i << "\">" << escape(s.name) << "</a></td><td class=\""
          << (ok ? "pass" : "fail") << "\">" << escape(s.summary()) << "</td><td>" << number(s.score())
          << " / " << number(s.max_score()) << "</td></tr>\n";
    }
    h << "</table>\n";
    for (std::size_t i = 0; i < subs.size(); ++i) {
        const submission& s = subs[i];
        const std::string id = "s" + std::to_string(i);
        h << "<section id=\"" << id << "\"><h2>" << escape(s.name) << "</h2>\n<p>";
        // A negative status means there is none to show; zero is printed.
        if (s.exit_status >= 0) h << "Exit status " << s.exit_status << ". ";
        if (!s.crash.empty()) h << "Crashed: " << escape(s.crash) << ". ";
        if (!s.message.empty()) h << "genv-run: " << escape(s.message);
        h << "</p>\n<table class=\"checks\"><tr><th>check</th><th>result</th><th>points</th></tr>\n";
        // The class and the start of the cell are written together: a pass shows the word "pass"
        // followed by its message, a failure the message alone.
        for (const check& c : s.checks())
            h << "<tr><td>" << escape(c.name) << "</td><td class=\"" << (c.passed ? "pass\">pass" : "fail\">")
              << escape(c.message) << "</td><td>" << number(c.score) << " / " << number(c.max_score)
              << "</td></tr>\n";
        h << "</table>\n";
        if (!s.compile_log.empty()) h << "<h3>Compiler</h3>\n<pre>" << escape(s.compile_log) << "</pre>\n";
        if (!s.shots.empty()) {
            h << "<table "
                 "class=\"shots\"><tr><th>shot</th><th>reference</th><th>result</th><th>difference</th></"
                 "tr>\n";
            // Results and differences carry the section's id, so two submissions' pictures of one
            // shot do not overwrite each other: s0-menu.png and s1-menu.png beside a single
            // reference-menu.png.
            for (const shot_outcome& shot : s.shots) {
                const std::string& n = shot.planned.name;
                h << "<tr><td>" << escape(n) << "</td><td>"
                  << img(picture(shot.reference, "reference-" + n + ".png"), "reference") << "</td><td>"
                  << img(picture(shot.file, id + "-" + n + ".png"), "result") << "</td><td>"
                  << img(picture(shot.diff, id + "-" + n + ".diff.png"), "difference") << "</td></tr>\n";
            }
            h << "</table>\n";
        }
        const std::string output = program_output(s);
        h << "<h3>Output</h3>\n"
          << (output.empty() ? "<p class=\"none\">none</p>\n" : "<pre>" + escape(output) + "</pre>\n")
          << "</section>\n";
    }
    h << "</body></html>\n";
    // The page goes last, once the pictures it points to have been copied.
    return write_whole(dir / "index.html", h.str());
}

}  // namespace genv_grade
