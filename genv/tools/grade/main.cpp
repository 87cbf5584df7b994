// main.cpp - genv-grade: grades a whole class's genv programs in one command. Each
// submission (a .cpp file, a folder of them, or a program) is built with the installed
// genv's flags, copied into a working folder of its own and run by genv-run from the
// teacher's script against the teacher's reference shots, several at once; then come
// an HTML report, JUnit XML and a results.json.
//
// SPDX-License-Identifier: Zlib
#include <algorithm>   // std::sort
#include <atomic>      // std::atomic
#include <cstdio>      // std::printf, std::fprintf
#include <cstdlib>     // std::strtol, std::exit
#include <cstring>     // std::strlen
#include <filesystem>  // std::filesystem
#include <functional>  // std::function
#include <fstream>     // std::ifstream
#include <iterator>    // std::istreambuf_iterator
#include <mutex>       // std::mutex, std::lock_guard
#include <random>      // std::random_device
#include <set>         // std::set
#include <stdexcept>   // std::runtime_error
#include <string>      // std::string
#include <thread>      // std::thread
#include <vector>      // std::vector

#include "common/box_folders.hpp"  // system_folders, within
#include "common/options.hpp"      // read_options, whole_number, option
#include "common/text.hpp"         // terminal_text
#include "common/os.hpp"           // adopt_orphans, end_orphans
#include "compile.hpp"             // find_genv_pc, read_pc
#include "grade.hpp"               // plan, submission, read_plan, read_outcome
#include "common/json.hpp"         // json
#include "reports.hpp"             // write_html, write_junit, write_results_json, report_marker
#include "system.hpp"              // run_command, own_executable, sandbox_program, ...

namespace {

using genv::tools::system_folders;
using genv::tools::within;

using namespace genv_grade;
namespace fs = std::filesystem;

// genv-grade's own exit statuses (the students' results never change it).
constexpr int status_usage = 2;   // bad options, a bad script, missing references
constexpr int status_failed = 3;  // genv-grade could not finish: genv-run missing, a report unwritable,
                                  // interrupted

// The longest a compile may take.
constexpr long compile_limit_s = 300;

// The defaults and limits named here are written out by hand: the 30 and 300 seconds, the
// one-core-each jobs, the exit statuses. Change them together with `options`, compile_limit_s and
// the status constants.
const char* const help_text = R"(NAME
    genv-grade - grade a whole class's genv programs in one command

SYNOPSIS
    genv-grade --script FILE --expect DIR [--size WxH] [--tolerance N]
               [--max-differing N|N%] [--jobs N] [--timeout S] [--compile "COMMAND"]
               [--report DIR] [--junit FILE] [--json FILE] [--visibility V]
               [--no-sandbox]
               SUBMISSION...

DESCRIPTION
    Runs each SUBMISSION through genv-run with the script FILE and checks its
    shots against the references in DIR (DIR/NAME.png for `shot NAME`), as
    `genv-run --script FILE --expect DIR` does for one program. A SUBMISSION is
      - a .cpp file: compiled alone; the student's name is the file's name
        without .cpp;
      - a folder: all its .cpp files, in its subfolders too, compiled
        together; the student's name is the folder's name;
      - a program already built: run as it is.
    Sources are compiled with the flags of the genv this genv-grade belongs to
    (its genv.pc). A compile error is a result ("did not compile", the
    compiler's messages in the report), not an error of genv-grade.

@BOX@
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
                     compiler's messages, the program's output and status. DIR is
                     made when missing; one genv-grade made before is emptied
                     first; any other folder must be empty
    --junit FILE     JUnit XML: a testsuite per submission, a testcase per check
                     (compiles, runs, each shot, each end)
    --json FILE      results.json for autograders: "tests" with "name",
                     "score", "max_score", "status" (passed, failed),
                     "visibility", "output_format" and "output", and the total
                     "score"; with several submissions each name starts with
                     the student's
    --visibility V   results.json's visibility of the results: visible (the
                     default), hidden, after_due_date or after_published
    --memory-limit SIZE, --file-limit SIZE, --folder-limit SIZE,
    --process-limit N, --cpu-limit SECONDS
                     each program's limits, as genv-run's (genv-run --help;
                     defaults 1G, 64M, 256M, 64 and the --timeout)
    --no-sandbox     run the programs outside the sandbox (Linux's bubblewrap)
    --help           this text
    --version        genv-grade's version (genv's)
    Everything is checked before the first submission is compiled: the script,
    every reference (read in full) and genv-run's options by genv-run itself;
    that --report, --junit and --json can be written, are not one another, and
    are neither the script, a submission nor in the --expect folder.

EXIT STATUS
    0    the class was graded, whatever the students' results
    2    bad options, a bad script, a missing or broken reference or a
         missing submission, a report that would overwrite one of these
    3    genv-grade could not finish: genv-run is missing, a report could not
         be written, or it was interrupted

EXAMPLE
    genv-run --script hw.txt --out ref -- ./solution
    genv-grade --script hw.txt --expect ref --report report --junit junit.xml class/*
)";

// Says what is wrong; the status for it.
int refuse(const std::string& what)
{
    std::fprintf(stderr, "genv-grade: %s\nTry 'genv-grade --help'.\n",
                 genv::tools::terminal_text(what).c_str());
    return status_usage;
}

// Leaves through std::exit, which does not destroy the callers' local objects. Use it only before
// the working folder exists; after that, return refuse(...) so that the folder is removed.
[[noreturn]] void usage_error(const std::string& what) { std::exit(refuse(what)); }

struct options {
    std::string script, expect, size, tolerance, max_differing, compile, report, junit, json_file;
    std::string visibility = "visible";
    std::string memory_limit, file_limit, folder_limit, process_limit, cpu_limit;  // genv-run's
    long jobs = 0, timeout_s = 30;
    bool sandbox = true;
    std::vector<std::string> submissions;
};

// A handler that keeps a whole number from `low` to `high` in `target`.
std::function<void(const std::string&)> whole_into(long& target, const char* option, long low, long high)
{
    return [&target, option, low, high](const std::string& value) {
        long long n = 0;
        if (!genv::tools::whole_number(value, low, high, n))
            usage_error(std::string(option) + " takes a whole number from " + std::to_string(low) + " to "
                        + std::to_string(high) + ", not \"" + value + "\"");
        target = static_cast<long>(n);
    };
}

void print_help()
{
    // The box's paragraph is the system's.
    const std::string help = help_text;
    const auto at = help.find("@BOX@\n");
    std::fputs((help.substr(0, at) + box_help() + help.substr(at + 6)).c_str(), stdout);
    std::exit(0);
}

// genv-grade's options, in the manual's order.
std::vector<genv::tools::option> option_table(options& o)
{
    using genv::tools::keep_text;
    using genv::tools::print_and_exit;
    return {
        {"--script", "FILE", keep_text(o.script)},
        {"--expect", "DIR", keep_text(o.expect)},
        {"--size", "WxH", keep_text(o.size)},
        {"--tolerance", "N", keep_text(o.tolerance)},
        {"--max-differing", "N|N%", keep_text(o.max_differing)},
        {"--jobs", "N", whole_into(o.jobs, "--jobs", 1, 1024)},
        {"--timeout", "S", whole_into(o.timeout_s, "--timeout", 1, 86400)},
        {"--compile", "COMMAND", keep_text(o.compile)},
        {"--report", "DIR", keep_text(o.report)},
        {"--junit", "FILE", keep_text(o.junit)},
        {"--json", "FILE", keep_text(o.json_file)},
        {"--visibility", "V", keep_text(o.visibility)},
        {"--memory-limit", "SIZE", keep_text(o.memory_limit)},
        {"--file-limit", "SIZE", keep_text(o.file_limit)},
        {"--folder-limit", "SIZE", keep_text(o.folder_limit)},
        {"--process-limit", "N", keep_text(o.process_limit)},
        {"--cpu-limit", "SECONDS", keep_text(o.cpu_limit)},
        {"--no-sandbox", nullptr, [&o](const std::string&) { o.sandbox = false; }},
        {"--help", nullptr, [](const std::string&) { print_help(); }},
        {"-h", nullptr, [](const std::string&) { print_help(); }},
        {"--version", nullptr, print_and_exit("genv-grade " GENV_TOOLS_VERSION)},
    };
}

options parse_options(const std::vector<std::string>& args)
{
    options o;
    std::vector<std::string> words;
    try {
        words = genv::tools::read_options(args, option_table(o), genv::tools::words::anywhere);
    } catch (const genv::tools::usage_problem& e) {
        usage_error(e.what());
    }
    for (const std::string& word : words)
        for (const std::string& w : expand_wildcards(word)) o.submissions.push_back(w);
    if (o.script.empty()) usage_error("--script FILE is required");
    if (o.expect.empty()) usage_error("--expect DIR is required");
    if (o.submissions.empty()) usage_error("no SUBMISSION to grade");
    // --size, --tolerance and --max-differing are genv-run's: its own parser checks them
    // (genv-run --print-steps) before anything is compiled.
    if (!known_visibility(o.visibility))
        usage_error("--visibility takes visible, hidden, after_due_date or after_published, not \""
                    + genv::tools::terminal_text(o.visibility) + "\"");
    if (o.jobs == 0) o.jobs = std::max(1u, std::thread::hardware_concurrency());
    return o;
}

// A file that cannot be opened reads as empty, which json::parse then refuses with "a value is
// missing".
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
        out +=
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                ? c
                : '_';
    return out.substr(0, 40);
}

// The first entry of a submission's folder that is neither a file, a folder nor a
// symbolic link, named for the report ("has a FIFO, src/pipe, ..."); "" when none.
std::string special_entry(const fs::path& folder)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::file_type t = it->symlink_status(ec).type();
        const char* what = t == fs::file_type::fifo        ? "a FIFO"
                           : t == fs::file_type::socket    ? "a socket"
                           : t == fs::file_type::block     ? "a device"
                           : t == fs::file_type::character ? "a device"
                                                           : nullptr;
        if (what != nullptr)
            return std::string("genv-grade cannot copy it: it holds ") + what + ", "
                   + it->path().lexically_relative(folder).generic_u8string() + ", not a file";
    }
    return {};
}

// A word of a response file as g++ reads it (@FILE): in quotes, a quote or a backslash
// escaped by a backslash.
std::string response_file_word(const std::string& word)
{
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// genv-run's options that genv-grade passes on, as arguments: the same for the check
// of the script, the references and the options before anything is compiled, and for
// each run.
std::vector<std::string> run_options(const options& o)
{
    std::vector<std::string> args = {"--timeout", std::to_string(o.timeout_s)};
    for (const auto& [option, value] : {std::pair<const char*, const std::string*>{"--size", &o.size},
                                        {"--tolerance", &o.tolerance},
                                        {"--max-differing", &o.max_differing},
                                        {"--memory-limit", &o.memory_limit},
                                        {"--file-limit", &o.file_limit},
                                        {"--folder-limit", &o.folder_limit},
                                        {"--process-limit", &o.process_limit},
                                        {"--cpu-limit", &o.cpu_limit}})
        if (!value->empty()) args.insert(args.end(), {option, *value});
    return args;
}

// The files and folders in `from` copied into the existing folder `to`, one by one
// (fs::copy of a folder into an existing one fails where files have no inode numbers,
// as with Windows' C run-time); links are left out.
void copy_folder(const fs::path& from, const fs::path& to)
{
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = to / it->path().lexically_relative(from);
        if (it->is_symlink()) {
            if (it->is_directory()) it.disable_recursion_pending();
        } else if (it->is_directory()) {
            fs::create_directories(target);
        } else {
            fs::copy_file(it->path(), target);
        }
    }
}

// Everything a job needs, shared by all and read only while they run.
struct grader {
    options o;
    fs::path genv_run, script, expect, work;
    build_flags flags;
    bool have_flags = false;
    std::string sandbox;  // bwrap's path when programs run in it
    plan p;
    std::vector<std::string> genv_objects;  // genv's sources compiled by the default compiler

    // genv's own sources, where genv.pc names them, compiled once by the default
    // compiler into `folder`, several at once, for the default compile of every
    // submission; false with the compiler's first words in `why` when one fails.
    bool compile_genv(const fs::path& folder, std::string& why)
    {
        fs::create_directories(folder);
        std::vector<std::string> objects(flags.sources.size());
        std::atomic<std::size_t> next{0};
        std::mutex failing;
        const auto worker = [&] {
            for (std::size_t i = next++; i < flags.sources.size() && !interrupted(); i = next++) {
                const fs::path source = from_utf8(flags.sources[i]);
                const fs::path object = folder / (std::to_string(i) + "-" + source.stem().u8string() + ".o");
                std::vector<std::string> argv = default_compiler();
                argv.insert(argv.end(), flags.source_cflags.begin(), flags.source_cflags.end());
                argv.insert(argv.end(), {"-c", flags.sources[i], "-o", display(object)});
                const fs::path log = folder / (std::to_string(i) + ".txt");
                const command_result r = run_command(argv, folder, log, compile_limit_s);
                if (r.started && !r.timed_out && r.status == 0) {
                    objects[i] = display(object);
                    continue;
                }
                const std::string said = r.started ? read_capped(log, 4096) : r.error;
                std::lock_guard<std::mutex> hold(failing);
                if (why.empty())
                    why = display(source.filename()) + (r.timed_out ? ": the compiler took too long" : "")
                          + (said.empty() ? "" : ": " + said.substr(0, said.find('\n')));
            }
        };
        std::vector<std::thread> pool;
        for (long k = 0; k < std::min<long>(o.jobs, static_cast<long>(flags.sources.size())); ++k)
            pool.emplace_back(worker);
        for (std::thread& t : pool) t.join();
        if (!why.empty() || interrupted()) return false;
        genv_objects = objects;
        return true;
    }

    // The submission in `s`, graded in the folder `dir`.
    void grade(submission& s, const fs::path& dir) const
    {
        const fs::path files = dir / "files", out = dir / "out", bin = dir / "bin", temporary = dir / "tmp";
        for (const fs::path& d : {files, out, bin, temporary}) fs::create_directories(d);
        fs::path program;
        if (s.what == submission::executable) {
            program = bin / s.path.filename();
            std::string error;
            if (!copy_program(s.path, program, error)) throw std::runtime_error(error);
            s.compiled = true;
        } else {
            if (s.what == submission::folder && !(s.refused = special_entry(s.path)).empty()) {
                no_outcome(s, p);
                return;
            }
            if (s.what == submission::folder) copy_folder(s.path, files);
            else fs::copy_file(s.path, files / s.path.filename());
            program = bin / executable_name("program");
            s.compiled = compile(s, files, program, temporary, dir / "compile.txt");
        }
        if (!s.compiled || interrupted()) {
            no_outcome(s, p);
            return;
        }
        run(s, files, out, program, dir / "run.txt");
    }

    // Compiles the sources in `files` into `program` (in the sandbox too: a source can
    // name any file in an #include).
    bool compile(submission& s, const fs::path& files, const fs::path& program, const fs::path& temporary,
                 const fs::path& log) const
    {
        // Every .cpp file, in subfolders too, by its path from the folder; one whose name
        // starts with '-' as ./-name, so that the compiler takes it for a file.
        std::vector<std::string> sources;
        std::size_t length = 0;
        for (const auto& entry :
             fs::recursive_directory_iterator(files, fs::directory_options::skip_permission_denied))
            if (entry.is_regular_file() && entry.path().extension() == ".cpp") {
                const std::string name = entry.path().lexically_relative(files).generic_u8string();
                sources.push_back(name[0] == '-' ? "./" + name : name);
                length += sources.back().size() + 1;
            }
        std::sort(sources.begin(), sources.end());
        if (sources.empty()) {
            s.compile_log = "no .cpp file in " + display(s.path) + " or its subfolders";
            return false;
        }
        // Past this many bytes of names the default compiler reads them from a file (g++'s
        // @FILE), and --compile's {sources}, one line for the shell, is refused plainly.
        constexpr std::size_t longest_line = 64 * 1024;
        std::vector<std::string> argv;
        if (!o.compile.empty()) {
            std::string all_sources, all_flags;
            for (const std::string& f : sources)
                all_sources += (all_sources.empty() ? "" : " ") + shell_quote(f);
            if (length > longest_line && o.compile.find("{sources}") != std::string::npos) {
                s.refused = "genv-grade cannot compile it: its " + std::to_string(sources.size())
                            + " .cpp files are too many for one command line ({sources} of --compile)";
                return false;
            }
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
            // With genv's own objects when it was compiled here (they fit the compiler).
            const bool own = !genv_objects.empty();
            argv = default_compiler();
            if (length > longest_line) {
                const fs::path list = temporary / "sources.txt";
                std::ofstream out(list, std::ios::binary);
                for (const std::string& f : sources) out << response_file_word(f) << '\n';
                out.close();
                if (!out) throw std::runtime_error("cannot write " + display(list));
                argv.push_back("@" + display(list));
            } else {
                argv.insert(argv.end(), sources.begin(), sources.end());
            }
            argv.insert(argv.end(), flags.cflags.begin(), flags.cflags.end());
            argv.insert(argv.end(), genv_objects.begin(), genv_objects.end());
            argv.push_back("-o");
            argv.push_back(display(program));
            const auto& libs = own ? flags.source_libs : flags.libs;
            argv.insert(argv.end(), libs.begin(), libs.end());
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

    // The start of a command line that runs the compiler in the sandbox, when there is
    // one: no network, a process namespace that dies with it; the system's folders and
    // the folders genv's flags name read-only, a private /tmp, the folders `writable`
    // writable (`temporary` its TMPDIR), and nothing else (no reference, script, report,
    // other submission or file of the grader's a source could #include); in `folder`.
    std::vector<std::string> boxed(const std::vector<fs::path>& writable, const fs::path& folder,
                                   const fs::path& temporary) const
    {
        if (sandbox.empty()) return {};
        std::vector<std::string> argv = {sandbox};
        for (const char* d : system_folders) {
            std::error_code ec;
            const fs::path link = fs::read_symlink(d, ec);
            if (!ec) argv.insert(argv.end(), {"--symlink", display(link), d});
            else if (fs::is_directory(d, ec)) argv.insert(argv.end(), {"--ro-bind", d, d});
        }
        argv.insert(argv.end(),
                    {"--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp", "--tmpfs", "/var/tmp"});
        for (const fs::path& d : flag_folders())
            argv.insert(argv.end(), {"--ro-bind", display(d), display(d)});
        for (const fs::path& d : writable) argv.insert(argv.end(), {"--bind", display(d), display(d)});
        argv.insert(argv.end(), {"--setenv", "TMPDIR", display(temporary), "--unshare-net", "--unshare-pid",
                                 "--unshare-ipc", "--unshare-uts", "--new-session", "--die-with-parent",
                                 "--chdir", display(folder), "--"});
        return argv;
    }

    // The folders and files outside the system's folders that the compiler's flags name
    // (include and library folders, an rpath, a library by its path, genv's own objects,
    // $CXX by its path), each once; what does not exist is left out.
    std::vector<fs::path> flag_folders() const
    {
        std::vector<std::string> words;
        for (const auto* list : {&flags.cflags, &flags.libs, &flags.source_libs, &genv_objects})
            words.insert(words.end(), list->begin(), list->end());
        if (o.compile.empty()) words.push_back(default_compiler()[0]);  // $CXX by its path
        std::vector<fs::path> out;
        for (std::size_t i = 0; i < words.size(); ++i) {
            std::string w = words[i];
            for (const char* option : {"-isystem", "-idirafter", "-iquote", "-I", "-L"})
                if (w.rfind(option, 0) == 0) {
                    w = w.size() > std::strlen(option) ? w.substr(std::strlen(option))
                        : i + 1 < words.size()         ? words[++i]
                                                       : std::string();
                    break;
                }
            if (w.rfind("-Wl,", 0) == 0) w = w.substr(w.rfind(',') + 1);
            if (w.empty() || w[0] != '/') continue;
            std::error_code ec;
            const fs::path p = fs::path(from_utf8(w)).lexically_normal();
            if (!fs::exists(p, ec) || std::find(out.begin(), out.end(), p) != out.end()) continue;
            bool system = false;
            for (const char* d : system_folders) system = system || within(display(p), d);
            if (!system) out.push_back(p);
        }
        return out;
    }

    // Runs the program through genv-run, outside any box: genv-run boxes the program
    // alone, in a copy of `files`. Its verdict counts only when genv-run ended by itself
    // with the status its verdict says; a genv-run that was killed is genv-grade's
    // failure for this submission, never a pass.
    void run(submission& s, const fs::path& files, const fs::path& out, const fs::path& program,
             const fs::path& log) const
    {
        const fs::path result = out / "result.json";
        std::vector<std::string> argv;
        for (const std::string& a :
             {display(genv_run), std::string("--script"), display(script), std::string("--expect"),
              display(expect), std::string("--out"), display(out), std::string("--result"), display(result),
              std::string("--folder"), display(files)})
            argv.push_back(a);
        if (sandbox.empty()) argv.push_back("--no-sandbox");
        for (const std::string& a : run_options(o)) argv.push_back(a);
        argv.push_back("--");
        argv.push_back(display(program));
        // genv-run bounds the program itself; this bound is for genv-run.
        const command_result r = run_command(argv, files, log, 2 * o.timeout_s + 60);
        std::string why;
        try {
            std::error_code ec;
            const bool normal = r.started && !r.timed_out && r.status >= 0 && r.status <= 6;
            if (normal && fs::is_regular_file(result, ec)) {
                const json verdict = json::parse(read_file(result));
                if (verdict["status"].as_long(-1) == r.status) {
                    read_outcome(s, p, verdict, files);
                    // genv-run names the program by its path, which is gone after grading.
                    const std::string path = display(program);
                    for (auto at = s.message.find(path); at != std::string::npos;
                         at = s.message.find(path, at))
                        s.message.replace(at, path.size(), "the program");
                    return;
                }
            }
            why = !r.started    ? r.error
                  : r.timed_out ? "genv-run did not end in time"
                  : r.status > 128 && r.status < 160
                      ? "genv-run was killed (signal " + std::to_string(r.status - 128) + "); not graded"
                  : !normal ? "genv-run ended with status " + std::to_string(r.status) + "; not graded"
                            : "genv-run left no verdict of its own; not graded";
        } catch (const std::exception& e) {
            why = std::string("genv-run's verdict cannot be read: ") + e.what();
        }
        const std::string said = read_capped(log, 4096);
        no_outcome(s, p);
        s.message = why + (said.empty() ? "" : ": " + said.substr(0, said.find('\n')));
        // What the program printed before, as far as genv-run got with it.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(out, ec))
            if (e.path().filename().string().rfind(".output.txt.", 0) == 0) s.output_file = e.path();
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
        // The name is taken from the absolute, normalized path, so "." still yields the folder's
        // name. A trailing slash leaves an empty last part, as in "class/ann/", and its parent
        // path then gives "ann".
        fs::path whole = fs::absolute(s.path, ec).lexically_normal();
        if (whole.has_parent_path() && whole.filename().empty()) whole = whole.parent_path();
        // The order settles doubtful cases: a .cpp file that is marked executable is still
        // compiled, not run.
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
        // Kept in absolute form from here on, independent of the folder a path was given from.
        s.path = whole;
        const std::string base = s.name;
        // insert() reports whether the name was new. Three submissions called "ann" become "ann",
        // "ann (2)" and "ann (3)"; a number already taken is skipped.
        for (int n = 2; !names.insert(s.name).second; ++n) s.name = base + " (" + std::to_string(n) + ")";
        subs.push_back(s);
    }
    return subs;
}

// A name made absolute and plain, its existing part with links resolved.
fs::path plain(const fs::path& p)
{
    std::error_code ec;
    const fs::path whole = fs::absolute(p, ec).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(whole, ec);
    return ec ? whole : resolved;
}

// True when two names are one file or folder: by identity where both exist, else by
// their plain names.
bool same(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) || plain(a) == plain(b);
}

// True when `inner` is `outer` or lies inside it.
bool inside(const fs::path& inner, const fs::path& outer)
{
    for (fs::path p = plain(inner);; p = p.parent_path()) {
        if (same(p, outer)) return true;
        if (p == p.parent_path()) return false;
    }
}

// True when a file can be made in `folder`, or in the nearest folder above it that
// exists: a file is made there and removed.
bool can_write_in(fs::path folder)
{
    std::error_code ec;
    folder = plain(folder);
    while (!fs::exists(folder, ec) && folder != folder.parent_path()) folder = folder.parent_path();
    const fs::path probe = folder / (".genv-grade-probe-" + std::to_string(std::random_device{}()));
    bool ok = static_cast<bool>(std::ofstream(probe, std::ios::binary | std::ios::app));
    ok = fs::remove(probe, ec) && ok;
    return ok;
}

// Refuses --report, --junit and --json that would overwrite what grading reads or each
// other, or that cannot be written: decided before anything is compiled.
void refuse_outputs(const options& o, const std::vector<submission>& subs)
{
    struct target {
        const char* option;
        std::string value;
        bool folder;
    };
    std::vector<target> targets;
    for (const target& t : {target{"--report", o.report, true}, target{"--junit", o.junit, false},
                            target{"--json", o.json_file, false}})
        if (!t.value.empty()) targets.push_back(t);
    const fs::path script = from_utf8(o.script), expect = from_utf8(o.expect);
    std::error_code ec;
    for (const target& t : targets) {
        const fs::path path = from_utf8(t.value);
        const std::string what = std::string(t.option) + " " + genv::tools::terminal_text(t.value);
        for (const target& other : targets)
            if (&other != &t && same(path, from_utf8(other.value)))
                usage_error(what + " is also " + other.option + "'s");
        // The report's folder is emptied: it may hold nothing that grading reads.
        if (t.folder ? inside(script, path) : same(script, path))
            usage_error(what + (t.folder ? " holds" : " is") + " the script");
        if (inside(path, expect)) usage_error(what + " is in the --expect folder, among the references");
        if (t.folder && inside(expect, path)) usage_error(what + " holds the --expect folder");
        for (const submission& sub : subs)
            if (t.folder ? inside(sub.path, path) : same(sub.path, path))
                usage_error(what + (t.folder ? " holds" : " is") + " the submission "
                            + genv::tools::terminal_text(display(sub.path)));
        const fs::file_status st = fs::status(path, ec);
        if (t.folder) {
            if (fs::exists(st) && !fs::is_directory(st)) usage_error(what + " is no folder");
            if (fs::is_directory(st) && !fs::is_empty(path, ec) && !fs::exists(path / report_marker, ec))
                usage_error(what + " is a folder genv-grade did not make (it has no " + report_marker
                            + "): give a new or an empty folder, as genv-grade empties its report's");
        } else if (fs::exists(st) && !fs::is_regular_file(st)) {
            usage_error(what + (fs::is_directory(st) ? " is a folder" : " is no regular file"));
        }
        if (!can_write_in(t.folder ? path : path.parent_path())) usage_error(what + ": cannot write there");
    }
}

// Whether bubblewrap can make a sandbox here; `why` says why not.
bool sandbox_works(const std::string& bwrap, const fs::path& work, std::string& why)
{
    // Being installed is not enough, because a system can forbid the namespaces bwrap needs. So a
    // real sandbox is made around the command `true`, and only its success counts.
    const fs::path log = work / "sandbox.txt";
    const command_result r = run_command({bwrap, "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
                                          "--unshare-net", "--unshare-pid", "--die-with-parent", "true"},
                                         work, log, 30);
    if (r.started && r.status == 0) return true;
    const std::string said = read_capped(log, 512);
    // bwrap's first line of output is the reason; when it printed nothing, the error from starting
    // it is used.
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
    refuse_outputs(o, subs);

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

    // The script, read by genv-run's own parser: its shots and ends; its references
    // read in full and the options genv-run gets checked by it too, before anything is
    // compiled.
    const fs::path steps_file = g.work / "steps.json";
    std::vector<std::string> check = {display(g.genv_run), "--print-steps", "--script",
                                      display(g.script),   "--expect",      display(g.expect)};
    for (const std::string& a : run_options(o)) check.push_back(a);
    const command_result steps = run_command(check, g.work, steps_file, 60);
    const std::string steps_text = read_file(steps_file);
    if (interrupted()) return status_failed;
    if (!steps.started || steps.status != 0) {
        std::fprintf(stderr, "%s", steps_text.c_str());
        std::fprintf(stderr, "genv-grade: genv-run refused the script %s, its references or an option\n",
                     genv::tools::terminal_text(o.script).c_str());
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

    // Where genv.pc names genv's sources (Windows, whose prebuilt library fits one
    // compiler only), the default compiler builds them first, once.
    bool compiles = false;
    for (const submission& s : subs) compiles = compiles || s.what != submission::executable;
    if (compiles && o.compile.empty() && !g.flags.sources.empty()) {
        std::printf("genv-grade: compiling genv's %zu sources with %s first\n", g.flags.sources.size(),
                    default_compiler()[0].c_str());
        std::fflush(stdout);
        std::string why;
        if (!g.compile_genv(g.work / "genv", why)) {
            if (interrupted()) return status_failed;
            std::fprintf(stderr, "genv-grade: genv's sources do not compile with %s: %s\n",
                         default_compiler()[0].c_str(), why.c_str());
            return status_failed;
        }
    }

    grading info;
    info.script = o.script;
    info.expect = o.expect;
    info.visibility = o.visibility;
    const std::string bwrap = o.sandbox ? sandbox_program() : std::string();
    std::string why;
    if (!bwrap.empty() && sandbox_works(bwrap, g.work, why)) {
        g.sandbox = bwrap;
        info.sandboxed = true;
        info.sandbox_note =
            "Each program ran alone in a bubblewrap sandbox: no network, the system read-only, nothing "
            "of the grader's in sight (references, script, other submissions, the grader's files), a "
            "copy of its own files as the only place it could write, and limits on memory, file "
            "sizes, processes and processor time; its compiler in a like box.";
    } else if (!box_note().empty()) {
        info.sandbox_note = box_note();
    } else {
        info.sandbox_note = std::string("No sandbox: each program ran with the grader's rights (")
                            + (!o.sandbox      ? "--no-sandbox"
                               : bwrap.empty() ? "bubblewrap is not installed"
                                               : "bubblewrap cannot make a sandbox here: " + why)
                            + "). A program, and its compiler, could read and change whatever the grader "
                              "can, the references and the other submissions too, and so tamper with the "
                              "marks: grade work you do not trust with bubblewrap.";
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
            std::printf("%zu/%zu %s: %s\n", ++done, subs.size(), genv::tools::terminal_text(s.name).c_str(),
                        genv::tools::terminal_text(s.summary()).c_str());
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
            std::fprintf(stderr, "genv-grade: genv-run refused to run %s: %s\n",
                         genv::tools::terminal_text(s.name).c_str(),
                         genv::tools::terminal_text(s.message).c_str());
            return status_usage;
        }
    std::size_t passed = 0;
    for (const submission& s : subs) passed += s.passed() ? 1 : 0;
    std::printf("genv-grade: %zu of %zu passed\n", passed, subs.size());
    bool written = true;
    // The report's folder first: it is emptied, and the other two may be in it.
    if (!o.report.empty()) {
        written = write_html(from_utf8(o.report), info, subs);
        if (written)
            std::printf("genv-grade: report in %s\n",
                        genv::tools::terminal_text(display(from_utf8(o.report) / "index.html")).c_str());
    }
    if (!o.junit.empty()) written = write_junit(from_utf8(o.junit), info, subs) && written;
    if (!o.json_file.empty()) written = write_results_json(from_utf8(o.json_file), info, subs) && written;
    return written ? 0 : status_failed;
}

}  // namespace

int main(int argc, char** argv)
{
    // What a genv-run leaves when it is killed mid-start (a box whose parent went before it
    // could follow) comes to genv-grade, and goes with it.
    genv::tools::adopt_orphans();
    int status = status_failed;
    try {
        status = grade_class(parse_options(arguments(argc, argv)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genv-grade: %s\n", e.what());
    }
    genv::tools::end_orphans();
    return status;
}
