// regression_test.cpp - operation sequences that broke a canvas once, or that are the
// nastiest the fuzzer was given, replayed on three canvases by the fuzzer's engine
// (fuzz/canvas_ops.hpp): every step's result and every canvas afterwards are checked.
// A finding's steps come from `GENV_FUZZ_DUMP=1 canvas_fuzzer crash-file`. And every
// public drawing call of the header is a kind of step the fuzzer makes.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <unistd.h>    // mkdtemp
#include <cfloat>      // DBL_MAX
#include <climits>     // INT_MAX, INT_MIN
#include <cmath>       // NAN, INFINITY
#include <filesystem>  // std::filesystem::temp_directory_path, remove_all
#include <fstream>     // std::ifstream
#include <regex>       // std::regex, std::smatch
#include <set>         // std::set
#include <sstream>     // std::istringstream
#include <string>      // std::string
#include <vector>      // std::vector

#include "canvas_ops.hpp"

namespace {

using namespace genv_ops::steps;
using genv_ops::step;

// One replay: the steps run in order on the same canvases, so a step may depend on what the ones
// before it left behind, such as a font, a pen position or a missing surface.
struct regression {
    const char* what;  // what went wrong, or what makes the sequence nasty
    std::vector<step> steps;
};

// clang-format off
const regression regressions[] = {
    {"SDL_ttf wrote the Ĵ after a zero-width grapheme joiner before its image's memory "
     "(glibc: double free or corruption; ASan: bad-free in SDL_FreeSurface)",
     {open(0, 64, 40), load_font(0, genv_ops::sans, 20, true), move_to(0, 2, 3),
      draw_text(0, "\xcd\x8f\xc4\xb4"), load_font(0, genv_ops::sans, 20, false), move_to(0, 2, 3),
      draw_text(0, "\xcd\x8f\xc4\xb4")}},
    {"the fuzzer's own find: marks reaching far left after j, solid oblique, on a canvas 0 rows high "
     "(ASan: double-free in SDL_FreeSurface); U+10000 used to end the text there",
     {load_font(0, genv_ops::sans_oblique, 16, false), open(0, 56, 0),
      text(0, "j\xcd\x9d\xcd\x84\xf0\x90\x80\x80\xc4\xb5"), open(0, 56, 30), move_to(0, 1, 1),
      text(0, "j\xcd\x9d\xcd\x84\xf0\x90\x80\x80\xc4\xb5")}},
    {"combining marks over narrow letters in every face: wrote into the row above and before the image",
     {open(1, 64, 64), load_font(1, genv_ops::serif_italic, 27, true),
      draw_text(1, "i\xcd\x9d l\xcd\x84 \xe2\x80\x8bj \xcd\x8f\xc4\xb4"),
      load_font(1, genv_ops::mono, 9, false), move_to(1, 0, 0),
      draw_text(1, "i\xcd\x9d\xcd\x9d\xcd\x9d\xcd\x9d"), copy(2, 1), text(2, "\xcd\x8fj")}},
    {"loading a FIFO as a font waited for a writer for ever",
     {open(0, 20, 20), load_font(0, genv_ops::sans, 12), load_font(0, genv_ops::a_fifo, 12), text(0, "A"),
      metrics(0)}},
    {"pictures loaded over every kind of canvas, and files that are no picture, a FIFO among them",
     {load(0, genv_ops::picture), load(1, genv_ops::fifo), open(1, 3, 5),
      load(1, genv_ops::picture_claiming_huge),
      load(1, genv_ops::picture_cut_short), load(1, genv_ops::folder_not_file), load(1, genv_ops::noise),
      load(1, genv_ops::a_font), load(1, genv_ops::empty), load(1, genv_ops::no_file),
      set_transparent(0, true),
      blitfrom(1, 0, -1, -1, -2, -2, 1, 1), copy(2, 0), pen_at(2, 100000, 3), draw_box(2, -99995, 1),
      load(2, genv_ops::picture),
      draw_line(2, -5, -3), load_font(0, genv_ops::sans, 12), text(0, "after"), load(0, genv_ops::picture),
      draw_dot(0)}},
    {"saving onto a FIFO waited for a reader for ever",
     {open(0, 3, 3), save(0, genv_ops::onto_fifo), save(0, genv_ops::under_proc),
      save(0, genv_ops::under_a_file)}},
    {"U+FFFE byte-swapped all TrueType text after it; a byte-order mark first and last",
     {open(0, 60, 30), load_font(0, genv_ops::sans, 12), twidth(0, "a\xef\xbf\xbe" "bc"),
      draw_text(0, "\xef\xbb\xbf" "a\xef\xbf\xbe" "bc\xef\xbb\xbf"), draw_text(0, "\xef\xbb\xbf")}},
    {"a transparent canvas blitted onto itself, shifted, and with rectangles beyond every edge",
     {open(2, 9, 7), color(2, 1, 2, 3), box(2, 4, 3), set_transparent(2, true),
      blitfrom(2, 2, -1, -1, -1, -1, 2, 1), blitfrom(2, 2, 1, 1, 5, 5, -1, -1),
      blitfrom(2, 2, INT_MIN, INT_MAX, -1, -1, -5, 3),
      blitfrom(2, 2, 0, 0, INT_MAX, INT_MAX, INT_MIN, INT_MIN), blitfrom(2, 2, -2, -2, 4, 4, 8, 6),
      copy(0, 2), assign(2, 2), draw_dot(2)}},
    {"a transparent blit that copied nothing (0 x 0, off the canvas, onto no surface, from beyond the "
     "source) left the source without its key, so a later opaque copy copied its black",
     {open(0, 7, 5), set_transparent(0, true), open(1, 9, 6), blitfrom(1, 0, 0, 0, 0, 0, 0, 0), open(0, 7, 5),
      blitfrom(1, 0, -1, -1, -1, -1, 9, 0), open(0, 7, 5), blitfrom(2, 0, -1, -1, -1, -1, 0, 0),
      open(0, 7, 5), blitfrom(1, 0, 7, 0, -1, -1, 0, 0), set_transparent(0, false),
      blitfrom(1, 0, -1, -1, -1, -1, 0, 0)}},
    {"TrueType text left the pen at INT_MAX; more text, built-in text, lines, boxes and moves from there",
     {open(0, 30, 30), load_font(0, genv_ops::sans, 16), pen_at(0, INT_MAX - 1, 20), draw_text(0, "more"),
      draw_text(0, "and more"), load_font(0, genv_ops::missing_file, 10), text(0, "AB"), draw_box(0, -3, 1),
      line_to(0, 0, 20), move_point(0, INT_MIN, 0), move_to_real(0, -1e300, 2), copy(1, 0),
      move_point(1, -INT_MAX, 0)}},
    {"copies and assignments of canvases with fonts and without surfaces, each onto itself too",
     {load_font(0, genv_ops::serif_italic, 12), copy(1, 0), assign(0, 0), assign(1, 2), copy(2, 2),
      open(2, 4, 4), load_font(2, genv_ops::sans, 0), assign(0, 2), draw_text(0, "x"), copy(0, 0)}},
    {"coordinates that are no numbers or beyond every int, moving and drawing",
     {open(1, 13, 9), move_to_real(1, NAN, INFINITY), move_to_real(1, -0.999, -0.0),
      line_to_real(1, 1e300, -1e300), line_to_real(1, INFINITY, -0.0), line_to_real(1, -DBL_MAX, NAN),
      move_to_real(1, 2147483648.0, -2147483649.0), line_to(1, INT_MIN, INT_MAX), box(1, INT_MIN, INT_MIN),
      box(1, INT_MAX, 1), draw_line(1, INT_MAX, INT_MIN)}},
    {"lines along a 16383-column strip with steps of INT_MAX, and sizes that are refused",
     {open(0, 16383, 1), move_to(0, 0, 0), draw_line(0, INT_MAX, 0), draw_line(0, INT_MIN, 1),
      box(0, INT_MAX, 1), open(0, 16384, 1), open(0, 1, 32768), open(0, 70000, 70000), construct(1, -1, 5),
      construct(1, INT_MIN, INT_MIN), open(1, 0, 0), draw_text(1, "A"), save(1, genv_ops::new_file)}},
    {"fonts cut short, empty, a folder, noise; sizes 0, huge and negative; text drawn with whatever loaded",
     {open(0, 80, 40), load_font(0, genv_ops::cut_at_100000, 20), draw_text(0, "Hello \xc5\x91"),
      twidth(0, "Hello"), load_font(0, genv_ops::cut_at_2000, 20), load_font(0, genv_ops::empty_file, 20),
      load_font(0, genv_ops::a_directory, 20), load_font(0, genv_ops::random_bytes, 20),
      load_font(0, genv_ops::sans, 100000), load_font(0, genv_ops::sans, INT_MAX),
      load_font(0, genv_ops::sans, 0), draw_text(0, "tiny"), load_font(0, genv_ops::sans, INT_MIN),
      metrics(0)}},
    {"every byte value as one text in both fonts, solid and blended",
     {open(0, 64, 40), move_to(0, 0, 13),
      text(0, std::string("\x01\x02\x7f\x80\x81\xff\xfe\xc0\xc1\xf5\xf8")),
      load_font(0, genv_ops::sans_oblique, 14, false), move_to(0, 0, 0),
      draw_text(0, std::string("\0\x01\x7f\x80\xbf\xc0\xc1\xe0\xed\xf0\xf4\xf5\xff", 13)),
      load_font(0, genv_ops::sans_oblique, 14, true), draw_text(0, "\xe0\xa0\xf0\x90\x80\xed\xbf\xbf")}},
};
// clang-format on

class Regression : public ::testing::Test {
protected:
    // Runs before each test, so each one gets a folder of its own. If the folder can't be made,
    // the fatal assertion leaves SetUp and googletest skips the test's body.
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so it needs the string's own writable characters.
        // Afterwards folder_ holds the name of the folder that was really created.
        folder_ = std::filesystem::temp_directory_path().string() + "/genv_regression.XXXXXX";
        ASSERT_NE(mkdtemp(&folder_[0]), nullptr);
        // Must follow mkdtemp, since it is given the finished folder name. The worlds built in the
        // tests are handed the same folder.
        genv_ops::world::prepare(folder_);
    }
    // Takes away the folder with everything in it, including what the steps saved there.
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string folder_;
};

// An empty string from apply means the step and its checks passed; other text tells what went
// wrong and is printed with the sequence's description.
TEST_F(Regression, EverySequenceReplaysWithEveryCheckPassed)
{
    for (const regression& r : regressions) {
        // A new world for each sequence, so no canvas, font or pen carries over from the one
        // before. The folder is shared by them all.
        genv_ops::world w(folder_);
        // The assertion is fatal: after a failed step the rest of the sequence would run on a
        // canvas in an unknown state. It also ends the test, so later sequences are not replayed
        // until this one passes.
        for (const step& s : r.steps) ASSERT_EQ(w.apply(s), "") << r.what;
    }
}

TEST_F(Regression, TheEngineCatchesABrokenCanvas)
{
    // The checks are not vacuous: a pen put outside without TrueType text fails them.
    genv_ops::world w(folder_);
    // The world has to pass its checks first; otherwise the failure expected below could come from
    // something other than the pen.
    ASSERT_EQ(w.apply(open(0, 5, 5)), "");
    // Columns run from 0 to 4 here, so 5 is the first one outside. The probe sets the pen
    // directly, because move_to would refuse this place.
    genv_test::probe::set_pen(w.at(0), 5, 2);
    EXPECT_NE(w.check(), "");
}

// The header's drawing calls: the public members of `canvas` (its constructors as
// "canvas"), the operator types with an operator()(canvas&), and the functions of a
// canvas& alone (dot, refresh).
std::set<std::string> header_calls(const std::string& file)
{
    // A file that can't be opened gives no lines and so an empty set; the caller's list of known
    // names turns that into a failure instead of an empty comparison that passes.
    std::ifstream in(file);
    std::set<std::string> calls;
    // A name directly before an opening parenthesis. The search stops at the first match in a
    // line, so "canvas& operator=(const canvas& c)" gives "operator=": the first "canvas" is
    // followed by "&", not by a parenthesis.
    const std::regex member(R"((operator[^\s(]*|~?[A-Za-z_]\w*)\s*\()");
    // This pattern and the next are tied to the start of the line and to the header's layout: the
    // struct's brace must stand on the same line, and the function's "inline void" must not be
    // indented.
    const std::regex op_type(R"(^struct (\w+) \{)");
    const std::regex op_function(R"(^inline void (\w+)\(canvas& \w+\))");
    // op is the name of the operator struct being read, and empty between structs.
    std::string line, op;
    int depth = 0;  // braces open inside the canvas class; 0 outside it
    // Members of a class are private until a label says otherwise.
    bool in_public = false;
    std::smatch m;
    while (std::getline(in, line)) {
        // Comments are cut off first, so a call or a brace mentioned in one doesn't count. Without
        // "//", find returns npos and substr keeps the whole line.
        const std::string code = line.substr(0, line.find("//"));
        // rfind with position 0 can match only at the start, which makes it a "starts with" test.
        if (code.rfind("class canvas {", 0) == 0) {
            // Stands for the brace on this very line; the continue keeps that brace from being
            // counted a second time.
            depth = 1;
            continue;
        }
        if (depth > 0) {
            // Labels are read before the member search, so they already hold for the rest of their
            // own line.
            if (code.find("public:") != std::string::npos) in_public = true;
            if (code.find("protected:") != std::string::npos || code.find("private:") != std::string::npos)
                in_public = false;
            // Depth 1 is the class body itself; deeper lines belong to function bodies, whose
            // calls are not members. Overloads share one entry in the set. The match m points into
            // code, so code must outlive its use.
            if (depth == 1 && in_public && std::regex_search(code, m, member)) calls.insert(m[1]);
            // Braces are added after the search, so "void f() {" is still read at depth 1 and only
            // the lines after it are skipped. The class's closing brace brings depth back to 0,
            // and the lines after it are read as operator types and functions again.
            for (char ch : code) depth += ch == '{' ? 1 : ch == '}' ? -1 : 0;
            continue;
        }
        // The name is remembered because the operator() that makes the struct a drawing operator
        // usually stands on a later line. A struct without one is never inserted.
        if (std::regex_search(code, m, op_type)) op = m[1];
        if (!op.empty() && code.find("void operator()(canvas&") != std::string::npos) calls.insert(op);
        // Ends the struct, so that an operator() further down isn't credited to it.
        if (code.rfind("};", 0) == 0) op.clear();
        if (std::regex_search(code, m, op_function)) calls.insert(m[1]);
    }
    return calls;
}

// Compares two sets of names in both directions, so the header and the fuzzer's list can't drift
// apart unnoticed. Adding a public drawing call to the header makes this fail until a kind of step
// names it.
TEST(CanvasOps, EveryDrawingCallOfTheHeaderIsFuzzed)
{
    const std::set<std::string> in_header = header_calls(GENV_PUBLIC_HEADER);
    // Sanity: the reading found the calls it must (a member, a constructor, an operator
    // type, an operator function).
    for (const char* known : {"draw_line", "canvas", "operator=", "move_to", "dot"})
        ASSERT_EQ(in_header.count(known), 1u) << "the header's " << known << " was not found";
    std::set<std::string> fuzzed;
    // One entry may name several calls separated by blanks, and several entries may name the same
    // call; the stream splits the words and the set merges the repeats.
    for (const char* calls : genv_ops::kind_calls) {
        std::istringstream words(calls);
        for (std::string w; words >> w;) fuzzed.insert(w);
    }
    // These expectations are not fatal, so one run lists every call that is missing.
    for (const std::string& call : in_header)
        EXPECT_EQ(fuzzed.count(call), 1u) << call << " is in graphics.hpp but no kind of step in "
                                          << "canvas_ops.hpp makes it (GENV_CANVAS_OPS)";
    // The other direction catches a name that was misspelt in the list, or that stayed there after
    // the header dropped or renamed the call.
    for (const std::string& call : fuzzed)
        EXPECT_EQ(in_header.count(call), 1u) << call << " is in GENV_CANVAS_OPS but not in graphics.hpp";
}

}  // namespace
