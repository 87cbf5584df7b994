// main.cpp - genv-run: runs a genv program without a display, step by step from a
// script, and saves or checks what its screen shows.
//
// The program runs as built, unchanged: genv-run starts it with GENV_RUN in its
// environment, and genv, seeing it, opens no window and takes its events from
// genv-run and sends it every frame shown (genv/src/run/scripted.cpp). Each event, timer
// ticks among them, is sent only when the program asks for its next one, that is once
// it has handled the one before, so a script gives the same frames on every machine.
#include <cstdint>     // std::uint32_t
#include <cstdio>      // std::fprintf, std::fputs
#include <exception>   // std::exception
#include <stdexcept>   // std::runtime_error
#include <filesystem>  // std::filesystem::create_directories, is_directory
#include <chrono>      // std::chrono::steady_clock
#include <cstdlib>     // std::strtol
#include <string>      // std::string
#include <vector>      // std::vector

#include "child.hpp"        // child, stderr_is_terminal
#include "pictures.hpp"     // picture, write_png, read_png, compare, gif_writer
#include "run/channel.hpp"  // message, kinds
#include "script.hpp"       // read_script, step

namespace {

using namespace genv_run;
namespace channel = genv::run_channel;
namespace fs = std::filesystem;

// Exit statuses of genv-run's own (the program's pass through).
constexpr int status_differs = 1;    // a shot differs from its reference, or a file failed
constexpr int status_usage = 2;      // bad options or script; nothing was run
constexpr int status_timed_out = 124;  // the program hung and was ended

const char* const help_text = R"(NAME
    genv-run - run a genv program without a display, from a script, and save
    or check what its screen shows

SYNOPSIS
    genv-run [--size WxH] --script FILE [--out DIR] [--gif FILE] [--expect DIR]
             [--timeout SECONDS] [--] PROGRAM [ARGS...]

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

OPTIONS
    --size WxH       the virtual screen: what primary_screen_size() gives the
                     program (default 1920x1080; at most 16383x32767)
    --script FILE    the steps to run (below)
    --out DIR        where shots go (default: the current folder; made if missing)
    --gif FILE       also write an animated GIF of every frame the program shows,
                     each lasting the timer's period (100 ms while no timer
                     runs); exact colours where a frame has at most 256
    --expect DIR     compare each shot exactly with DIR/NAME.png; a difference
                     names the shot and its first differing pixel and writes
                     OUT/NAME.diff.png (differing pixels red); a missing
                     reference is an error
    --timeout SECONDS
                     the longest the program may take to handle one event, or to
                     end once asked (default 60); then it is ended
    --help           this text

SCRIPT
    One step a line; '#' starts a comment. Key names are X key names: a letter or
    digit itself, plus, minus, space, Return, BackSpace, Escape, Left, F1,
    aacute, odoubleacute, Udoubleacute ... A key types what its name says; no
    Shift is pressed for capitals unless the script presses it.
        ticks N          N timer ticks, one each time the program waits (none
                         while its timer is stopped)
        key K...         press and release each key in turn
        keydown K        press a key
        keyup K          release a key
        type "TEXT"      press and release a key for each character (UTF-8)
        mousemove X Y    move the pointer to (X, Y), window pixels
        mousedown B      press mouse button B (1 left, 2 middle, 3 right,
                         4 and 5 the wheel)
        mouseup B        release it
        click B          press and release it
        close            the window-close request
        shot NAME        save the screen as OUT/NAME.png (NAME: letters,
                         digits, '.', '-', '_'): the last frame the program
                         showed; black, of --size, before its first

EXIT STATUS
    The program's own status (128 + N when signal N ended it); or
    1    a shot differed from its reference, had none, or could not be
         written (the program's status when that is not 0)
    2    bad options or a bad script (the program did not start)
    124  the program did not handle an event, or did not end, in time
    126, 127  the program could not be started, or was not found

EXAMPLE
    printf 'ticks 50\nshot swing\nkey plus\nticks 50\nshot heavy\n' >demo.txt
    genv-run --script demo.txt --out shots --gif shots/demo.gif -- spring
    genv-run --script demo.txt --out check --expect shots -- spring
)";

[[noreturn]] void usage_error(const std::string& what)
{
    std::fprintf(stderr, "genv-run: %s\nTry 'genv-run --help'.\n", what.c_str());
    std::exit(status_usage);
}

struct options {
    int width = 1920, height = 1080;
    std::string script, out = ".", gif, expect;
    long timeout_s = 60;
    std::vector<std::string> program;
};

options parse_options(int argc, char** argv)
{
    options o;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i], value;
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(help_text, stdout);
            std::exit(0);
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        const auto eq = arg.find('=');
        const bool inline_value = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
        if (inline_value) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
        }
        const bool takes_value = arg == "--size" || arg == "--script" || arg == "--out" || arg == "--gif"
                                 || arg == "--expect" || arg == "--timeout";
        if (!takes_value) usage_error("unknown option " + arg);
        if (!inline_value) {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            value = argv[++i];
        }
        char* end = nullptr;
        if (arg == "--size") {
            const long w = std::strtol(value.c_str(), &end, 10);
            const long h = *end == 'x' ? std::strtol(end + 1, &end, 10) : 0;
            if (*end != '\0' || w < 1 || h < 1 || w > 16383 || h > 32767)
                usage_error("--size takes WIDTHxHEIGHT, 1x1 to 16383x32767, not \"" + value + "\"");
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (arg == "--timeout") {
            o.timeout_s = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || o.timeout_s < 1 || o.timeout_s > 86400)
                usage_error("--timeout takes whole seconds, 1 to 86400, not \"" + value + "\"");
        } else if (value.empty()) {
            usage_error(arg + " needs a value");
        } else {
            (arg == "--script" ? o.script : arg == "--out" ? o.out : arg == "--gif" ? o.gif : o.expect) = value;
        }
    }
    for (; i < argc; ++i) o.program.push_back(argv[i]);
    if (o.script.empty()) usage_error("--script FILE is required");
    if (o.program.empty()) usage_error("no PROGRAM to run");
    return o;
}

// A program that took longer than --timeout; it has been ended.
struct hung_program : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One run of the program through its script.
class runner {
public:
    runner(const options& o, child& c, gif_writer* gif) : o_(o), c_(c), gif_(gif)
    {
        frame_.width = o.width;  // what a shot shows before the first frame: black
        frame_.height = o.height;
        frame_.pixels.assign(static_cast<std::size_t>(o.width) * o.height, 0);
    }

    // Runs the steps; then the program's exit status, or genv-run's.
    int run(const std::vector<step>& steps)
    {
        for (const step& s : steps) total_ticks_ += s.what == step::ticks ? s.count : 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            line_ = steps[i].line;
            if (!do_step(steps[i]) && i + 1 < steps.size()) {
                std::fprintf(stderr, "genv-run: %s ended before line %d of the script (%s)\n",
                             o_.program[0].c_str(), steps[i + 1].line, step_name(steps[i + 1].what));
                for (std::size_t j = i + 1; j < steps.size(); ++j)
                    if (steps[j].what == step::shot && !o_.expect.empty()) {
                        std::fprintf(stderr, "genv-run: shot %s was not taken\n", steps[j].name.c_str());
                        failed_ = true;
                    }
                break;
            }
        }
        end_progress();
        if (!ended_ && ready()) {
            shot("last");
            send({channel::quit, 0, 0, 0});
            while (ready()) send({channel::quit, 0, 0, 0});  // it waits again: ask again
        }
        if (!connected_ && !steps.empty())
            std::fprintf(stderr, "genv-run: %s ended without waiting for an event (is it a genv program, built "
                         "against this genv?)\n", o_.program[0].c_str());
        bool timed_out = false;
        const int status = c_.wait(o_.timeout_s * 1000, timed_out);
        if (timed_out) hung("end once asked to close");
        return failed_ && status == 0 ? status_differs : status;
    }

private:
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
            for (const key_def& k : s.keys)
                if (!send({channel::key, 1, k.sym, k.unicode}) || !send({channel::key, 0, k.sym, 0})) return false;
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
                   && send({channel::button, -s.button, pointer_x_, pointer_y_});
        case step::close:
            return send({channel::quit, 0, 0, 0});
        case step::shot:
            if (!ready()) return false;
            shot(s.name);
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
                if (gif_ != nullptr) gif_->add(f, period_ > 0 ? period_ : 100);
                frame_ = std::move(f);
            } else {
                std::fprintf(stderr, "genv-run: a message genv-run does not know from %s (%d); ending it\n",
                             o_.program[0].c_str(), m.type);
                c_.kill();
                ended_ = true;
            }
        }
        return waiting_;
    }

    bool receive(void* data, std::size_t n)
    {
        switch (c_.read(data, n, o_.timeout_s * 1000)) {
        case child::got:
            return true;
        case child::ended:
            ended_ = true;
            return false;
        case child::timed_out:
            hung(connected_ ? "handle an event" : "connect (is it a genv program, built against this genv?)");
        }
        return false;
    }

    [[noreturn]] void hung(const char* what)
    {
        end_progress();
        c_.kill();
        throw hung_program(o_.program[0] + " did not " + what + " within " + std::to_string(o_.timeout_s)
                           + " s (line " + std::to_string(line_) + " of the script); ended it");
    }

    // Sends one event once the program waits; false when it has ended.
    bool send(const channel::message& m)
    {
        if (!ready()) return false;
        waiting_ = false;
        if (!c_.write(&m, sizeof m)) ended_ = true;
        return !ended_;
    }

    void shot(const std::string& name)
    {
        // Without an animation the program sends only the frames asked for.
        if (gif_ == nullptr && (!send({channel::send_frame, 0, 0, 0}) || !ready())) return;
        const std::string file = (fs::path(o_.out) / (name + ".png")).string();
        std::string error;
        if (!write_png(frame_, file, error)) {
            std::fprintf(stderr, "genv-run: cannot save shot %s: %s\n", name.c_str(), error.c_str());
            failed_ = true;
        }
        if (o_.expect.empty()) return;
        const std::string ref = (fs::path(o_.expect) / (name + ".png")).string();
        picture want, diff;
        if (!read_png(ref, want, error)) {
            std::fprintf(stderr, "genv-run: shot %s has no reference: %s\n", name.c_str(), error.c_str());
            failed_ = true;
            return;
        }
        const std::string what = compare(frame_, want, diff);
        if (what.empty()) return;
        failed_ = true;
        std::string note;
        if (!diff.pixels.empty()) {
            const std::string diff_file = (fs::path(o_.out) / (name + ".diff.png")).string();
            note = write_png(diff, diff_file, error) ? " (" + diff_file + ")" : " (" + error + ")";
        }
        std::fprintf(stderr, "genv-run: shot %s differs from %s: %s%s\n", name.c_str(), ref.c_str(), what.c_str(),
                     note.c_str());
    }

    // "ticks done of ticks asked" on a terminal, once a run takes more than a second.
    void progress()
    {
        if (!terminal_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - started_ < std::chrono::seconds(1) || now - shown_at_ < std::chrono::milliseconds(200)) return;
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
    picture frame_;  // the last frame shown
    int period_ = 0;
    int pointer_x_ = 0, pointer_y_ = 0;
    int line_ = 0;
    bool waiting_ = false, ended_ = false, connected_ = false, failed_ = false;
    long ticks_done_ = 0, total_ticks_ = 0;
    const bool terminal_ = stderr_is_terminal();
    bool progress_shown_ = false;
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point shown_at_{};
};

}  // namespace

int main(int argc, char** argv)
{
    const options o = parse_options(argc, argv);
    std::vector<step> steps;
    try {
        steps = read_script(o.script);
    } catch (const script_error& e) {
        std::fprintf(stderr, "genv-run: %s\n", e.what());
        return status_usage;
    }
    std::error_code ec;
    if (!o.expect.empty() && !fs::is_directory(o.expect, ec)) usage_error("--expect: no folder " + o.expect);
    fs::create_directories(o.out, ec);
    if (!fs::is_directory(o.out, ec)) usage_error("--out: cannot make the folder " + o.out);
    gif_writer gif;
    std::string error;
    if (!o.gif.empty() && !gif.open(o.gif, error)) usage_error("--gif: cannot write " + error);

    try {
        child c;
        int status = 0;
        // Every frame when they make an animation; else only those shot, when asked for.
        const std::string value = std::to_string(o.width) + "x" + std::to_string(o.height) + " "
                                  + (o.gif.empty() ? genv::run_channel::asked_frames : genv::run_channel::all_frames)
                                  + " " + c.prefix();
        if (!c.start(o.program, genv::run_channel::variable, value, error, status)) {
            std::fprintf(stderr, "genv-run: %s\n", error.c_str());
            return status;
        }
        runner r(o, c, o.gif.empty() ? nullptr : &gif);
        status = r.run(steps);
        if (!gif.close(error)) {
            std::fprintf(stderr, "genv-run: cannot write the GIF %s\n", error.c_str());
            if (status == 0) status = status_differs;
        }
        return status;
    } catch (const hung_program& e) {
        std::fprintf(stderr, "genv-run: %s\n", e.what());
        gif.close(error);  // what was shown until then
        return status_timed_out;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "genv-run: %s\n", e.what());
        return status_differs;
    }
}
