// examples_test.cpp - every learner's example in examples/, built against the installed
// package (once with CMake, once with pkg-config), run by the installed genv-run on a
// 640x480 virtual screen without a display, driven as scripts.txt says, and its screen
// compared pixel for pixel with examples/<name>.png (genv-run --expect). The browser
// tests drive the examples' pages with the same scripts.
//
// genv-run counts the examples' timer ticks and hands over each event once the one
// before was handled, so each frame is the same on every run however fast the machine.
//
// The examples that write TrueType text run once more with TrueType fonts that cannot
// be opened (no_fonts_shim, LD_PRELOADed into the example); they fall back to the
// built-in font, and their frames are compared with tests/examples/no_font/<name>.png.
//
// With GENV_UPDATE_REFERENCES=1 in the environment the CMake-built runs write their
// frames to the reference files instead of comparing.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST_P, INSTANTIATE_TEST_SUITE_P

#include <chrono>      // std::chrono_literals
#include <cstdlib>     // std::getenv, mkdtemp, unsetenv
#include <filesystem>  // std::filesystem::directory_iterator, remove_all, copy_file
#include <fstream>     // std::ifstream, std::ofstream
#include <optional>    // std::optional
#include <set>         // std::set
#include <sstream>     // std::istringstream
#include <string>      // std::string
#include <vector>      // std::vector

#include "process.hpp"  // run_program

#if !defined(EXAMPLES_SOURCE_DIR) || !defined(EXAMPLES_BINARY_DIR) || !defined(NO_FONTS_SHIM) \
    || !defined(NO_FONT_REFERENCE_DIR) || !defined(EXAMPLES_SCRIPTS)
#error "EXAMPLES_SOURCE_DIR, EXAMPLES_BINARY_DIR, NO_FONT_REFERENCE_DIR, EXAMPLES_SCRIPTS and NO_FONTS_SHIM" \
    " must be defined"
#endif

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A bound that only catches a hang (genv-run's own --timeout comes first).
constexpr auto run_bound = 300s;

struct script {
    std::string name;         // examples/<name>.cpp
    std::string steps;        // its genv-run script: its lines of scripts.txt, the
                              // others blank, so that genv-run's line numbers are those
    bool close_window;        // end it with the window-close request (else Esc)
    bool uses_fonts = false;  // also run it without TrueType fonts
};

// Reads the scripts (their format is described at the top of the file); the steps
// themselves are genv-run's to check. On a mistake `error` names the line and the
// result is empty.
std::vector<script> read_scripts(const std::string& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) error = "cannot read " + file;
    std::vector<script> out;
    std::string line;
    int number = 0;
    while (error.empty() && std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string first;
        const bool step = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (step && !out.empty()) {
            out.back().steps += line + "\n";
            continue;
        }
        for (script& s : out) s.steps += "\n";
        if (!(words >> first) || first[0] == '#') continue;
        if (step) {
            error = file + ":" + std::to_string(number) + ": a step before the first example";
            break;
        }
        std::string end, fonts, extra;
        words >> end >> fonts >> extra;
        if ((end != "close" && end != "escape") || (!fonts.empty() && fonts != "fonts") || !extra.empty())
            error = file + ":" + std::to_string(number) + ": expected NAME close|escape [fonts]";
        out.push_back(
            {first, std::string(static_cast<std::size_t>(number), '\n'), end == "close", !fonts.empty()});
    }
    if (!error.empty()) out.clear();
    return out;
}

std::string script_error;
const std::vector<script> scripts = read_scripts(EXAMPLES_SCRIPTS, script_error);

// A directory of its own for one run: the script, the shots and the program's working folder.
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
    // No display: genv-run needs none.
    static void SetUpTestSuite() { unsetenv("DISPLAY"); }
};

TEST_P(Example, DrawsItsReferenceFrame)
{
    const script& sc = GetParam().example;
    const std::string binary = std::string(EXAMPLES_BINARY_DIR) + "/" + GetParam().flavour + "/" + sc.name;
    const std::string genv_run = std::string(EXAMPLES_BINARY_DIR) + "/prefix/bin/genv-run";
    const std::string references = GetParam().no_fonts ? NO_FONT_REFERENCE_DIR : EXAMPLES_SOURCE_DIR;
    const bool update = std::getenv("GENV_UPDATE_REFERENCES") != nullptr && GetParam().flavour == "cmake";
    ASSERT_TRUE(fs::exists(binary)) << binary;
    ASSERT_TRUE(fs::exists(genv_run)) << genv_run << " was not installed";

    run_dir dir;
    const std::string script_file = dir.path + "/script.txt";
    std::ofstream(script_file) << sc.steps << "    shot " << sc.name << "\n"
                               << (sc.close_window ? "    close\n" : "    key Escape\n");
    std::vector<std::string> argv{"env", "-C", dir.path};
    if (GetParam().no_fonts) {
        // genv-run hands the shim on to the program (in its box too); ASan, in a
        // sanitized build, is told that the shim comes first.
        const char* asan = std::getenv("ASAN_OPTIONS");
        argv.insert(argv.end(), {"LD_PRELOAD=" NO_FONTS_SHIM, "ASAN_OPTIONS=" + std::string(asan ? asan : "")
                                                                  + (asan && *asan ? ":" : "")
                                                                  + "verify_asan_link_order=0"});
    }
    argv.insert(argv.end(),
                {genv_run, "--size", "640x480", "--script", script_file, "--out", dir.path + "/out"});
    if (!update) argv.insert(argv.end(), {"--expect", references});
    argv.push_back("--");
    argv.push_back(binary);
    // genv-run names the first differing pixel and writes out/<name>.diff.png.
    EXPECT_EQ(genv_test::run_program(argv, run_bound), std::optional<int>(0))
        << ::testing::PrintToString(GetParam()) << ": genv-run's messages are above";
    if (update)
        fs::copy_file(dir.path + "/out/" + sc.name + ".png", references + "/" + sc.name + ".png",
                      fs::copy_options::overwrite_existing);
    else if (HasFailure()) {
        const std::string kept = std::string(EXAMPLES_BINARY_DIR) + "/" + sc.name + "-" + GetParam().flavour
                                 + (GetParam().no_fonts ? "-no-fonts" : "");
        fs::remove_all(kept);
        fs::copy(dir.path + "/out", kept);
        ADD_FAILURE() << "the shots are in " << kept;
    }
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
        EXPECT_TRUE(fs::exists(std::string(EXAMPLES_SOURCE_DIR) + "/" + s.name + ".png"))
            << s.name << ".png is missing";
    }
    EXPECT_EQ(sources, scripted);
}

}  // namespace
