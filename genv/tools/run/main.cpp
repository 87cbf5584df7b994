// main.cpp - genv-run: runs a genv program without a display, step by step from a
// script, and saves or checks what its screen shows.
//
// The program runs as built, unchanged: genv-run starts it with GENV_RUN in its
// environment, and genv, seeing it, opens no window and takes its events from
// genv-run and sends it every frame shown (genv/src/run/scripted.cpp). Each event, timer
// ticks among them, is sent only when the program asks for its next one, that is once
// it has handled the one before, so a script gives the same frames on every machine.
// The verdict is genv-run's own (verdict.hpp): success only when everything the script
// asked for happened.
//
// SPDX-License-Identifier: Zlib
#include <cerrno>     // errno
#include <cmath>      // std::isfinite
#include <cstdint>    // std::uint32_t
#include <cstdio>     // std::fprintf, std::fputs
#include <cstdlib>    // std::strtol, std::strtod
#include <exception>  // std::exception
#include <new>        // std::bad_alloc
#include <stdexcept>  // std::runtime_error
#include <string>     // std::string
#include <vector>     // std::vector

#include "child.hpp"        // child, output_sink, stderr_is_terminal
#include "common/text.hpp"  // terminal_text
#include "host.hpp"         // kind_of, same_file, staged_file, catch_signals
#include "pictures.hpp"     // picture, write_png, read_png, compare, gif_writer
#include "run/channel.hpp"  // message, kinds
#include "script.hpp"       // parse_script, step, step_forms
#include "verdict.hpp"      // verdict, statuses, write_result

namespace {

using namespace genv_run;
namespace channel = genv::run_channel;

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
        std::string form = std::string("        ") + f.name + (f.args[0] != '\0' ? " " : "") + f.args;
        // The help wrapped into a column from 29, in lines of at most 80.
        std::string line = form.size() < 28 ? form + std::string(29 - form.size(), ' ')
                                            : form + "\n" + std::string(29, ' ');
        std::size_t column = line.size() - line.rfind('\n') - 1;
        if (line.find('\n') == std::string::npos) column = line.size();
        std::string word, help = f.help;
        help += ' ';
        for (const char c : help) {
            if (c != ' ') {
                word += c;
                continue;
            }
            if (column + word.size() > 80 && column > 29) {
                while (line.back() == ' ') line.pop_back();
                line += "\n" + std::string(29, ' ');
                column = 29;
            }
            line += word + " ";
            column += word.size() + 1;
            word.clear();
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

struct options {
    int width = 1920, height = 1080;
    std::string script, out = ".", gif, expect, input, output, result;
    long timeout_s = 600, event_timeout_s = 60;
    int tolerance = 0;
    long long max_differing = 0;      // pixels
    double max_differing_share = -1;  // a share instead, when >= 0
    long long output_limit = 1 << 20;
    long gif_frames = 3000, gif_delay_cs = 0;
    int gif_scale = 1, gif_width = 0;
    bool print_steps = false;
    box_settings box;
    bool cpu_given = false;
    std::vector<std::string> program;
};

// The --result file, known as soon as the command line names it (a usage error is
// written there too).
std::string result_file;

[[noreturn]] void refuse(const std::string& what, bool usage)
{
    std::fprintf(stderr, "genv-run: %s\n%s", genv::tools::terminal_text(what).c_str(),
                 usage ? "Try 'genv-run --help'.\n" : "");
    if (!result_file.empty()) {
        verdict v;
        v.raise(status_refused, what);
        std::string error;
        if (!write_result(v, result_file, error)) std::fprintf(stderr, "genv-run: %s\n", error.c_str());
    }
    std::exit(status_refused);
}

[[noreturn]] void usage_error(const std::string& what) { refuse(what, true); }

// A whole number in [low, high], or a usage error naming the option.
long long whole(const std::string& option, const std::string& value, long long low, long long high,
                const char* what)
{
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || n < low || n > high)
        usage_error(option + " takes " + what + ", " + std::to_string(low) + " to " + std::to_string(high)
                    + ", not \"" + value + "\"");
    return n;
}

options parse_options(const std::vector<std::string>& argv)
{
    for (std::size_t i = 1; i + 1 < argv.size() && argv[i] != "--"; ++i)
        if (argv[i] == "--result")
            result_file = argv[i + 1];
        else if (argv[i].compare(0, 9, "--result=") == 0)
            result_file = argv[i].substr(9);
    options o;
    std::size_t i = 1;
    for (; i < argv.size(); ++i) {
        std::string arg = argv[i], value;
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(help_head, stdout);
            std::fputs(help_steps().c_str(), stdout);
            std::fputs(help_tail, stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::puts("genv-run " GENV_TOOLS_VERSION);
            std::exit(0);
        }
        if (arg == "--print-steps") {
            o.print_steps = true;
            continue;
        }
        if (arg == "--no-sandbox") {
            o.box.sandbox = false;
            continue;
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        const auto eq = arg.find('=');
        const bool inline_value = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inline_value) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
        }
        static const char* const with_value[]
            = {"--size",          "--script",    "--out",           "--gif",   "--expect", "--timeout",
               "--event-timeout", "--tolerance", "--max-differing", "--stdin", "--output", "--output-limit",
               "--gif-frames",    "--gif-delay", "--gif-scale",     "--result",         "--folder",
               "--memory-limit",  "--file-limit", "--folder-limit", "--process-limit",  "--cpu-limit"};
        bool takes_value = false;
        for (const char* w : with_value) takes_value = takes_value || arg == w;
        if (!takes_value) usage_error("unknown option " + arg);
        if (!inline_value) {
            if (i + 1 >= argv.size()) usage_error(arg + " needs a value");
            value = argv[++i];
        }
        if (value.empty()) usage_error(arg + " needs a value");
        char* end = nullptr;
        if (arg == "--size") {
            const long w = std::strtol(value.c_str(), &end, 10);
            const long h = *end == 'x' ? std::strtol(end + 1, &end, 10) : 0;
            if (*end != '\0' || w < 1 || h < 1 || w > 16383 || h > 32767)
                usage_error("--size takes WIDTHxHEIGHT, 1x1 to 16383x32767, not \"" + value + "\"");
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (arg == "--timeout") {
            o.timeout_s = static_cast<long>(whole(arg, value, 1, 86400, "whole seconds"));
        } else if (arg == "--event-timeout") {
            o.event_timeout_s = static_cast<long>(whole(arg, value, 1, 86400, "whole seconds"));
        } else if (arg == "--tolerance") {
            o.tolerance = static_cast<int>(whole(arg, value, 0, 255, "a channel difference"));
        } else if (arg == "--max-differing") {
            if (value.back() == '%') {
                const double share = std::strtod(value.c_str(), &end);
                if (end != value.c_str() + value.size() - 1 || !std::isfinite(share) || share < 0
                    || share > 100)
                    usage_error("--max-differing takes N or N%, N% from 0% to 100%, not \"" + value + "\"");
                o.max_differing_share = share / 100;
            } else {
                o.max_differing = whole(arg, value, 0, 1LL << 40, "a number of pixels or N%");
            }
        } else if (arg == "--memory-limit" || arg == "--file-limit" || arg == "--folder-limit") {
            std::uint64_t bytes = 0;
            if (!host::parse_size(value, bytes))
                usage_error(arg + " takes a size (a number with K, M or G), 1 byte to 1T, not \"" + value
                            + "\"");
            (arg == "--memory-limit" ? o.box.limits.memory_bytes
             : arg == "--file-limit" ? o.box.limits.file_bytes
                                     : o.box.limits.folder_bytes)
                = bytes;
        } else if (arg == "--process-limit") {
            o.box.limits.processes = static_cast<int>(whole(arg, value, 1, 100000, "a number of processes"));
        } else if (arg == "--cpu-limit") {
            o.box.limits.cpu_seconds = static_cast<double>(whole(arg, value, 1, 86400, "whole seconds"));
            o.cpu_given = true;
        } else if (arg == "--folder") {
            o.box.folder = value;
        } else if (arg == "--output-limit") {
            o.output_limit = whole(arg, value, 0, 1LL << 40, "bytes");
        } else if (arg == "--gif-frames") {
            o.gif_frames = static_cast<long>(whole(arg, value, 1, 1000000, "a number of frames"));
        } else if (arg == "--gif-delay") {
            o.gif_delay_cs = static_cast<long>(whole(arg, value, 1, 65535, "hundredths of a second"));
        } else if (arg == "--gif-scale") {
            if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0)
                o.gif_width = static_cast<int>(
                    whole(arg, value.substr(0, value.size() - 2), 1, 16383, "WIDTHpx, WIDTH"));
            else
                o.gif_scale = static_cast<int>(whole(arg, value, 1, 16, "a factor (or WIDTHpx)"));
        } else {
            (arg == "--script"   ? o.script
             : arg == "--out"    ? o.out
             : arg == "--gif"    ? o.gif
             : arg == "--expect" ? o.expect
             : arg == "--stdin"  ? o.input
             : arg == "--output" ? o.output
                                 : o.result)
                = value;
        }
    }
    for (; i < argv.size(); ++i)
        for (const std::string& word : host::expand_wildcards(argv[i])) o.program.push_back(word);
    if (o.script.empty() && !o.print_steps) usage_error("--script FILE is required");
    if (o.program.empty() && !o.print_steps) usage_error("no PROGRAM to run");
    if (o.output.empty()) o.output = o.out + "/output.txt";
    if (!o.cpu_given) o.box.limits.cpu_seconds = static_cast<double>(o.timeout_s);
    return o;
}

// The script file's text; a folder, a FIFO or a device is refused without waiting.
std::vector<step> read_script(const std::string& file)
{
    std::string error;
    std::FILE* f = host::open_for_reading(file, error);
    if (f == nullptr) throw script_error(file + ": cannot read the script (" + error + ")");
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        text.append(buffer, n);
        if (text.size() > (64u << 20)) {
            std::fclose(f);
            throw script_error(file + ": the script is larger than 64 MiB");
        }
    }
    std::fclose(f);
    return parse_script(text, file);
}

// The folder a file is in ("." for a bare name).
std::string folder_of(const std::string& file)
{
    const auto slash = file.find_last_of("/\\");
    return slash == std::string::npos ? "." : slash == 0 ? file.substr(0, 1) : file.substr(0, slash);
}
std::string file_name(const std::string& file)
{
    const auto slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// A name made absolute and lexically plain ("a/./b//c/../d" is "/cwd/a/b/d"), to
// compare names of which one does not exist yet.
std::string plain_path(const std::string& name)
{
    const std::string full = host::absolute(name);
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i <= full.size(); ++i) {
        if (i < full.size() && full[i] != '/' && full[i] != '\\') {
            part += full[i];
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out;
}

// True when two folder names are one folder: by identity when both exist, else by
// their plain names.
bool same_folder(const std::string& a, const std::string& b)
{
    return host::same_file(a, b) || plain_path(a) == plain_path(b);
}

// Refuses what would make a run check against its own output or overwrite what it
// reads: decided before the program runs.
void refuse_clashes(const options& o, const std::vector<step>& steps)
{
    if (!o.expect.empty() && host::same_file(o.out, o.expect))
        refuse("--out and --expect are the same folder (" + o.out + ", " + o.expect
                   + "): the shots would be compared with themselves and overwrite the references",
               false);
    std::vector<std::string> written;  // the names this run writes into --out
    for (const step& s : steps)
        if (s.what == step::shot) written.push_back(s.name + ".png"), written.push_back(s.name + ".diff.png");
    written.push_back("last.png");
    written.push_back("last.diff.png");
    const std::string program = host::find_program(o.program[0]);
    struct target {
        const char* option;
        const std::string& file;
    };
    const target targets[] = {{"--gif", o.gif}, {"--output", o.output}, {"--result", o.result}};
    for (const target& t : targets) {
        if (t.file.empty()) continue;
        const std::string what = std::string(t.option) + " " + t.file;
        if (host::same_file(t.file, o.script)) refuse(what + " is the script", false);
        if (!program.empty() && host::same_file(t.file, program)) refuse(what + " is the program", false);
        if (!o.input.empty() && host::same_file(t.file, o.input))
            refuse(what + " is the --stdin file", false);
        const host::kind k = host::kind_of(t.file);
        if (k == host::kind::directory || k == host::kind::other)
            refuse(what + " is "
                       + (k == host::kind::directory ? "a folder" : "no regular file (a FIFO or a device)"),
                   false);
        if (!o.expect.empty())
            for (std::string up = host::absolute(folder_of(t.file)), last; !up.empty() && up != last;
                 last = up, up = folder_of(up))
                if (host::same_file(up, o.expect))
                    refuse(what + " is in the --expect folder " + o.expect, false);
        if (same_folder(folder_of(t.file), o.out))
            for (const std::string& w : written)
                if (file_name(t.file) == w)
                    refuse(what + " is the file the shot " + w + " is written to", false);
        for (const target& other : targets)
            if (&other != &t && !other.file.empty()
                && (other.file == t.file || host::same_file(other.file, t.file)))
                refuse(what + " is also " + other.option + "'s file", false);
    }
    if (!o.gif.empty() && host::kind_of(o.gif) == host::kind::regular) {
        std::string error;
        char head[6] = {};
        std::FILE* f = host::open_for_reading(o.gif, error);
        const bool is_gif = f != nullptr && std::fread(head, 1, 6, f) == 6
                            && (std::string(head, 6) == "GIF87a" || std::string(head, 6) == "GIF89a");
        if (f != nullptr) std::fclose(f);
        if (!is_gif) refuse("--gif " + o.gif + " exists and is not a GIF: it is not overwritten", false);
    }
    if (!o.input.empty() && host::kind_of(o.input) != host::kind::regular)
        refuse("--stdin " + o.input + " is no regular file", false);
}

// Refuses a run whose references are not all there and sound: each shot's, and
// last.png when there is one, is decoded in full (a picture is read at most up to
// max_picture_pixels) before the program starts.
void check_references(const options& o, const std::vector<step>& steps)
{
    if (o.expect.empty()) return;
    if (host::kind_of(o.expect) != host::kind::directory) usage_error("--expect: no folder " + o.expect);
    std::vector<std::pair<std::string, int>> shots;  // name, line (0: last.png, when there)
    for (const step& s : steps)
        if (s.what == step::shot) shots.emplace_back(s.name, s.line);
    if (host::kind_of(o.expect + "/last.png") != host::kind::missing) shots.emplace_back("last", 0);
    for (const auto& [name, line] : shots) {
        picture reference;
        std::string error;
        const std::string where = line > 0 ? " (line " + std::to_string(line) + " of " + o.script + ")" : "";
        if (!read_png(o.expect + "/" + name + ".png", reference, error))
            refuse("shot " + name + where + " has no usable reference: " + error, false);
    }
}

// A program that took longer than a time limit; it has been ended.
struct hung_program : std::runtime_error {
    hung_program(const std::string& what, int status) : std::runtime_error(what), status(status) {}
    int status;
};
// genv-run was interrupted by a signal; the program has been ended.
struct interrupted_run : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One run of the program through its script.
class runner {
public:
    runner(const options& o, child& c, gif_writer* gif, verdict& v) : o_(o), c_(c), gif_(gif), v_(v)
    {
        frame_.width = o.width;  // what a shot shows before the first frame: black
        frame_.height = o.height;
        frame_.pixels.assign(static_cast<std::size_t>(o.width) * o.height, 0);
        run_deadline_ = started_ + std::chrono::seconds(o.timeout_s);
        event_deadline_ = std::min(run_deadline_, started_ + std::chrono::seconds(o.event_timeout_s));
    }

    // Runs the steps and closes the program; the verdict is in `v`.
    void run(const std::vector<step>& steps)
    {
        for (const step& s : steps) {
            total_ticks_ += s.what == step::ticks ? s.count : 0;
            if (s.what == step::shot) v_.shots.push_back(shot_result::named(s.name, s.points));
        }
        bool asked_end = false;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            line_ = steps[i].line;
            if (steps[i].what == step::end) {
                check_end(steps[i]);
                asked_end = true;
                break;
            }
            if (!do_step(steps[i])) {
                std::fprintf(stderr, "genv-run: %s ended before line %d of the script (%s)\n",
                             o_.program[0].c_str(), steps[i].line, step_name(steps[i].what));
                const bool may_end = steps.back().what == step::end;
                if (!may_end)
                    v_.raise(status_misbehaved, o_.program[0] + " ended before line "
                                                    + std::to_string(steps[i].line) + " of the script ("
                                                    + step_name(steps[i].what) + ")");
                if (may_end) {
                    check_end(steps.back());
                    asked_end = true;
                }
                break;
            }
        }
        end_progress();
        for (shot_result& s : v_.shots)
            if (!s.taken && s.name != "last") {
                std::fprintf(stderr, "genv-run: shot %s was not taken\n", s.name.c_str());
                v_.raise(status_misbehaved, "shot " + s.name + " was not taken");
            }
        if (!connected_ && !steps.empty())
            std::fprintf(stderr,
                         "genv-run: %s ended without waiting for an event (is it a genv program, built "
                         "against this genv?)\n", o_.program[0].c_str());
        if (!asked_end) close_program();
    }

private:
    // The `end` step: the program has ended by now, with the status asked for.
    void check_end(const step& s)
    {
        end_result e{s.line, s.status, false, -1};
        const bool still_runs = ready();  // it waits for an event: it has not ended
        if (still_runs) {
            std::fprintf(stderr,
                         "genv-run: %s still runs at line %d of the script (end): it was to have ended\n",
                         o_.program[0].c_str(), s.line);
            v_.raise(status_misbehaved, o_.program[0] + " still runs at line " + std::to_string(s.line)
                                            + " of the script (end)");
            v_.ends.push_back(e);
            close_program(false);
            return;
        }
        if (!c_.wait(event_deadline_)) hung("end");
        const exit_info& how = c_.how();
        e.actual = how.status;
        e.ok = how.crash.empty() && how.status >= 0 && (s.status < 0 || how.status == s.status);
        if (!e.ok && how.crash.empty() && !how.killed) {
            v_.raise(status_misbehaved, o_.program[0] + " ended with status " + std::to_string(how.status)
                                            + ", not " + std::to_string(s.status) + " (line "
                                            + std::to_string(s.line) + " of the script, end)");
            std::fprintf(stderr, "genv-run: %s\n", v_.message.c_str());
        }
        v_.ends.push_back(e);
    }

    // Saves the last screen (when `last`) and asks the program to close, a few times
    // while it waits again; it must then end.
    void close_program(bool last = true)
    {
        if (ready()) {
            if (last) shot("last");
            for (int asked = 0; asked < 10 && ready(); ++asked) send({channel::quit, 0, 0, 0});
            if (ready()) {
                c_.kill();
                v_.raise(status_misbehaved,
                         o_.program[0] + " did not end after it was asked to close; ended it");
                std::fprintf(stderr, "genv-run: %s\n", v_.message.c_str());
                return;
            }
        }
        if (!c_.wait(event_deadline_)) {
            if (event_deadline_ >= run_deadline_) hung("end");
            v_.raise(status_misbehaved, o_.program[0] + " did not end within "
                                            + std::to_string(o_.event_timeout_s)
                                            + " s after it was asked to close; ended it");
            std::fprintf(stderr, "genv-run: %s\n", v_.message.c_str());
        }
    }

    // False when the program had ended before the step was done.
    bool do_step(const step& s)
    {
        using channel::message;
        switch (s.what) {
        case step::ticks:
            for (long t = 0; t < s.count; ++t) {
                if (!ready()) return false;
                if (period_ == 0) break;  // no timer runs: the time passes without ticks
                send({channel::tick, 0, 0, 0});
                ++ticks_done_;
                progress();
            }
            return true;
        case step::key:
        case step::type:
            for (std::size_t i = 0; i < s.keys.size(); ++i) {
                const key_def& k = s.keys[i];
                if (!send({channel::key, 1, k.sym, k.unicode})) return false;
                // A program that ends on the press of the step's last key has had it all.
                if (!send({channel::key, 0, k.sym, 0})) return i + 1 == s.keys.size();
            }
            return true;
        case step::keydown:
            return send({channel::key, 1, s.keys[0].sym, s.keys[0].unicode});
        case step::keyup:
            return send({channel::key, 0, s.keys[0].sym, 0});  // SDL 1.2 types nothing on a release
        case step::mousemove:
            pointer_x_ = s.x;
            pointer_y_ = s.y;
            return send({channel::motion, s.x, s.y, 0});
        case step::mousedown:
            return send({channel::button, s.button, pointer_x_, pointer_y_});
        case step::mouseup:
            return send({channel::button, -s.button, pointer_x_, pointer_y_});
        case step::click:
            return send({channel::button, s.button, pointer_x_, pointer_y_})
                   && (send({channel::button, -s.button, pointer_x_, pointer_y_}) || true);
        case step::close:
            return send({channel::quit, 0, 0, 0});
        case step::shot:
            if (!ready()) return false;
            shot(s.name);
            return true;
        case step::end:
            return true;
        }
        return true;
    }

    // Reads what the program sends until it waits for an event (true) or has ended.
    bool ready()
    {
        while (!waiting_ && !ended_) {
            channel::message m{};
            if (!receive(&m, sizeof m)) break;
            connected_ = true;
            if (m.type == channel::wait) {
                period_ = m.a > 0 ? m.a : 0;
                waiting_ = true;
            } else if (m.type == channel::pointer) {
                pointer_x_ = m.a;  // the program moved it: buttons act there
                pointer_y_ = m.b;
            } else if (m.type == channel::frame && m.a == 0 && m.b == 0) {
                // none shown yet: a shot is black
            } else if (m.type == channel::frame && m.a > 0 && m.b > 0 && m.a <= 16383 && m.b <= 32767) {
                picture f;
                f.width = m.a;
                f.height = m.b;
                f.pixels.resize(static_cast<std::size_t>(m.a) * m.b);
                if (!receive(f.pixels.data(), f.pixels.size() * sizeof(std::uint32_t))) break;
                for (std::uint32_t& p : f.pixels) p &= 0xffffff;
                // genv-run's own work is not the program's time.
                const auto before = clock_type::now();
                add_to_gif(f);
                event_deadline_ = std::min(run_deadline_, event_deadline_ + (clock_type::now() - before));
                frame_ = std::move(f);
            } else {
                std::fprintf(stderr, "genv-run: a message genv-run does not know from %s (%d); ending it\n",
                             o_.program[0].c_str(), m.type);
                v_.raise(status_misbehaved, "a message genv-run does not know from " + o_.program[0]);
                c_.kill();
                ended_ = true;
            }
        }
        return waiting_;
    }

    void add_to_gif(const picture& f)
    {
        if (gif_ == nullptr || !gif_->is_open() || gif_full_) return;
        const int ms = o_.gif_delay_cs > 0 ? static_cast<int>(o_.gif_delay_cs * 10)
                       : period_ > 0       ? period_
                                           : 100;
        if (!gif_->add(f, ms)) {
            gif_full_ = true;
            std::fprintf(stderr,
                         "genv-run: the GIF has its %ld frames (--gif-frames); it stops there (line %d of "
                         "the script)\n",
                         o_.gif_frames, line_);
        }
    }

    bool receive(void* data, std::size_t n)
    {
        const child::result r = c_.read(data, n, event_deadline_);
        if (host::interrupted()[0] != '\0')
            throw interrupted_run(std::string("interrupted by ") + host::interrupted());
        switch (r) {
        case child::got:
            return true;
        case child::ended:
            ended_ = true;
            return false;
        case child::timed_out:
            hung(connected_ ? "handle an event" : "connect");
        }
        return false;
    }

    [[noreturn]] void hung(const std::string& what)
    {
        end_progress();
        const bool opened = what == "connect" && c_.connected();  // genv started in it
        c_.kill();
        // The limit that was reached: the deadline waited for is the whole run's when that came
        // first (a wait may return a moment before its deadline by the clock).
        const bool whole = event_deadline_ >= run_deadline_;
        const std::string limit = std::to_string(whole ? o_.timeout_s : o_.event_timeout_s) + " s"
                                  + (whole ? ", the whole run's --timeout" : "") + " (line "
                                  + std::to_string(line_) + " of the script); ended it";
        const std::string& name = o_.program[0];
        if (opened)
            throw hung_program(name + " did not wait for its first event within " + limit
                                   + ": it opened its window but is busy and never waits for an event",
                               status_timed_out);
        if (what == "connect")
            throw hung_program(name + " did not connect within " + limit
                                   + ": it is busy and never waits for an event (is it a genv program, built "
                                     "against this genv?)",
                               status_timed_out);
        if (what == "end") throw hung_program(name + " did not end within " + limit, status_timed_out);
        throw hung_program(name + " did not " + what + " within " + limit
                               + ": it is busy and never waits for the next one",
                           status_timed_out);
    }

    // Sends one event once the program waits; false when it has ended.
    bool send(const channel::message& m)
    {
        if (!ready()) return false;
        waiting_ = false;
        // The program has this long to handle it and wait again.
        event_deadline_
            = std::min(run_deadline_, clock_type::now() + std::chrono::seconds(o_.event_timeout_s));
        if (!c_.write(&m, sizeof m)) ended_ = true;
        return !ended_;
    }

    void shot(const std::string& name)
    {
        // Without an animation the program sends only the frames asked for.
        if (gif_ == nullptr && (!send({channel::send_frame, 0, 0, 0}) || !ready())) return;
        shot_result* r = nullptr;
        for (shot_result& s : v_.shots)
            if (s.name == name) r = &s;
        if (r == nullptr) {
            v_.shots.push_back(shot_result::named(name, 0));
            r = &v_.shots.back();
        }
        const std::string file = o_.out + "/" + name + ".png";
        std::string error;
        if (!write_png(frame_, file, error)) {
            std::fprintf(stderr, "genv-run: cannot save shot %s: %s\n", name.c_str(), error.c_str());
            v_.raise(status_error, "cannot save shot " + name + ": " + error);
            return;
        }
        r->taken = true;
        r->file = file;
        if (o_.expect.empty()) return;
        const std::string ref = o_.expect + "/" + name + ".png";
        picture want, diff;
        if (name == "last" && host::kind_of(ref) == host::kind::missing)
            return;  // not asked for by the script
        r->reference = ref;
        if (!read_png(ref, want, error, frame_.width, frame_.height)) {
            std::fprintf(stderr, "genv-run: shot %s has no reference: %s\n", name.c_str(), error.c_str());
            v_.raise(status_error, "shot " + name + " has no reference: " + error);
            return;
        }
        const difference d = compare(frame_, want, o_.tolerance, diff);
        r->compared = true;
        r->differing = d.same_size ? d.differing : static_cast<long long>(frame_.pixels.size());
        r->share = d.same_size ? d.share : 1.0;
        r->max_channel = d.same_size ? d.max_channel : 255;
        r->first_x = d.first_x;
        r->first_y = d.first_y;
        const bool within = o_.max_differing_share >= 0 ? d.share <= o_.max_differing_share
                                                        : d.differing <= o_.max_differing;
        r->equal = d.same_size && within;
        if (d.same_size && d.differing == 0) return;
        std::string note;
        if (!diff.pixels.empty()) {
            const std::string diff_file = o_.out + "/" + name + ".diff.png";
            if (write_png(diff, diff_file, error)) {
                note = " (" + diff_file + ")";
                r->diff = diff_file;
            } else {
                note = " (" + error + ")";
            }
        }
        const std::string what = describe(d, frame_, want);
        if (r->equal) {
            std::fprintf(stderr, "genv-run: shot %s passes within --max-differing: %s%s\n", name.c_str(),
                         what.c_str(), note.c_str());
            return;
        }
        std::fprintf(stderr, "genv-run: shot %s differs from %s: %s%s\n", name.c_str(), ref.c_str(),
                     what.c_str(), note.c_str());
        v_.raise(status_differs, "shot " + name + " differs from " + ref + ": " + what);
    }

    // "ticks done of ticks asked" on a terminal, once a run takes more than a second.
    void progress()
    {
        if (!terminal_) return;
        const auto now = clock_type::now();
        if (now - started_ < std::chrono::seconds(1) || now - shown_at_ < std::chrono::milliseconds(200))
            return;
        shown_at_ = now;
        progress_shown_ = true;
        std::fprintf(stderr, "\rgenv-run: %ld of %ld ticks", ticks_done_, total_ticks_);
        std::fflush(stderr);
    }
    void end_progress()
    {
        if (progress_shown_) std::fprintf(stderr, "\r%*s\r", 60, "");
        progress_shown_ = false;
    }

    const options& o_;
    child& c_;
    gif_writer* gif_;
    verdict& v_;
    picture frame_;  // the last frame shown
    int period_ = 0;
    int pointer_x_ = 0, pointer_y_ = 0;
    int line_ = 0;
    bool waiting_ = false, ended_ = false, connected_ = false, gif_full_ = false;
    long ticks_done_ = 0, total_ticks_ = 0;
    const bool terminal_ = stderr_is_terminal();
    bool progress_shown_ = false;
    const clock_type::time_point started_ = clock_type::now();
    clock_type::time_point run_deadline_, event_deadline_;
    clock_type::time_point shown_at_{};
};

// Runs the program through the script: the verdict.
verdict run(const options& o, const std::vector<step>& steps)
{
    verdict v;
    gif_writer gif;
    std::string error;
    if (!o.gif.empty() && !gif.open(o.gif, o.gif_frames, o.gif_scale, o.gif_width, error)) {
        v.raise(status_error, "--gif: cannot write " + error);
        return v;
    }
    host::staged_file output(o.output);
    if (!output.open(error)) {
        v.raise(status_error, "--output: cannot write " + error);
        return v;
    }
    output_sink sink;
    sink.file = output.file();
    sink.limit = o.output_limit;
    child c;
    // What the program may not see: the run's own folders (its references, its shots,
    // the script's, the files it writes).
    box_settings box = o.box;
    for (const std::string& f : {o.script, o.output, o.result, o.gif, o.input})
        if (!f.empty()) box.hidden.push_back(folder_of(f));
    box.hidden.push_back(o.out);
    if (!o.expect.empty()) box.hidden.push_back(o.expect);
    // Every frame when they make an animation; else only those shot, when asked for.
    const std::string value = std::to_string(o.width) + "x" + std::to_string(o.height) + " "
                              + (o.gif.empty() ? channel::asked_frames : channel::all_frames) + " "
                              + c.prefix();
    bool not_found = false;
    if (!c.start(o.program, channel::variable, value, o.input, &sink, box, error, not_found)) {
        output.abandon();
        gif.abandon();
        v.raise(status_not_started, error);
        return v;
    }
    v.started = true;
    try {
        runner r(o, c, o.gif.empty() ? nullptr : &gif, v);
        r.run(steps);
    } catch (const hung_program& e) {
        v.raise(e.status, e.what());
    } catch (const interrupted_run& e) {
        v.raise(status_error, e.what());
    }
    c.kill();
    c.finish_output();
    v.how = c.how();
    v.ended = v.how.ended;
    if (!v.how.limit.empty() && host::interrupted()[0] == '\0') {
        // A limit is the reason, whatever the script saw of the program's end.
        v.status = status_misbehaved;
        v.message = o.program[0] + " " + v.how.limit;
        std::fprintf(stderr, "genv-run: %s; ended it\n", v.message.c_str());
    }
    if (host::interrupted()[0] != '\0') {
        v.raise(status_error, std::string("interrupted by ") + host::interrupted());
        output.abandon();
        gif.abandon();
        return v;
    }
    if (!v.how.crash.empty() && !v.how.killed)
        v.raise(status_misbehaved, o.program[0] + " crashed: " + v.how.crash + " (" + v.how.signal + ")");
    // What it printed: kept apart, capped.
    v.output_bytes = sink.kept + sink.dropped;
    v.output_truncated = sink.dropped > 0;
    if (sink.dropped > 0 && output.file() != nullptr)
        std::fprintf(output.file(),
                     "\n[genv-run: %lld more bytes dropped: the output is kept up to %lld bytes "
                     "(--output-limit)]\n",
                     sink.dropped, sink.limit);
    if (sink.failed || !output.commit(error)) {
        v.raise(status_error, "--output: cannot write " + (error.empty() ? o.output : error));
    } else {
        v.output_file = o.output;
    }
    if (gif.is_open() && !gif.close(error)) v.raise(status_error, "cannot write the GIF " + error);
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const int kept = keeper_main(argc, argv); kept >= 0) return kept;  // inside the box
    host::catch_signals();
    const std::vector<std::string> args = host::arguments(argc, argv);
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
