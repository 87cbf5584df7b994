// faults_test.cpp - the real spring program under hostile conditions: bursts of key
// presses faster than the frames, a mouse storm, and its X server going away.
//
// The program's own screen here is 1920x1080; the X server that is killed is a second,
// private one started by the test.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST_F

#include <fcntl.h>   // fcntl, F_SETFD, O_CLOEXEC
#include <poll.h>    // poll
#include <signal.h>  // kill, SIGTERM
#include <unistd.h>  // pipe2, read, close, unlink

#include <chrono>     // std::chrono_literals, steady_clock
#include <cstdint>    // std::uint32_t
#include <cstdio>     // std::printf
#include <cstdlib>    // std::getenv, setenv, unsetenv, mkstemp
#include <fstream>    // std::ifstream
#include <iterator>   // std::istreambuf_iterator
#include <optional>   // std::optional
#include <sstream>    // std::ostringstream
#include <stdexcept>  // std::runtime_error, std::logic_error
#include <string>     // std::string
#include <thread>     // std::this_thread::sleep_for
#include <vector>     // std::vector

#include "graphics.hpp"  // genv::canvas, move_to, color, text
#include "probe.hpp"     // probe, rgb
#include "process.hpp"   // child_process
#include "spring.hpp"    // Ball, Demo, key_command, mass_text, damping_text, the panel's lines
#include "xserver.hpp"   // xserver, screen_image, xdotool

#ifndef SPRING_BINARY
#error "SPRING_BINARY must name the spring executable"
#endif

namespace {

using namespace std::chrono_literals;
using genv_test::child_process;
using genv_test::rgb;
using genv_test::screen_image;
using genv_test::xdotool;

// Bounds that only catch a hang; a sanitized build runs slowly.
constexpr auto bound = 60s;

constexpr std::uint32_t white = 0xffffff;
// The built-in font: 8 pixels per character, rows pen_y - 13 .. pen_y + 3.
constexpr int cell_width = 8, cell_above = 13, cell_below = 3;

// The panel's line that shows this value (spring's own table).
const Panel_line& line_of(Panel_line::Value value)
{
    for (const Panel_line& line : panel_lines)
        if (line.value == value) return line;
    throw std::logic_error("no panel line shows this value");
}
const Panel_line& mass_line = line_of(Panel_line::mass);
const Panel_line& damping_line = line_of(Panel_line::damping);

// Empty when the screen shows `line` with this value: every pixel white in the text drawn
// white on black is white on the screen, and the cells after the text hold no white (the
// plots' white mirror image may run through the black ones, so those are not compared).
// Otherwise names the first pixel that differs.
std::string line_difference(const screen_image& img, const Panel_line& line, const std::string& value)
{
    const std::string s = line.label + value + line.after;
    const int W = img.width, x0 = panel_x(line, W), top = line.y - cell_above, bottom = line.y + cell_below;
    genv::canvas want(W, panel_rows);
    want << genv::move_to(x0, line.y) << genv::color(255, 255, 255) << genv::text(s);
    const int end = x0 + cell_width * static_cast<int>(s.size());
    std::ostringstream os;
    int lit = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < W; ++x) {
            if ((genv_test::probe::pixel(want, x, y) & 0xffffff) != white) continue;
            ++lit;
            if (img.at(x, y) != white) {
                os << "'" << s << "': pixel (" << x << ", " << y << ") is " << rgb(img.at(x, y))
                   << ", want white";
                return os.str();
            }
        }
    if (lit == 0) return "'" + s + "' draws nothing";
    for (int y = top; y <= bottom; ++y)
        for (int x = end; x < end + 4 * cell_width && x < W; ++x)
            if (img.at(x, y) == white) {
                os << "'" << s << "': pixel (" << x << ", " << y << ") after the text is white";
                return os.str();
            }
    return "";
}

// A screen image of `c`'s pixels.
screen_image image_of(const genv::canvas& c, int w, int h)
{
    screen_image img;
    img.width = w;
    img.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.pixels.push_back(genv_test::probe::pixel(c, x, y) & 0xffffff);
    return img;
}

// Whether two captures differ below the panel: the plots have scrolled.
bool plots_moved(const screen_image& a, const screen_image& b)
{
    for (int y = panel_rows; y < a.height && y < b.height; ++y)
        for (int x = 0; x < a.width && x < b.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return true;
    return false;
}

// Polls until two captures half a second apart differ below the panel; false after the bound.
bool frames_run(genv_test::xserver& x)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    screen_image before = x.root_pixels();
    for (;;) {
        std::this_thread::sleep_for(500ms);
        screen_image now = x.root_pixels();
        if (plots_moved(before, now)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        before = std::move(now);
    }
}

// The xdotool key names of key codes.
std::vector<std::string> key_names(const std::string& keys)
{
    std::vector<std::string> names;
    for (char k : keys) names.push_back(k == '+' ? "plus" : k == '-' ? "minus" : std::string(1, k));
    return names;
}

// A ball as the program starts it, after these key codes.
Ball after_keys(const std::string& keys)
{
    Demo d = start_demo(1920, 1080);
    for (char k : keys) key_command(d, k);
    return d.ball;
}

class SpringUnderStress : public ::testing::Test {
protected:
    void SetUp() override
    {
        spring.emplace(std::vector<std::string>{SPRING_BINARY});
        ASSERT_TRUE(x.wait_for_client_window(spring->pid(), bound)) << "spring mapped no window";
        ASSERT_TRUE(wait_for_line(mass_line, "1")) << difference;
    }

    void TearDown() override
    {
        if (spring && spring->running()) spring->kill();
        x.wait_until_no_window(bound);
    }

    // Polls the screen until it shows `line` with `value`; false after the bound, with
    // the last difference in `difference`.
    bool wait_for_line(const Panel_line& line, const std::string& value)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            difference = line_difference(x.root_pixels(), line, value);
            if (difference.empty()) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(50ms);
        }
    }

    genv_test::xserver x;
    std::optional<child_process> spring;
    std::string difference;
};

TEST_F(SpringUnderStress, KeyBurstsAreAppliedInFullAndInOrder)
{
    // 110 plus and 90 minus in one burst: pairs first, so the mass 2^20 is reached only by
    // the last key; a lost plus shows 2^19, a lost minus 2^21.
    std::string mass_keys;
    for (int i = 0; i < 90; ++i) mass_keys += "+-";
    mass_keys += std::string(20, '+');
    // Then 90 s and 110 w: the damping's sum is rounded step by step, so this order shows
    // 20 % and the reverse one 19 %; again the last key reaches it.
    const std::string damping_keys = std::string(90, 's') + std::string(110, 'w');
    ASSERT_EQ(mass_keys.size(), 200u);
    ASSERT_EQ(damping_keys.size(), 200u);

    const std::string mass = mass_text(after_keys(mass_keys).mass()).str;
    ASSERT_EQ(mass, "1.04858e+06");
    const std::string damping = damping_text(after_keys(damping_keys).damping()).str;
    const std::string reversed =
        damping_text(after_keys(std::string(damping_keys.rbegin(), damping_keys.rend())).damping()).str;
    ASSERT_EQ(damping, "20");
    ASSERT_EQ(reversed, "19");

    // The comparison tells the expected lines from their neighbours.
    const int W = x.screen_width();
    struct near_miss {
        const Panel_line& line;
        std::string want, shown;
    };
    const near_miss misses[] = {
        {mass_line, mass, "524288"},       {mass_line, mass, "2.09715e+06"}, {mass_line, "2", "20"},
        {damping_line, damping, reversed}, {damping_line, damping, "21"},    {damping_line, damping, "200"},
    };
    for (const near_miss& m : misses) {
        genv::canvas shown(W, panel_rows);
        shown << genv::move_to(panel_x(m.line, W), m.line.y) << genv::color(255, 255, 255)
              << genv::text(m.line.label + m.shown + m.line.after);
        EXPECT_NE(line_difference(image_of(shown, W, panel_rows), m.line, m.want), "") << m.shown;
    }

    // xdotool returns once it has sent the last key: the program has them all from then on.
    std::vector<std::string> args{"key", "--delay", "5"};
    for (const std::string& k : key_names(mass_keys)) args.push_back(k);
    ASSERT_EQ(xdotool(args), 0);
    ASSERT_TRUE(wait_for_line(mass_line, mass)) << difference;

    args.resize(3);
    for (const std::string& k : key_names(damping_keys)) args.push_back(k);
    ASSERT_EQ(xdotool(args), 0);
    ASSERT_TRUE(wait_for_line(damping_line, damping)) << difference;
    ASSERT_TRUE(wait_for_line(mass_line, mass)) << difference;

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(spring->wait_exit(bound), std::optional<int>(0));
}

TEST_F(SpringUnderStress, MouseStormDoesNotStopTheFrames)
{
    // 400 moves all over the screen, 10 ms apart, with a click of every button (the
    // wheel's included) after every 40th.
    const int W = x.screen_width(), H = x.screen_height();
    std::vector<std::string> storm{"xdotool"};
    for (int i = 0; i < 400; ++i) {
        storm.insert(storm.end(),
                     {"mousemove", std::to_string(i * 97 % W), std::to_string(i * 61 % H), "sleep", "0.01"});
        if (i % 40 == 39) storm.insert(storm.end(), {"click", std::to_string(i / 40 % 5 + 1)});
    }
    child_process mouse(storm);
    EXPECT_TRUE(frames_run(x)) << "the frames stopped during the storm";
    EXPECT_TRUE(mouse.running()) << "the storm was over before the frames were looked at";
    EXPECT_EQ(mouse.wait_exit(bound), std::optional<int>(0));
    EXPECT_TRUE(frames_run(x)) << "the frames stopped after the storm";

    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(spring->wait_exit(bound), std::optional<int>(0));
}

// A new empty file in /tmp, removed with this object.
class temp_file {
public:
    temp_file()
    {
        char name[] = "/tmp/spring_faults.XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) throw std::runtime_error("mkstemp failed");
        close(fd);
        path = name;
    }
    ~temp_file() { unlink(path.c_str()); }
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;

    std::string contents() const
    {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string path;
};

// An Xvfb of its own on a free display: it writes the display's number into a pipe once
// it accepts connections (-displayfd).
class private_xvfb {
public:
    // Starts the server with a screen of `size` ("640x480"); throws when that fails.
    explicit private_xvfb(const std::string& size)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        fcntl(fds[1], F_SETFD, 0);  // the server inherits the writing end only
        try {
            // Its messages (a line for every display number that is taken) go to the log.
            server.emplace(std::vector<std::string>{"sh", "-c", "exec Xvfb \"$@\" >\"$0\" 2>&1", log.path,
                                                    "-screen", "0", size + "x24", "-nolisten", "tcp",
                                                    "-noreset", "-displayfd", std::to_string(fds[1])});
        } catch (...) {
            close(fds[0]);
            close(fds[1]);
            throw;
        }
        close(fds[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (number.empty() || number.back() != '\n') {
            pollfd p{fds[0], POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            char c;
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1
                || read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
        close(fds[0]);
        if (number.size() < 2 || number.back() != '\n')
            throw std::runtime_error("Xvfb did not come up; its output:\n" + log.contents());
        name = ":" + number.substr(0, number.size() - 1);
    }

    // Ends the server: SIGTERM, then SIGKILL if it is still there after the bound.
    void stop()
    {
        if (!server->running()) return;
        ::kill(server->pid(), SIGTERM);
        if (!server->wait_exit(10s)) server->kill();
    }

    temp_file log;
    std::optional<child_process> server;
    std::string name;  // the display, ":N"
};

// Names another X server than the test's own in $DISPLAY while it lives, so that a
// connection made meanwhile goes there.
class display_override {
public:
    explicit display_override(const std::string& display)
    {
        const char* own = std::getenv("DISPLAY");
        if (own) saved = own;
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~display_override()
    {
        if (saved) setenv("DISPLAY", saved->c_str(), 1);
        else unsetenv("DISPLAY");
    }
    display_override(const display_override&) = delete;
    display_override& operator=(const display_override&) = delete;

private:
    std::optional<std::string> saved;
};

TEST(SpringLosingItsServer, EndsAtOnceWithStatusOne)
{
    private_xvfb xvfb("640x480");
    // The program's error output goes to a file; the shell replaces itself with it.
    const temp_file err_file;
    child_process spring(
        {"env", "DISPLAY=" + xvfb.name, "sh", "-c", "exec \"$0\" 2>\"$1\"", SPRING_BINARY, err_file.path});
    {
        std::optional<genv_test::xserver> x;
        {
            display_override on(xvfb.name);
            x.emplace();
        }
        ASSERT_TRUE(x->wait_for_client_window(spring.pid(), bound)) << "spring mapped no window";
        ASSERT_TRUE(frames_run(*x)) << "no frames on " << xvfb.name;
    }  // the test's own connection closes before the server goes

    const auto killed = std::chrono::steady_clock::now();
    xvfb.stop();
    // genv's handler of a lost connection reports it and ends the process with 1, on
    // either SDL 1.2 (sdl12-compat left alone spins or aborts). The bound catches a
    // program that hangs or spins instead; how long it took is only reported.
    const std::optional<int> status = spring.wait_exit(20s);
    std::printf("spring ended %.3f s after its X server was told to stop\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count());
    const std::string err = err_file.contents();
    ASSERT_TRUE(status) << "spring still runs after its X server ended";
    EXPECT_EQ(*status, 1) << err;
    // "genv: lost the connection to the X server ":N"".
    EXPECT_NE(err.find("X server \"" + xvfb.name + "\""), std::string::npos) << err;
}

}  // namespace
