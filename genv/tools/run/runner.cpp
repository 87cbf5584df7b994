// runner.cpp - one run of the program through its script.
//
// The program runs as built, unchanged: genv-run starts it with GENV_RUN in its
// environment, and genv, seeing it, opens no window and takes its events from
// genv-run and sends it every frame shown (genv/src/run/scripted.cpp). Each event, timer
// ticks among them, is sent only when the program asks for its next one, that is once
// it has handled the one before, so a script gives the same frames on every machine.
//
// SPDX-License-Identifier: Zlib
#include "runner.hpp"

#include <algorithm>  // std::min
#include <chrono>     // std::chrono
#include <cstdint>    // std::uint32_t
#include <cstdio>     // std::fprintf
#include <stdexcept>  // std::runtime_error
#include <string>     // std::string

#include "child.hpp"        // child, output_sink, stderr_is_terminal
#include "clashes.hpp"      // folder_of
#include "common/os.hpp"    // interrupted
#include "host.hpp"         // host::staged_file, kind_of
#include "pictures.hpp"     // picture, gif_writer
#include "run/channel.hpp"  // message, kinds
#include "shots.hpp"        // save_shot

namespace genv_run {

namespace {

namespace channel = genv::run_channel;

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
                         "against this genv?)\n",
                         o_.program[0].c_str());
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
        case step::keydown: return send({channel::key, 1, s.keys[0].sym, s.keys[0].unicode});
        case step::keyup:
            return send({channel::key, 0, s.keys[0].sym, 0});  // SDL 1.2 types nothing on a release
        case step::mousemove:
            pointer_x_ = s.x;
            pointer_y_ = s.y;
            return send({channel::motion, s.x, s.y, 0});
        case step::mousedown: return send({channel::button, s.button, pointer_x_, pointer_y_});
        case step::mouseup: return send({channel::button, -s.button, pointer_x_, pointer_y_});
        case step::click:
            return send({channel::button, s.button, pointer_x_, pointer_y_})
                   && (send({channel::button, -s.button, pointer_x_, pointer_y_}) || true);
        case step::close: return send({channel::quit, 0, 0, 0});
        case step::shot:
            if (!ready()) return false;
            shot(s.name);
            return true;
        case step::end: return true;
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
        if (genv::tools::interrupted()[0] != '\0')
            throw interrupted_run(std::string("interrupted by ") + genv::tools::interrupted());
        switch (r) {
        case child::got: return true;
        case child::ended: ended_ = true; return false;
        case child::timed_out: hung(connected_ ? "handle an event" : "connect");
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
        event_deadline_ =
            std::min(run_deadline_, clock_type::now() + std::chrono::seconds(o_.event_timeout_s));
        if (!c_.write(&m, sizeof m)) ended_ = true;
        return !ended_;
    }

    void shot(const std::string& name)
    {
        // Without an animation the program sends only the frames asked for.
        if (gif_ == nullptr && (!send({channel::send_frame, 0, 0, 0}) || !ready())) return;
        save_shot(o_, frame_, name, v_);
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

}  // namespace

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
    if (!v.how.limit.empty() && genv::tools::interrupted()[0] == '\0') {
        // A limit is the reason, whatever the script saw of the program's end.
        v.status = status_misbehaved;
        v.message = o.program[0] + " " + v.how.limit;
        std::fprintf(stderr, "genv-run: %s; ended it\n", v.message.c_str());
    }
    if (genv::tools::interrupted()[0] != '\0') {
        v.raise(status_error, std::string("interrupted by ") + genv::tools::interrupted());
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

}  // namespace genv_run
