// examples_test.cpp - every learner's example in examples/, built against the installed
// package (once with CMake, once with pkg-config), run on a 640x480 screen of its own,
// driven by xdotool as scripts.txt says, and its window compared pixel for pixel with
// examples/<name>.png. (The browser tests drive the examples' pages with the same scripts.)
//
// The examples' timers run through tick_shim (LD_PRELOAD): a tick fires only when the
// test allows one more, and the shim reports when the program has nothing left to do,
// so each frame is the same on every run however fast the machine is. Input ends with
// a Pause press that the shim counts, so the test knows when all of it was handled.
//
// The examples that write TrueType text run once more with TrueType fonts that cannot
// be opened; they fall back to the built-in font, and their frames are compared with
// tests/examples/no_font/<name>.png.
//
// With GENV_UPDATE_REFERENCES=1 in the environment the CMake-built runs write their
// frames to the reference files instead of comparing.
#include <gtest/gtest.h>  // TEST_P, INSTANTIATE_TEST_SUITE_P

#include <X11/Xlib.h>  // XChangeKeyboardControl

#include <chrono>      // std::chrono_literals
#include <cstdio>      // std::popen, std::fread
#include <cstdlib>     // std::getenv, mkdtemp
#include <filesystem>  // std::filesystem::directory_iterator, remove_all
#include <fstream>     // std::ifstream, std::ofstream
#include <optional>    // std::optional
#include <set>         // std::set
#include <sstream>     // std::ostringstream, std::istringstream
#include <string>      // std::string
#include <thread>      // std::this_thread::sleep_for
#include <vector>      // std::vector

#include "process.hpp"  // child_process, run_program
#include "xserver.hpp"  // xserver, xdotool, screen_image

#if !defined(EXAMPLES_SOURCE_DIR) || !defined(EXAMPLES_BINARY_DIR) || !defined(TICK_SHIM) \
    || !defined(NO_FONT_REFERENCE_DIR) || !defined(EXAMPLES_SCRIPTS)
#error "EXAMPLES_SOURCE_DIR, EXAMPLES_BINARY_DIR, NO_FONT_REFERENCE_DIR, EXAMPLES_SCRIPTS and TICK_SHIM must be defined"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using genv_test::screen_image;
using genv_test::xdotool;

// Bounds that only catch a hang; a sanitized build starts slowly.
constexpr auto start_bound = 60s;
constexpr auto step_bound = 60s;

// One thing the test does: let `ticks` more timer ticks run, or send `input` (xdotool
// arguments) and wait until the program has handled it.
struct step {
    long ticks;
    std::vector<std::string> input;
};

struct script {
    std::string name;          // examples/<name>.cpp
    std::vector<step> steps;
    bool close_window;         // end it with a window-manager close (else Esc)
    bool uses_fonts = false;   // also run it without TrueType fonts
};

// Reads the scripts (their format is described at the top of the file). On a mistake
// `error` names the line and the result is empty.
std::vector<script> read_scripts(const std::string& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) error = "cannot read " + file;
    std::vector<script> out;
    std::string line;
    for (int number = 1; error.empty() && std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        const auto fail = [&](const std::string& what) { error = file + ":" + std::to_string(number) + ": " + what; };
        if (line[0] != ' ' && line[0] != '\t') {
            std::string end, fonts, extra;
            words >> end >> fonts >> extra;
            if ((end != "close" && end != "escape") || (!fonts.empty() && fonts != "fonts") || !extra.empty())
                fail("expected NAME close|escape [fonts]");
            out.push_back({first, {}, end == "close", !fonts.empty()});
        } else if (out.empty()) {
            fail("a step before the first example");
        } else if (first == "ticks") {
            long n = 0;
            if (!(words >> n) || n <= 0) fail("expected ticks N");
            out.back().steps.push_back({n, {}});
        } else if (first == "input") {
            std::vector<std::string> args;
            for (std::string w; words >> w;) args.push_back(w);
            if (args.empty()) fail("an input step without arguments");
            out.back().steps.push_back({0, args});
        } else if (first == "type") {
            const auto open = line.find('"'), close = line.rfind('"');
            if (open == close) fail("expected type \"TEXT\"");
            out.back().steps.push_back({0, {"type", line.substr(open + 1, close - open - 1)}});
        } else {
            fail("unknown step " + first);
        }
    }
    if (!error.empty()) out.clear();
    return out;
}

std::string script_error;
const std::vector<script> scripts = read_scripts(EXAMPLES_SCRIPTS, script_error);

// Letters the Hungarian layout has and the US one lacks, bound to the keypad's digit
// keys (which these tests do not press): keys that SDL 2's keyboard tables know too.
const std::vector<std::pair<std::string, std::string>> hungarian_letters = {
    {"aacute", "Aacute"}, {"eacute", "Eacute"}, {"iacute", "Iacute"},
    {"oacute", "Oacute"}, {"odiaeresis", "Odiaeresis"}, {"odoubleacute", "Odoubleacute"},
    {"uacute", "Uacute"}, {"udiaeresis", "Udiaeresis"}, {"udoubleacute", "Udoubleacute"}};
const std::vector<std::string> keypad_digits = {"KP_1", "KP_2", "KP_3", "KP_4", "KP_5",
                                                "KP_6", "KP_7", "KP_8", "KP_9"};

// Reads a picture through ImageMagick as binary PPM; empty when it cannot.
screen_image read_picture(const std::string& file)
{
    screen_image img;
    const std::string cmd = "convert '" + file + "' -depth 8 ppm:- 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return img;
    int w = 0, h = 0, max = 0;
    if (std::fscanf(p, "P6 %d %d %d", &w, &h, &max) == 3 && max == 255 && std::fgetc(p) != EOF) {
        std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
        if (std::fread(rgb.data(), 1, rgb.size(), p) == rgb.size()) {
            img.width = w;
            img.height = h;
            for (std::size_t i = 0; i < rgb.size(); i += 3)
                img.pixels.push_back((std::uint32_t(rgb[i]) << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
        }
    }
    pclose(p);
    return img;
}

// Writes a picture as PNG (without time stamps, so that equal frames give equal files).
bool write_png(const screen_image& img, const std::string& file)
{
    const std::string ppm = file + ".ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << img.width << ' ' << img.height << "\n255\n";
        for (std::uint32_t p : img.pixels) out << char(p >> 16) << char(p >> 8) << char(p);
    }
    const int status = genv_test::run_program(
        {"convert", ppm, "-strip", "-define", "png:exclude-chunks=date,time", file}, 60s).value_or(-1);
    fs::remove(ppm);
    return status == 0;
}

// "" when the pictures are equal; else their sizes or the first differing pixel.
std::string difference(const screen_image& got, const screen_image& want)
{
    std::ostringstream s;
    if (got.width != want.width || got.height != want.height) {
        s << "size " << got.width << "x" << got.height << ", reference " << want.width << "x" << want.height;
        return s.str();
    }
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (got.at(x, y) != want.at(x, y)) {
                long count = 0;
                for (std::size_t i = 0; i < got.pixels.size(); ++i) count += got.pixels[i] != want.pixels[i];
                s << std::hex << "first differing pixel (" << std::dec << x << ", " << y << "): 0x" << std::hex
                  << got.at(x, y) << ", reference 0x" << want.at(x, y) << std::dec << "; " << count
                  << " pixels differ";
                return s.str();
            }
    return "";
}

// The area of a window inside a screen capture.
screen_image crop(const screen_image& screen, const genv_test::window_info& w)
{
    screen_image img;
    if (w.x < 0 || w.y < 0 || w.x + w.width > screen.width || w.y + w.height > screen.height) return img;
    img.width = w.width;
    img.height = w.height;
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x) img.pixels.push_back(screen.at(w.x + x, w.y + y));
    return img;
}

// A directory of its own for one run: the shim's files and the program's working folder.
class run_dir {
public:
    run_dir()
    {
        std::string tmpl = (fs::temp_directory_path() / "genv-example.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~run_dir() { fs::remove_all(path); }
    std::string path;
};

// The shim's "TICKS MARKS" once the program waits idle; (-1, -1) before its first wait.
std::pair<long, long> shim_state(const std::string& dir)
{
    std::ifstream in(dir + "/state");
    long t = -1, m = -1;
    if (in >> t >> m) return {t, m};
    return {-1, -1};
}

struct flavour_param {
    script example;
    std::string flavour;  // "cmake" or "pkgconfig": how the program was built
    bool no_fonts;        // TrueType fonts cannot be opened (reference in no_font/)
};

// Names a run in gtest's messages.
void PrintTo(const flavour_param& p, std::ostream* os)
{
    *os << p.example.name << " (" << p.flavour << (p.no_fonts ? ", no fonts" : "") << ")";
}

class Example : public ::testing::TestWithParam<flavour_param> {
protected:
    // One server runs all the examples: the letters are bound once. A key held down
    // over many ticks must not repeat: how often it would depends on the clock.
    static void SetUpTestSuite()
    {
        genv_test::xserver x;
        ASSERT_TRUE(x.bind_keysym_pairs(hungarian_letters, keypad_digits));
        XKeyboardControl no_repeat{};
        no_repeat.auto_repeat_mode = AutoRepeatModeOff;
        XChangeKeyboardControl(x.display(), KBAutoRepeatMode, &no_repeat);
        XSync(x.display(), False);
    }

    // Waits until the program idles having run `t` ticks and seen `m` marks.
    void wait_for(long t, long m)
    {
        const auto deadline = std::chrono::steady_clock::now() + step_bound;
        std::pair<long, long> s;
        while ((s = shim_state(dir.path)) != std::make_pair(t, m)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the program did not settle at " << t << " ticks, " << m << " marks (it is at "
                << s.first << " ticks, " << s.second << " marks)";
            ASSERT_TRUE(program->running()) << "the program ended early";
            std::this_thread::sleep_for(10ms);
        }
    }

    void allow_ticks(long total)
    {
        std::ofstream(dir.path + "/budget.tmp") << total << '\n';
        fs::rename(dir.path + "/budget.tmp", dir.path + "/budget");
    }

    genv_test::xserver x;
    run_dir dir;
    std::optional<genv_test::child_process> program;
};

TEST_P(Example, DrawsItsReferenceFrame)
{
    const script& sc = GetParam().example;
    const std::string binary = std::string(EXAMPLES_BINARY_DIR) + "/" + GetParam().flavour + "/" + sc.name;
    const std::string reference = std::string(GetParam().no_fonts ? NO_FONT_REFERENCE_DIR : EXAMPLES_SOURCE_DIR)
                                  + "/" + sc.name + ".png";
    ASSERT_TRUE(fs::exists(binary)) << binary;

    // The program's own environment: the shim, and ASan told that the shim comes first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asan_options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "verify_asan_link_order=0";
    allow_ticks(0);
    std::vector<std::string> argv{"env", "-C", dir.path, "LD_PRELOAD=" TICK_SHIM,
                                  "GENV_TICK_DIR=" + dir.path, "ASAN_OPTIONS=" + asan_options};
    if (GetParam().no_fonts) argv.push_back("GENV_NO_FONTS=1");
    argv.push_back(binary);
    program.emplace(argv);
    const auto window = x.wait_for_client_window(program->pid(), start_bound);
    ASSERT_TRUE(window) << sc.name << " mapped no window";
    // Without a window manager, keys go to the window under the pointer.
    ASSERT_EQ(xdotool({"mousemove", std::to_string(window->x + window->width / 2),
                       std::to_string(window->y + window->height / 2)}), 0);

    long t = 0, m = 0;
    ASSERT_NO_FATAL_FAILURE(wait_for(t, m));
    for (const step& s : sc.steps) {
        if (s.input.empty()) {
            allow_ticks(t += s.ticks);
        } else {
            // A separate call for the mark: `xdotool type` takes all its arguments as text.
            ASSERT_EQ(xdotool(s.input), 0);
            ASSERT_EQ(xdotool({"key", "Pause"}), 0);
            ++m;
        }
        ASSERT_NO_FATAL_FAILURE(wait_for(t, m));
    }

    // The last frame may reach the X server a moment after the program went idle:
    // look again for a while before calling a difference a failure.
    screen_image frame = crop(x.root_pixels(), *window);
    if (std::getenv("GENV_UPDATE_REFERENCES") != nullptr && GetParam().flavour == "cmake") {
        std::this_thread::sleep_for(500ms);
        frame = crop(x.root_pixels(), *window);
        ASSERT_TRUE(write_png(frame, reference));
    } else {
        const screen_image want = read_picture(reference);
        ASSERT_GT(want.width, 0) << "cannot read " << reference;
        std::string diff = difference(frame, want);
        for (int i = 0; i < 20 && !diff.empty(); ++i) {
            std::this_thread::sleep_for(100ms);
            frame = crop(x.root_pixels(), *window);
            diff = difference(frame, want);
        }
        if (!diff.empty()) {
            const std::string got = std::string(EXAMPLES_BINARY_DIR) + "/" + sc.name + "-" + GetParam().flavour
                                    + (GetParam().no_fonts ? "-no-fonts" : "") + ".png";
            write_png(frame, got);
            ADD_FAILURE() << ::testing::PrintToString(GetParam()) << ": " << diff
                          << "\n  frame written to " << got;
        }
    }

    if (sc.close_window) ASSERT_TRUE(x.send_delete_window(window->id));
    else ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(program->wait_exit(step_bound), std::optional<int>(0));
}

std::vector<flavour_param> all_runs()
{
    std::vector<flavour_param> runs;
    for (const char* flavour : {"cmake", "pkgconfig"})
        for (const script& s : scripts) runs.push_back({s, flavour, false});
    for (const script& s : scripts)
        if (s.uses_fonts) runs.push_back({s, "cmake", true});
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Examples, Example, ::testing::ValuesIn(all_runs()),
                         [](const ::testing::TestParamInfo<flavour_param>& i) {
                             return std::string(i.param.example.name) + (i.param.no_fonts ? "_nofont_" : "_")
                                    + i.param.flavour;
                         });

// Every example has a script here and a reference picture beside it, and every
// script an example.
TEST(ExampleList, MatchesTheExamplesFolder)
{
    ASSERT_EQ(script_error, "");
    std::set<std::string> sources, scripted;
    for (const auto& e : fs::directory_iterator(EXAMPLES_SOURCE_DIR))
        if (e.path().extension() == ".cpp") sources.insert(e.path().stem().string());
    for (const script& s : scripts) {
        scripted.insert(s.name);
        EXPECT_TRUE(fs::exists(std::string(EXAMPLES_SOURCE_DIR) + "/" + s.name + ".png")) << s.name << ".png is missing";
    }
    EXPECT_EQ(sources, scripted);
}

}  // namespace
