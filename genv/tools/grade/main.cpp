// main.cpp - genv-grade: grades a whole class's genv programs in one command. Each
// submission (a .cpp file, a folder of them, or a program) is built with the installed
// genv's flags, copied into a working folder of its own and run by genv-run from the
// teacher's script against the teacher's reference shots, several at once; then come
// an HTML report, JUnit XML and a results.json.
#include <algorithm>   // std::sort
#include <atomic>      // std::atomic
#include <cmath>       // std::isfinite
#include <cstdio>      // std::printf, std::fprintf
#include <cstdlib>     // std::strtol, std::strtod, std::exit
#include <filesystem>  // std::filesystem
#include <fstream>     // std::ifstream
#include <iterator>    // std::istreambuf_iterator
#include <mutex>       // std::mutex, std::lock_guard
#include <set>         // std::set
#include <stdexcept>   // std::runtime_error
#include <string>      // std::string
#include <thread>      // std::thread
#include <vector>      // std::vector

#include "compile.hpp"  // find_genv_pc, read_pc
#include "grade.hpp"    // plan, submission, read_plan, read_outcome
#include "json.hpp"     // json
#include "reports.hpp"  // write_html, write_junit, write_results_json
#include "system.hpp"   // run_command, own_executable, sandbox_program, ...

namespace {

using namespace genv_grade;
namespace fs = std::filesystem;

// genv-grade's own exit statuses (the students' results never change it).
constexpr int status_usage = 2;   // bad options, a bad script, missing references
constexpr int status_failed = 3;  // genv-grade could not finish: genv-run missing, a report unwritable,
                                  // interrupted

// The longest a compile may take.
constexpr long compile_limit_s = 300;

const char* const help_text = R"(NAME
    genv-grade - grade a whole class's genv programs in one command

SYNOPSIS
    genv-grade --script FILE --expect DIR [--size WxH] [--tolerance N]
               [--max-differing N|N%] [--jobs N] [--timeout S] [--compile "COMMAND"]
               [--report DIR] [--junit FILE] [--json FILE] [--no-sandbox]
               SUBMISSION...

DESCRIPTION
    Runs each SUBMISSION through genv-run with the script FILE and checks its
    shots against the references in DIR (DIR/NAME.png for `shot NAME`), as
    `genv-run --script FILE --expect DIR` does for one program. A SUBMISSION is
      - a .cpp file: compiled alone; the student's name is the file's name
        without .cpp;
      - a folder: all its .cpp files compiled together; the student's name is
        the folder's name;
      - a program already built: run as it is.
    Sources are compiled with the flags of the genv this genv-grade belongs to
    (its genv.pc). A compile error is a result ("did not compile", the
    compiler's messages in the report), not an error of genv-grade.

    Each submission gets a working folder of its own with a copy of its files,
    and its program runs there, so what it writes stays there. On Linux with
    bubblewrap (bwrap) installed each program, and its compiler, also runs
    without network, with the system read-only and only its working folder
    writable. WITHOUT BUBBLEWRAP, OR WITH --no-sandbox, A PROGRAM RUNS WITH
    YOUR RIGHTS: it can read and change whatever you can. The report says
    which it was.

    Submissions run in parallel. Each one that finishes prints a line: how
    many are done, its name, and "pass" or the first reason it failed.

OPTIONS
    --script FILE    genv-run's script (genv-run --help). `shot NAME POINTS`
                     gives a shot's points (default 1); each `end` is worth 1
    --expect DIR     the reference shots, from a correct solution:
                     genv-run --script FILE --out DIR -- ./solution
    --size WxH       the virtual screen (genv-run's --size)
    --tolerance N    a pixel is equal when no channel differs by more than N
    --max-differing N|N%
                     a shot passes with at most N (or N% of) differing pixels
    --jobs N         submissions run at once (default: the number of cores)
    --timeout S      the longest one program may run, in seconds (default 30);
                     a compile may take 300
    --compile "COMMAND"
                     compile with COMMAND, run by the shell in the working
                     folder, instead of the default; in it {sources} stands for
                     the .cpp files, {out} for the program to make, {flags} for
                     genv's compile and link flags
    --report DIR     write DIR/index.html and DIR/pictures/: every submission's
                     checks, each shot's reference, result and difference, the
                     compiler's messages, the program's output and status
    --junit FILE     JUnit XML: a testsuite per submission, a testcase per check
                     (compiles, runs, each shot, each end)
    --json FILE      results.json for autograders: "tests" with "name",
                     "score", "max_score" and "output"; with several
                     submissions each name starts with the student's
    --no-sandbox     do not use bubblewrap even when it is there
    --help           this text
    --version        genv-grade's version (genv's)

EXIT STATUS
    0    the class was graded, whatever the students' results
    2    bad options, a bad script, a missing reference or submission
    3    genv-grade could not finish: genv-run is missing, a report could not
         be written, or it was interrupted

EXAMPLE
    genv-run --script hw.txt --out ref -- ./solution
    genv-grade --script hw.txt --expect ref --report report --junit junit.xml class/*
)";

// Says what is wrong; the status for it.
int refuse(const std::string& what)
{
    std::fprintf(stderr, "genv-grade: %s\nTry 'genv-grade --help'.\n", what.c_str());
    return status_usage;
}

[[noreturn]] void usage_error(const std::string& what) { std::exit(refuse(what)); }

struct options {
    std::string script, expect, size, tolerance, max_differing, compile, report, junit, json_file;
    long jobs = 0, timeout_s = 30;
    bool sandbox = true;
    std::vector<std::string> submissions;
};

long whole_number(const std::string& option, const std::string& value, long low, long high)
{
    char* end = nullptr;
    const long v = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || v < low || v > high)
        usage_error(option + " takes a whole number from " + std::to_string(low) + " to "
                    + std::to_string(high) + ", not \"" + value + "\"");
    return v;
}

options parse_options(const std::vector<std::string>& args)
{
    options o;
    std::size_t i = 1;
    for (; i < args.size(); ++i) {
        std::string arg = args[i], value;
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(help_text, stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::puts("genv-grade " GENV_TOOLS_VERSION);
            std::exit(0);
        }
        if (arg == "--no-sandbox") {
            o.sandbox = false;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') {
            o.submissions.push_back(arg);
            continue;
        }
        const auto eq = arg.find('=');
        const bool inline_value = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inline_value) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
        }
        std::string* text = arg == "--script"          ? &o.script
                            : arg == "--expect"        ? &o.expect
                            : arg == "--size"          ? &o.size
                            : arg == "--tolerance"     ? &o.tolerance
                            : arg == "--max-differing" ? &o.max_differing
                            : arg == "--compile"       ? &o.compile
                            : arg == "--report"        ? &o.report
                            : arg == "--junit"         ? &o.junit
                            : arg == "--json"          ? &o.json_file
                                                       : nullptr;
        if (text == nullptr && arg != "--jobs" && arg != "--timeout") usage_error("unknown option " + arg);
        if (!inline_value) {
            if (i + 1 >= args.size()) usage_error(arg + " needs a value");
            value = args[++i];
        }
        if (value.empty()) usage_error(arg + " needs a value");
        if (arg == "--jobs") {
            o.jobs = whole_number(arg, value, 1, 1024);
        } else if (arg == "--timeout") {
            o.timeout_s = whole_number(arg, value, 1, 86400);
        } else {
            *text = value;
        }
    }
    for (; i < args.size(); ++i) o.submissions.push_back(args[i]);
    if (o.script.empty()) usage_error("--script FILE is required");
    if (o.expect.empty()) usage_error("--expect DIR is required");
    if (o.submissions.empty()) usage_error("no SUBMISSION to grade");
    if (!o.tolerance.empty()) whole_number("--tolerance", o.tolerance, 0, 255);
    if (!o.max_differing.empty()) {
        const bool share = o.max_differing.back() == '%';
        const std::string n = share ? o.max_differing.substr(0, o.max_differing.size() - 1) : o.max_differing;
        char* end = nullptr;
        const double v = std::strtod(n.c_str(), &end);
        if (n.empty() || *end != '\0' || !std::isfinite(v) || v < 0 || (share && v > 100)
            || (!share && v != static_cast<double>(static_cast<long>(v < 1e12 ? v : 0))))
            usage_error("--max-differing takes a number of pixels or a share (N%), not \"" + o.max_differing
                        + "\"");
    }
    if (o.jobs == 0) o.jobs = std::max(1u, std::thread::hardware_concurrency());
    return o;
}

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The part of a name that may stand in a folder's name.
std::string folder_word(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                       || c == '_'
                   ? c
                   : '_';
    return out.substr(0, 40);
}

// Everything a job needs, shared by all and read only while they run.
struct grader {
    options o;
    fs::path genv_run, script, expect, work;
    build_flags flags;
    bool have_flags = false;
    std::string sandbox;  // bwrap's path when programs run in it
    plan p;

    // The submission in `s`, graded in the folder `dir`.
    void grade(submission& s, const fs::path& dir) const
    {
        const fs::path files = dir / "files", out = dir / "out", bin = dir / "bin", temporary = dir / "tmp";
        for (const fs::path& d : {files, out, bin, temporary}) fs::create_directories(d);
        fs::path program;
        if (s.what == submission::executable) {
            program = bin / s.path.filename();
            fs::copy_file(s.path, program);
            s.compiled = true;
        } else {
            if (s.what == submission::folder)
                fs::copy(s.path, files, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
            else
                fs::copy_file(s.path, files / s.path.filename());
            program = bin / executable_name("program");
            s.compiled = compile(s, files, program, temporary, dir / "compile.txt");
        }
        if (!s.compiled || interrupted()) {
            no_outcome(s, p);
            return;
        }
        run(s, files, out, temporary, program, dir / "run.txt");
    }

    // Compiles the sources in `files` into `program` (in the sandbox too: a source can
    // name any file in an #include).
    bool compile(submission& s, const fs::path& files, const fs::path& program, const fs::path& temporary,
                 const fs::path& log) const
    {
        std::vector<std::string> sources;
        for (const auto& entry : fs::directory_iterator(files))
            if (entry.is_regular_file() && entry.path().extension() == ".cpp")
                sources.push_back(entry.path().filename().u8string());
        std::sort(sources.begin(), sources.end());
        if (sources.empty()) {
            s.compile_log = "no .cpp file in " + display(s.path);
            return false;
        }
        std::vector<std::string> argv;
        if (!o.compile.empty()) {
            std::string all_sources, all_flags;
            for (const std::string& f : sources)
                all_sources += (all_sources.empty() ? "" : " ") + shell_quote(f);
            for (const auto* list : {&flags.cflags, &flags.libs})
                for (const std::string& f : *list)
                    all_flags += (all_flags.empty() ? "" : " ") + shell_quote(f);
            std::string command = o.compile;
            for (const auto& [word, value] : {std::pair<std::string, std::string>{"{sources}", all_sources},
                                              {"{out}", shell_quote(display(program))},
                                              {"{flags}", all_flags}})
                for (auto at = command.find(word); at != std::string::npos;
                     at = command.find(word, at + value.size()))
                    command.replace(at, word.size(), value);
            argv = shell_command(command);
        } else {
            argv = default_compiler();
            argv.insert(argv.end(), sources.begin(), sources.end());
            argv.insert(argv.end(), flags.cflags.begin(), flags.cflags.end());
            argv.push_back("-o");
            argv.push_back(display(program));
            argv.insert(argv.end(), flags.libs.begin(), flags.libs.end());
        }
        std::vector<std::string> boxed_argv =
            boxed({files, program.parent_path(), temporary}, files, temporary);
        boxed_argv.insert(boxed_argv.end(), argv.begin(), argv.end());
        const command_result r = run_command(boxed_argv, files, log, compile_limit_s);
        s.compile_log = read_capped(log, report_text_limit);
        if (!r.started) s.compile_log += r.error + "\n";
        if (r.timed_out)
            s.compile_log += "the compiler took longer than " + std::to_string(compile_limit_s) + " s\n";
        return r.started && !r.timed_out && r.status == 0 && is_executable(program);
    }

    // The start of a command line that runs the rest in the sandbox, when there is one:
    // the system read-only, no network, a process namespace that dies with it; only the
    // folders `writable` writable, `temporary` its TMPDIR; in `folder`.
    std::vector<std::string> boxed(const std::vector<fs::path>& writable, const fs::path& folder,
                                   const fs::path& temporary) const
    {
        if (sandbox.empty()) return {};
        std::vector<std::string> argv = {sandbox, "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc"};
        for (const fs::path& d : writable) argv.insert(argv.end(), {"--bind", display(d), display(d)});
        argv.insert(argv.end(), {"--setenv", "TMPDIR", display(temporary), "--unshare-net", "--unshare-pid",
                                 "--unshare-ipc", "--unshare-uts", "--new-session", "--die-with-parent",
                                 "--chdir", display(folder), "--"});
        return argv;
    }

    void run(submission& s, const fs::path& files, const fs::path& out, const fs::path& temporary,
             const fs::path& program, const fs::path& log) const
    {
        const fs::path result = out / "result.json";
        std::vector<std::string> argv = boxed({files, out, temporary}, files, temporary);
        for (const std::string& a :
             {display(genv_run), std::string("--script"), display(script), std::string("--expect"),
              display(expect), std::string("--out"), display(out), std::string("--result"), display(result),
              std::string("--timeout"), std::to_string(o.timeout_s)})
            argv.push_back(a);
        for (const auto& [option, value] : {std::pair<const char*, const std::string*>{"--size", &o.size},
                                            {"--tolerance", &o.tolerance},
                                            {"--max-differing", &o.max_differing}})
            if (!value->empty()) {
                argv.push_back(option);
                argv.push_back(*value);
            }
        argv.push_back("--");
        argv.push_back(display(program));
        // genv-run bounds the program itself; this bound is for genv-run.
        const command_result r = run_command(argv, files, log, o.timeout_s + 30);
        std::string why;
        try {
            std::error_code ec;
            if (fs::is_regular_file(result, ec)) {
                read_outcome(s, p, json::parse(read_file(result)), files);
                // genv-run names the program by its path, which is gone after grading.
                const std::string path = display(program);
                for (auto at = s.message.find(path); at != std::string::npos; at = s.message.find(path, at))
                    s.message.replace(at, path.size(), "the program");
                return;
            }
            why = !r.started    ? r.error
                  : r.timed_out ? "genv-run did not end in time"
                                : "genv-run left no verdict";
        } catch (const std::exception& e) {
            why = std::string("genv-run's verdict cannot be read: ") + e.what();
        }
        const std::string said = read_capped(log, 4096);
        no_outcome(s, p);
        s.message = why + (said.empty() ? "" : ": " + said.substr(0, said.find('\n')));
    }
};

// The submissions named on the command line, each with a name of its own.
std::vector<submission> find_submissions(const std::vector<std::string>& args)
{
    std::vector<submission> subs;
    std::set<std::string> names;
    for (const std::string& arg : args) {
        submission s;
        s.path = from_utf8(arg);
        std::error_code ec;
        fs::path whole = fs::absolute(s.path, ec).lexically_normal();
        if (whole.has_parent_path() && whole.filename().empty()) whole = whole.parent_path();
        if (fs::is_directory(s.path, ec)) {
            s.what = submission::folder;
            s.name = whole.filename().u8string();
        } else if (fs::is_regular_file(s.path, ec) && s.path.extension() == ".cpp") {
            s.what = submission::source_file;
            s.name = s.path.stem().u8string();
        } else if (is_executable(s.path)) {
            s.what = submission::executable;
            s.name = s.path.stem().u8string();
        } else {
            usage_error("submission " + arg + " is not a .cpp file, a folder or a program");
        }
        s.path = whole;
        const std::string base = s.name;
        for (int n = 2; !names.insert(s.name).second; ++n) s.name = base + " (" + std::to_string(n) + ")";
        subs.push_back(s);
    }
    return subs;
}

// Whether bubblewrap can make a sandbox here; `why` says why not.
bool sandbox_works(const std::string& bwrap, const fs::path& work, std::string& why)
{
    const fs::path log = work / "sandbox.txt";
    const command_result r = run_command({bwrap, "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
                                          "--unshare-net", "--unshare-pid", "--die-with-parent", "true"},
                                         work, log, 30);
    if (r.started && r.status == 0) return true;
    const std::string said = read_capped(log, 512);
    why = said.empty() ? r.error : said.substr(0, said.find('\n'));
    return false;
}

int grade_class(const options& o)
{
    grader g;
    g.o = o;
    const fs::path self = own_executable();
    g.genv_run = self.parent_path() / executable_name("genv-run");
    if (self.empty() || !is_executable(g.genv_run)) {
        std::fprintf(stderr, "genv-grade: genv-run is not beside genv-grade (%s)\n",
                     display(g.genv_run).c_str());
        return status_failed;
    }
    std::error_code ec;
    g.script = fs::absolute(from_utf8(o.script), ec);
    g.expect = fs::absolute(from_utf8(o.expect), ec);
    if (!fs::is_directory(g.expect, ec)) usage_error("--expect " + o.expect + " is not a folder");
    std::vector<submission> subs = find_submissions(o.submissions);

    catch_interrupts();  // from here on an interrupt ends the commands, and the folder goes
    g.work = make_temporary_folder("genv-grade");
    struct remover {
        fs::path dir;
        ~remover()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } remove_work{g.work};

    // The script, read by genv-run's own parser: its shots and ends.
    const fs::path steps_file = g.work / "steps.json";
    const command_result steps = run_command(
        {display(g.genv_run), "--print-steps", "--script", display(g.script)}, g.work, steps_file, 60);
    const std::string steps_text = read_file(steps_file);
    if (interrupted()) return status_failed;
    if (!steps.started || steps.status != 0) {
        std::fprintf(stderr, "%s", steps_text.c_str());
        std::fprintf(stderr, "genv-grade: the script %s cannot be used\n", o.script.c_str());
        return status_usage;
    }
    try {
        g.p = read_plan(json::parse(steps_text));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genv-grade: %s: %s\n", o.script.c_str(), e.what());
        return status_usage;
    }
    if (g.p.shots.empty() && g.p.ends.empty())
        return refuse("the script " + o.script + " has no shot and no end to check");
    // The screen at the script's end, which genv-run saves as `last` when the program
    // still runs then, is checked too when there is a reference for it (worth nothing).
    bool has_last = false;
    for (const planned_shot& shot : g.p.shots) has_last = has_last || shot.name == "last";
    if (g.p.ends.empty() && !has_last && fs::is_regular_file(g.expect / "last.png", ec))
        g.p.shots.push_back({"last", 0, 0});
    for (const planned_shot& shot : g.p.shots)
        if (!fs::is_regular_file(g.expect / (shot.name + ".png"), ec))
            return refuse("no reference " + display(g.expect / (shot.name + ".png"))
                          + " for the shot at line " + std::to_string(shot.line) + " of " + o.script);

    // The flags of this genv, when some submission needs compiling.
    const fs::path pc = find_genv_pc(self, GENV_GRADE_BIN_TO_PC);
    if (!pc.empty()) {
        g.flags = read_pc(pc);
        g.have_flags = true;
    }
    for (const submission& s : subs)
        if (s.what != submission::executable && !g.have_flags && o.compile.empty()) {
            std::fprintf(stderr,
                         "genv-grade: no genv.pc beside genv-grade to compile %s with; give --compile\n",
                         display(s.path).c_str());
            return status_failed;
        }

    grading info;
    info.script = o.script;
    info.expect = o.expect;
    const std::string bwrap = o.sandbox ? sandbox_program() : std::string();
    std::string why;
    if (!bwrap.empty() && sandbox_works(bwrap, g.work, why)) {
        g.sandbox = bwrap;
        info.sandboxed = true;
        info.sandbox_note
            = "Each program ran in a bubblewrap sandbox: no network, the system read-only, only its "
              "own working folder writable.";
    } else {
        info.sandbox_note = std::string("No sandbox: each program ran with the grader's rights (")
                            + (!o.sandbox      ? "--no-sandbox"
                               : bwrap.empty() ? "bubblewrap is not installed"
                                               : "bubblewrap cannot make a sandbox here: " + why)
                            + "), in a working folder of its own holding a copy of its files.";
    }
    std::printf("genv-grade: %zu submission%s, %ld at a time. %s\n", subs.size(), subs.size() == 1 ? "" : "s",
                o.jobs, info.sandbox_note.c_str());
    std::fflush(stdout);

    std::atomic<std::size_t> next{0}, done{0};
    std::mutex print;
    const auto worker = [&] {
        for (std::size_t i = next++; i < subs.size() && !interrupted(); i = next++) {
            submission& s = subs[i];
            const fs::path dir = g.work / (std::to_string(i + 1) + "-" + folder_word(s.name));
            try {
                g.grade(s, dir);
            } catch (const std::exception& e) {
                no_outcome(s, g.p);
                s.message = std::string("genv-grade could not prepare it: ") + e.what();
            }
            std::lock_guard<std::mutex> lock(print);
            std::printf("%zu/%zu %s: %s\n", ++done, subs.size(), s.name.c_str(), s.summary().c_str());
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> pool;
    for (long k = 0; k < std::min<long>(o.jobs, static_cast<long>(subs.size())); ++k)
        pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    if (interrupted()) {
        std::fprintf(stderr, "genv-grade: interrupted; nothing was written\n");
        return status_failed;
    }

    for (const submission& s : subs)
        if (s.run_status == 2) {
            std::fprintf(stderr, "genv-grade: genv-run refused to run %s: %s\n", s.name.c_str(),
                         s.message.c_str());
            return status_usage;
        }
    std::size_t passed = 0;
    for (const submission& s : subs) passed += s.passed() ? 1 : 0;
    std::printf("genv-grade: %zu of %zu passed\n", passed, subs.size());
    bool written = true;
    if (!o.junit.empty()) written = write_junit(from_utf8(o.junit), info, subs) && written;
    if (!o.json_file.empty()) written = write_results_json(from_utf8(o.json_file), subs) && written;
    if (!o.report.empty()) {
        written = write_html(from_utf8(o.report), info, subs) && written;
        if (written)
            std::printf("genv-grade: report in %s\n", display(from_utf8(o.report) / "index.html").c_str());
    }
    return written ? 0 : status_failed;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return grade_class(parse_options(arguments(argc, argv)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genv-grade: %s\n", e.what());
        return status_failed;
    }
}
