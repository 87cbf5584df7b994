// options.cpp - genv-run's manual and its command line, read into `options`.
//
// SPDX-License-Identifier: Zlib
#include "options.hpp"

#include <cmath>       // std::isfinite
#include <cstdint>     // std::uint64_t
#include <cstdio>      // std::fprintf, std::fputs, std::puts
#include <cstdlib>     // std::strtol, std::strtod, std::exit
#include <functional>  // std::function

#include "common/os.hpp"       // expand_wildcards
#include "common/options.hpp"  // read_options, whole_number, option
#include "common/text.hpp"     // terminal_text
#include "host.hpp"            // host::parse_size
#include "script.hpp"          // step_forms
#include "verdict.hpp"         // verdict, status_refused, write_result

namespace genv_run {

namespace {

// The manual is cut in two so that the list of steps, built by help_steps() from the parser's
// table, can stand between the halves. The limits and defaults quoted here are plain text repeated
// by hand: a range changed in option_table() or read_size(), such as 16383x32767, must be changed
// here too.
const char* const help_head = R"(NAME
    genv-run - run a genv program without a display, from a script, and save
    or check what its screen shows

SYNOPSIS
    genv-run [OPTIONS] --script FILE [--] PROGRAM [ARGS...]
    genv-run --print-steps [--script FILE]

DESCRIPTION
    Runs PROGRAM, a program built with genv (as it is, against the installed
    genv), on a virtual screen without a window, and feeds it the keys, mouse
    moves and timer ticks of the script. Ticks are counted, not timed: each
    event goes to the program only once it has handled the one before, so the
    same script gives the same pictures, byte for byte, on any machine, and the
    run goes as fast as the program can draw.

    When the script ends and the program still runs, the screen is saved as
    OUT/last.png and the program is asked to close, as by its window's close
    button.

    The program, and only it, runs in a box; genv-run writes the shots, the
    verdict and its output outside it. With bubblewrap (Linux) the program sees
    a copy of --folder DIR (or an empty folder) as its writable folder
    /home/program, the system read-only, and nothing else: not the references,
    the script or OUT, not /home, /tmp or /run, no network, its own processes.
    Its environment is PATH, HOME and TMPDIR (its folder), LANG=C.UTF-8, TZ=UTC
    and LD_LIBRARY_PATH, LD_PRELOAD and the sanitizers' options when genv-run
    has them (their folders read-only). Its
    input is the null device, its output a file of its own. Everything it
    starts is ended with it when the run ends, for any reason, and when genv-run
    is killed. Without bubblewrap, or with --no-sandbox, it runs in DIR (by
    default the current folder) WITH YOUR RIGHTS, within the same limits.

OPTIONS
    --size WxH       the virtual screen: what primary_screen_size() gives the
                     program (default 1920x1080; at most 16383x32767)
    --script FILE    the steps to run (below)
    --out DIR        where shots go (default: the current folder; made if missing)
    --expect DIR     compare each shot with DIR/NAME.png; a difference names the
                     shot, the number and share of differing pixels, the largest
                     channel difference and the first differing pixel, and writes
                     OUT/NAME.diff.png (differing pixels red). Every reference
                     (and DIR/last.png, when there) is read in full before the
                     program starts: one missing, broken or larger than 4096x4096
                     pixels, or DIR being the --out folder, refuses the run.
    --tolerance N    a pixel is equal when no channel differs by more than N
                     (0 to 255; default 0: exactly)
    --max-differing N|N%
                     a shot passes with at most N differing pixels, or N % of them
    --timeout SECONDS
                     the longest the whole run may take (default 600); then the
                     program is ended
    --event-timeout SECONDS
                     the longest the program may take to handle one event, or to
                     end once asked to close (default 60); genv-run's own work on
                     the GIF does not count
    --stdin FILE     the program's standard input (default: the null device)
    --output FILE    where the program's standard output and error go (default
                     OUT/output.txt)
    --output-limit BYTES
                     at most this much of its output is kept (default 1048576);
                     the rest is dropped, with a note at the end of the file
    --gif FILE       also write an animated GIF of every frame the program shows;
                     exact colours where a frame has at most 256, else reduced
                     to 256. An existing FILE must be a GIF; FILE may not be the
                     script, the program, a file in the --expect folder or one
                     this run writes.
    --gif-frames N   at most N frames in the GIF (default 3000); then it stops,
                     with a message, and the run goes on
    --gif-delay CS   each frame lasts CS hundredths of a second (default: the
                     timer's period, 100 ms while no timer runs)
    --gif-scale N|WIDTHpx
                     the GIF N times as large (pixels repeated), or WIDTH pixels
                     wide (averaged when smaller; the height in proportion)
    --folder DIR     the program's folder (above)
    --no-sandbox     do not use bubblewrap even when it is installed
    --memory-limit SIZE
                     the memory of all its processes together (default 1G; SIZE
                     in bytes, or with K, M or G)
    --file-limit SIZE
                     the size of any one file it writes (default 64M)
    --folder-limit SIZE
                     its folder in total (default 256M)
    --process-limit N
                     its processes and threads at once (default 64)
    --cpu-limit SECONDS
                     the processor time of all its processes together (default:
                     the --timeout); past a limit it is ended, and the verdict
                     (status 3) names it: "used more than 1 GiB of memory"
    --result FILE    write the verdict as JSON (status, shots, the program's end)
    --print-steps    print the script's steps as JSON, run nothing; the options,
                     and the references with --expect, are checked as for a run;
                     without --script, every kind of step there is, with its
                     arguments' form
    --help           this text
    --version        genv-run's version (genv's)
    Every file genv-run writes gets a temporary name first and its own once it is
    complete: an interrupted run leaves no part of a file under a final name.

SCRIPT
    One step a line; '#' starts a comment. Key names are X key names: a letter or
    digit itself, plus, minus, space, Return, BackSpace, Escape, Left, F1,
    quotedbl, aacute, odoubleacute, Udoubleacute ... A key types what its name
    says; no Shift is pressed for capitals unless the script presses it.
)";

// Opens with a line break, which leaves a blank line after the last step of the list. Being a raw
// string, it prints the \n in the printf example as a backslash and an n, as a shell user has to
// type them.
const char* const help_tail = R"(
    A program that redraws only on its timer shows a key's effect at its next
    tick: put "ticks 1" between the key and the shot.

EXIT STATUS
    genv-run's own verdict, never the program's status (that is printed, and
    checked by "end STATUS"):
    0    everything asked for happened: every shot taken (and equal to its
         reference with --expect), every end as asked
    1    a shot differs from its reference
    2    bad options, a bad script, or a run refused before it started
    3    the program misbehaved: it ended before the script's end without an
         end step, crashed, ended with another status than end asked, left a
         shot untaken, did not end after it was asked to close, or went past a
         limit
    4    timeout: the whole run's, or one event's; the program was ended
    5    the program could not be started (not found, not runnable)
    6    genv-run's own failure (a file it cannot write, no memory), or it was
         interrupted (SIGINT, SIGTERM, SIGHUP), after cleaning up

EXAMPLE
    printf 'ticks 50\nshot swing\nkey plus\nticks 50\nshot heavy\n' >demo.txt
    genv-run --script demo.txt --out shots --gif demo.gif -- spring
    genv-run --script demo.txt --out check --expect shots -- spring
)";

// The SCRIPT section's list of steps, from the table the parser reads.
std::string help_steps()
{
    std::string out;
    for (const step_form& f : step_forms) {
        // A step without arguments gets no space after its name. The form then decides where its
        // help starts: 16 characters are padded with 13 spaces to column 29, while one of 28 or
        // more takes a line of its own, so that at least two spaces always part form and help.
        std::string form = std::string("        ") + f.name + (f.args[0] != '\0' ? " " : "") + f.args;
        // The help wrapped into a column from 29, in lines of at most 80.
        std::string line =
            form.size() < 28 ? form + std::string(29 - form.size(), ' ') : form + "\n" + std::string(29, ' ');
        // Only the last line counts towards the width, since a long form has already put a line
        // break into the text. Both layouts start the help at column 29.
        std::size_t column = line.size() - line.rfind('\n') - 1;
        if (line.find('\n') == std::string::npos) column = line.size();
        std::string word, help = f.help;
        // A word is written out only when a space follows it, so without this added space the last
        // word of the help would be lost.
        help += ' ';
        for (const char c : help) {
            if (c != ' ') {
                word += c;
                continue;
            }
            // At column 75 a word of 5 letters still fits, ending at 80, and one of 6 moves to the
            // next line. The test for column > 29 keeps a word too long for any line from being
            // pushed down again and again behind empty lines: it is written where it stands and
            // runs over.
            if (column + word.size() > 80 && column > 29) {
                while (line.back() == ' ') line.pop_back();
                // The space written after the previous word was stripped just before, so that no
                // line of the manual ends in blanks.
                line += "\n" + std::string(29, ' ');
                column = 29;
            }
            line += word + " ";
            // The space after the word counts too, so column may reach 81 here; the next word then
            // wraps and that space is stripped.
            column += word.size() + 1;
            word.clear();
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

// The --result file, known as soon as the command line names it (a usage error is
// written there too).
std::string result_file;

// A whole number in [low, high], or a usage error naming the option and what it takes.
long long whole(const std::string& option, const std::string& value, long long low, long long high,
                const char* what)
{
    // There is no error value to test for: usage_error() ends the process, so a caller gets a
    // number in its range or does not go on. The parameter `what` is worded to fit the sentence,
    // as in: --tolerance takes a channel difference, 0 to 255, not "300".
    long long n = 0;
    if (!genv::tools::whole_number(value, low, high, n))
        usage_error(option + " takes " + what + ", " + std::to_string(low) + " to " + std::to_string(high)
                    + ", not \"" + value + "\"");
    return n;
}

// A handler that keeps a whole number in [low, high] in `target`.
template <typename T>
std::function<void(const std::string&)> whole_into(T& target, const char* option, long long low,
                                                   long long high, const char* what)
{
    // The handler runs later, when read_options() meets the option, so it holds `target` by
    // reference and the options object must still be alive then. The pointers `option` and `what`
    // are copied without their text, which suits the string literals passed here.
    return [&target, option, low, high, what](const std::string& v) {
        // The cast checks nothing itself: the bounds given in option_table() must fit the field's
        // type, which matters for limits such as 1LL << 40 that need 64 bits.
        target = static_cast<T>(whole(option, v, low, high, what));
    };
}

// A handler that keeps a size (--memory-limit and the like) in `target`.
std::function<void(const std::string&)> size_into(std::uint64_t& target, const char* option)
{
    return [&target, option](const std::string& v) {
        // The range is judged by host::parse_size(); the message only repeats it in words, so the
        // two must be kept in step.
        if (!host::parse_size(v, target))
            usage_error(std::string(option) + " takes a size (a number with K, M or G), 1 byte to 1T, not \""
                        + v + "\"");
    };
}

// Runs from inside read_options() and does not come back, so --help works without a --script or a
// PROGRAM: the checks for them in parse_options() are never reached.
void print_help()
{
    std::fputs(help_head, stdout);
    std::fputs(help_steps().c_str(), stdout);
    std::fputs(help_tail, stdout);
    std::exit(0);
}

// For "1920x1080" the first strtol stops at the x and the second starts behind it, leaving `end`
// at the end of the text. "800" has no x, so h is 0, and "800x" gives 0 as well; both are refused
// by h < 1.
void read_size(options& o, const std::string& value)
{
    char* end = nullptr;
    const long w = std::strtol(value.c_str(), &end, 10);
    const long h = *end == 'x' ? std::strtol(end + 1, &end, 10) : 0;
    // Any text left over, as in "800x600a", is refused here. A number too large for long comes
    // back from strtol as the largest long, fails the upper bound, and so never reaches the casts
    // to int below.
    if (*end != '\0' || w < 1 || h < 1 || w > 16383 || h > 32767)
        usage_error("--size takes WIDTHxHEIGHT, 1x1 to 16383x32767, not \"" + value + "\"");
    o.width = static_cast<int>(w);
    o.height = static_cast<int>(h);
}

// The two forms go to separate fields: "50" sets max_differing to 50 pixels, "2.5%" sets
// max_differing_share to 0.025.
void read_max_differing(options& o, const std::string& value)
{
    if (value.back() != '%') {
        o.max_differing = whole("--max-differing", value, 0, 1LL << 40, "a number of pixels or N%");
        return;
    }
    char* end = nullptr;
    const double share = std::strtod(value.c_str(), &end);
    // The number must stop exactly at the % sign, so "5x%" is refused. strtod also reads "nan",
    // which would slip through both range comparisons because each is false for it; std::isfinite
    // catches it.
    if (end != value.c_str() + value.size() - 1 || !std::isfinite(share) || share < 0 || share > 100)
        usage_error("--max-differing takes N or N%, N% from 0% to 100%, not \"" + value + "\"");
    // Kept as a fraction from 0 to 1, not as a percentage.
    o.max_differing_share = share / 100;
}

// "640px" sets gif_width to 640, "3" sets gif_scale to 3. A bare "px" has no digits before it, so
// it is treated as a factor and refused there. For a width, the range check and its message see
// only the digits, which is why the wording ends in WIDTH.
void read_gif_scale(options& o, const std::string& value)
{
    if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0)
        o.gif_width = static_cast<int>(
            whole("--gif-scale", value.substr(0, value.size() - 2), 1, 16383, "WIDTHpx, WIDTH"));
    else o.gif_scale = static_cast<int>(whole("--gif-scale", value, 1, 16, "a factor (or WIDTHpx)"));
}

// genv-run's options, in the manual's order.
std::vector<genv::tools::option> option_table(options& o)
{
    using genv::tools::keep_text;
    using genv::tools::print_and_exit;
    // Only a short name for this function. The handlers built from it refer to the fields inside
    // `o`, so they stay usable after the table is returned, for as long as `o` lives.
    host::limits& l = o.box.limits;
    // Each row holds the option, the form of its value and its handler; nullptr in the second
    // place marks an option that takes no value, whose handler ignores its argument.
    return {
        {"--size", "WxH", [&o](const std::string& v) { read_size(o, v); }},
        {"--script", "FILE", keep_text(o.script)},
        {"--out", "DIR", keep_text(o.out)},
        {"--expect", "DIR", keep_text(o.expect)},
        {"--tolerance", "N", whole_into(o.tolerance, "--tolerance", 0, 255, "a channel difference")},
        {"--max-differing", "N|N%", [&o](const std::string& v) { read_max_differing(o, v); }},
        {"--timeout", "SECONDS", whole_into(o.timeout_s, "--timeout", 1, 86400, "whole seconds")},
        {"--event-timeout", "SECONDS",
         whole_into(o.event_timeout_s, "--event-timeout", 1, 86400, "whole seconds")},
        {"--stdin", "FILE", keep_text(o.input)},
        {"--output", "FILE", keep_text(o.output)},
        {"--output-limit", "BYTES", whole_into(o.output_limit, "--output-limit", 0, 1LL << 40, "bytes")},
        {"--gif", "FILE", keep_text(o.gif)},
        {"--gif-frames", "N", whole_into(o.gif_frames, "--gif-frames", 1, 1000000, "a number of frames")},
        {"--gif-delay", "CS", whole_into(o.gif_delay_cs, "--gif-delay", 1, 65535, "hundredths of a second")},
        {"--gif-scale", "N|WIDTHpx", [&o](const std::string& v) { read_gif_scale(o, v); }},
        {"--folder", "DIR", keep_text(o.box.folder)},
        {"--no-sandbox", nullptr, [&o](const std::string&) { o.box.sandbox = false; }},
        {"--memory-limit", "SIZE", size_into(l.memory_bytes, "--memory-limit")},
        {"--file-limit", "SIZE", size_into(l.file_bytes, "--file-limit")},
        {"--folder-limit", "SIZE", size_into(l.folder_bytes, "--folder-limit")},
        {"--process-limit", "N",
         whole_into(l.processes, "--process-limit", 1, 100000, "a number of processes")},
        {"--cpu-limit", "SECONDS",
         [&o](const std::string& v) {
             o.box.limits.cpu_seconds =
                 static_cast<double>(whole("--cpu-limit", v, 1, 86400, "whole seconds"));
             // Tells parse_options() not to replace this limit with the value of --timeout.
             o.cpu_given = true;
         }},
        {"--result", "FILE", keep_text(o.result)},
        {"--print-steps", nullptr, [&o](const std::string&) { o.print_steps = true; }},
        {"--help", nullptr, [](const std::string&) { print_help(); }},
        {"-h", nullptr, [](const std::string&) { print_help(); }},
        {"--version", nullptr, print_and_exit("genv-run " GENV_TOOLS_VERSION)},
    };
}

}  // namespace

// The message passes through terminal_text() for the screen only; the verdict gets it unchanged.
// The hint about --help is for command line mistakes, so main() leaves it out when the script is
// at fault.
[[noreturn]] void refuse(const std::string& what, bool usage)
{
    std::fprintf(stderr, "genv-run: %s\n%s", genv::tools::terminal_text(what).c_str(),
                 usage ? "Try 'genv-run --help'.\n" : "");
    // Empty when the command line named no result file. If writing it fails, that is reported too,
    // but the exit status stays status_refused.
    if (!result_file.empty()) {
        verdict v;
        v.raise(status_refused, what);
        std::string error;
        if (!write_result(v, result_file, error)) std::fprintf(stderr, "genv-run: %s\n", error.c_str());
    }
    // Callers such as whole() and main() go on as if the value were good, so this function must
    // never return.
    std::exit(status_refused);
}

[[noreturn]] void usage_error(const std::string& what) { refuse(what, true); }

options parse_options(const std::vector<std::string>& argv)
{
    // Known first, so that a usage error is written there too.
    for (std::size_t i = 1; i + 1 < argv.size() && argv[i] != "--"; ++i)
        if (argv[i] == "--result") result_file = argv[i + 1];
        else if (argv[i].compare(0, 9, "--result=") == 0) result_file = argv[i].substr(9);
    // Declared before the table is built, because its handlers write straight into this object
    // while read_options() runs.
    options o;
    std::vector<std::string> program;
    try {
        program = genv::tools::read_options(argv, option_table(o), genv::tools::words::stop_at_word);
    } catch (const genv::tools::usage_problem& e) {
        // main() calls parse_options() outside its try blocks, so the exception has to end here;
        // turned into a usage error, it gets the same message form, result file and status as the
        // others.
        usage_error(e.what());
    }
    for (const std::string& word : program)
        for (const std::string& w : genv::tools::expand_wildcards(word)) o.program.push_back(w);
    if (o.script.empty() && !o.print_steps) usage_error("--script FILE is required");
    // main() takes o.program[0] as the program's name without looking, which holds because of this
    // check; with --print-steps it returns before that point.
    if (o.program.empty() && !o.print_steps) usage_error("no PROGRAM to run");
    // Filled in after all options are read, so that it follows --out wherever that stands on the
    // command line: --out shots gives shots/output.txt.
    if (o.output.empty()) o.output = o.out + "/output.txt";
    // Also left until last, for the same reason: --timeout 30 without --cpu-limit allows 30
    // seconds of processor time.
    if (!o.cpu_given) o.box.limits.cpu_seconds = static_cast<double>(o.timeout_s);
    return o;
}

}  // namespace genv_run
