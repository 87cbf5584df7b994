// grade_test.cpp - genv-grade without running anything: its JSON reader, the checks it
// plans from a script's steps, the checks, scores and summaries it reads from recorded
// genv-run verdicts, the flags it reads from a genv.pc, and the reports' escaping.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <filesystem>  // std::filesystem
#include <fstream>     // std::ifstream, std::ofstream
#include <iterator>    // std::istreambuf_iterator
#include <string>      // std::string
#include <vector>      // std::vector

#include "common/text.hpp"  // clean_text, terminal_text
#include "compile.hpp"      // read_pc
#include "grade.hpp"        // read_plan, read_outcome, submission
#include "common/json.hpp"  // json, quote
#include "reports.hpp"      // write_junit, write_results_json, write_html

namespace {

namespace fs = std::filesystem;
using namespace genv_grade;

// Bytes come back unchanged, without newline translation, so tests can compare them exactly. A
// file that cannot be opened gives an empty string rather than an error.
std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FIXTURES is a macro the build must define as the folder of the recorded files. A missing fixture
// reads as empty text, which json::parse refuses by throwing, so the test fails there instead of
// going on with a null value.
json fixture(const std::string& name) { return json::parse(read_file(fs::path(FIXTURES) / name)); }

TEST(Json, ReadsWhatGenvRunWrites)
{
    const json v = json::parse(R"( {"a": [1, -2.5e1, true, false, null], "s": "\"\\\u00e9\ud83d\ude00\n",
                                    "o": {}, "a": "last"} )");
    EXPECT_EQ(v["a"].as_string(), "last");  // a repeated name: the last one counts
    EXPECT_EQ(v["s"].as_string(), "\"\\\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_EQ(v["o"].type(), json::object);
    // Looking up a name that is not there yields null, and null can be indexed again, so readers
    // can chain lookups without testing each level.
    EXPECT_TRUE(v["missing"]["deeper"].is_null());
    const json list = json::parse("[1, -2.5e1, true, false, null, 1e300, -1e300]");
    // ASSERT rather than EXPECT: the lines below index up to element 6, so a shorter list has to
    // end the test here.
    ASSERT_EQ(list.items().size(), 7u);
    EXPECT_EQ(list.items()[1].as_number(), -25);
    EXPECT_TRUE(list.items()[2].as_bool());
    // The argument is the fallback. Passing true shows that the false comes from the stored value
    // and not from the fallback.
    EXPECT_FALSE(list.items()[3].as_bool(true));
    EXPECT_TRUE(list.items()[4].is_null());
    EXPECT_EQ(list.items()[5].as_long(), 2147483647L);  // clamped, never undefined
    EXPECT_EQ(list.items()[6].as_long(), -2147483648L);
}

TEST(Json, RefusesBrokenText)
{
    struct bad_case {
        const char* text;
        const char* says;
    };
    // Each `says` is a part of the expected message, so the wording around it may change without
    // breaking the test.
    const bad_case cases[] = {
        {"", "byte 0"},
        {"{\"a\" 1}", "':' is missing"},
        {"[1,]", "unexpected"},
        {"\"open", "unterminated"},
        {"[1] x", "text after"},
        {"\"\\q\"", "unknown escape"},
        {"\"a\x01\"", "control"},
        {"-", "bad number"},
        {"{\"a\":1,}", "member name"},
    };
    for (const bad_case& c : cases) {
        // EXPECT_THROW would not show the message, so the exception is caught by hand. ADD_FAILURE
        // is reached only when parse returns normally.
        try {
            json::parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.text << ": " << e.what();
        }
    }
    // Nesting is bounded, so hostile or damaged input cannot exhaust the stack: 65 open brackets
    // are refused and 60 are accepted. The exact limit between the two is not pinned down here.
    EXPECT_THROW(json::parse(std::string(65, '[') + std::string(65, ']')), std::runtime_error);
    EXPECT_NO_THROW(json::parse(std::string(60, '[') + std::string(60, ']')));
}

// The one sanitiser of text that genv-run and genv-grade write (common/text.hpp): bytes
// in, what every report holds out.
TEST(Text, CleanTextTable)
{
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // std::string rather than const char*, because one case holds a zero byte and needs its length
    // given: three bytes for a, NUL, b.
    struct text_case {
        std::string in, out;
    };
    // A sequence of the right shape that encodes a forbidden value, or one cut short, becomes a
    // single U+FFFD: E0 80 AF gives one. Stray continuation bytes and impossible leads give one
    // for each byte, so F8 88 80 80 80 gives five. The literal "\xE2\x82" "A" is split because a
    // hex escape takes every hex digit that follows, and A is one.
    const text_case cases[] = {
        {"plain \xC3\xA9 \xC5\x91 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "plain \xC3\xA9 \xC5\x91 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"\t\n\r", "\t\n\r"},
        {"a\xED\xA0\x80z", "a" + r + "z"},                         // a surrogate, U+D800
        {"\xED\xBF\xBF", r},                                       // U+DFFF
        {"\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},  // U+D7FF, U+E000 around them
        {"\xC0\xAF", r},                                           // '/' overlong in two bytes
        {"\xE0\x80\xAF", r},                                       // and in three
        {"\xF0\x80\x80\xAF", r},                                   // and in four
        {"\xF4\x90\x80\x80", r},                                   // U+110000
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},                  // U+10FFFF
        {"\xEF\xBF\xBE", r},                                       // U+FFFE
        {"\xEF\xBF\xBF", r},                                       // U+FFFF
        {"\xEF\xBF\xBD", r},                                       // U+FFFD itself
        {"\xFF", r},
        {"x\xC3", "x" + r},  // cut short at the end
        {"\xE2\x82"
         "A",
         r + "A"},                                    // cut short before a letter
        {"\x80\x80", r + r},                          // continuation bytes without a lead
        {"\xF8\x88\x80\x80\x80", r + r + r + r + r},  // no five-byte forms
        {std::string("a\0b", 3), "a" + r + "b"},
        {"\x01\x1B[31m\x7F", r + r + "[31m" + r},
        {"\xC2\x85\xC2\x9B\xC2\xA0", r + r + "\xC2\xA0"},  // C1 controls; no-break space kept
    };
    for (const text_case& c : cases) {
        // PrintToString shows unprintable bytes as escapes, so a failure message stays readable.
        EXPECT_EQ(genv::tools::clean_text(c.in), c.out) << testing::PrintToString(c.in);
        // What genv-grade reads back from the JSON is the clean text.
        EXPECT_EQ(json::parse(quote(c.in)).as_string(), c.out) << testing::PrintToString(c.in);
    }
}

TEST(Text, JsonAndTerminal)
{
    EXPECT_EQ(quote("a\"b\\c\n\t\r\x01\x7F"), "\"a\\\"b\\\\c\\n\\t\\r\xEF\xBF\xBD\xEF\xBF\xBD\"");
    EXPECT_EQ(quote("\xC3\xA9"), "\"\xC3\xA9\"");
    struct terminal_case {
        std::string in, out;
    };
    const terminal_case cases[] = {
        {"Zo\xC3\xAB", "Zo\xC3\xAB"},
        {"\x1B[2J\n1/1 alice: pass", "\\x1b[2J\\n1/1 alice: pass"},
        {"a\\b\tc\r", "a\\b\\tc\\r"},
        {"\xC2\x9B"
         "31m\x7F",
         "\\u009b31m\\x7f"},
        {"\xFF\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const terminal_case& c : cases)
        EXPECT_EQ(genv::tools::terminal_text(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Plan, ShotsWithPointsAndEnds)
{
    // The numbers below are tied to steps.json, and so are the totals in the Outcome tests: the
    // shots are worth 1 + 2 = 3 points of the usual 4.
    const plan p = read_plan(fixture("steps.json"));
    ASSERT_EQ(p.shots.size(), 2u);
    EXPECT_EQ(p.shots[0].name, "start");
    EXPECT_EQ(p.shots[0].points, 1);
    EXPECT_EQ(p.shots[1].name, "after");
    EXPECT_EQ(p.shots[1].points, 2);
    EXPECT_EQ(p.shots[1].line, 4);
    ASSERT_EQ(p.ends.size(), 1u);
    EXPECT_EQ(p.ends[0].line, 5);
    EXPECT_EQ(p.ends[0].status, 0);
    // Points arrive as text, so each string has to be a finite, non-negative number within a
    // bound. "nan" and "inf" are listed because common number parsers accept them, and "2e9"
    // because it is a valid number that is too large.
    for (const char* points : {"x", "-1", "2e9", "nan", "inf", ""})
        EXPECT_THROW(read_plan(json::parse(std::string(R"([{"line": 1, "step": "shot", "args": ["a", ")")
                                           + points + "\"]}]")),
                     std::runtime_error)
            << points;
    // The steps must be an array; an object is an error, not a script without steps.
    EXPECT_THROW(read_plan(json::parse("{}")), std::runtime_error);
}

// A recorded verdict and what genv-grade makes of it.
struct verdict_case {
    const char* fixture;
    const char* summary;  // the start of the one-line summary
    double score, max_score;
    // Listed in the order checks() returns them, since vectors compare element by element.
    std::vector<std::string> failed;  // the checks that fail
};

TEST(Outcome, RecordedVerdicts)
{
    const plan p = read_plan(fixture("steps.json"));
    // In differs.json only the shot worth 2 fails, which leaves 4 - 2 = 2. After a crash or a
    // timeout every planned check fails, even for shots that come early in the script.
    // wrong_status.json has a maximum of 5 under the same plan, so the maximum depends on the
    // verdict as well; its two failed checks cost one point together.
    const verdict_case cases[] = {
        {"pass.json", "pass", 4, 4, {}},
        {"differs.json",
         "shot after differs: 12 pixels (1.23%), largest channel difference 1, first at (5, 7)",
         2,
         4,
         {"shot after"}},
        {"crash.json",
         "crashed: segmentation fault",
         0,
         4,
         {"runs", "shot start", "shot after", "end (line 5)"}},
        {"timeout.json",
         "timed out: the program is busy and never waits",
         0,
         4,
         {"runs", "shot start", "shot after", "end (line 5)"}},
        {"wrong_status.json", "the program ended with status 3, not 0", 4, 5, {"runs", "end (line 5)"}},
    };
    for (const verdict_case& c : cases) {
        // A new submission for each case, so that nothing from the previous verdict can leak into
        // the next.
        submission s;
        s.name = "alice";
        s.compiled = true;
        s.what = submission::folder;
        read_outcome(s, p, fixture(c.fixture), "/work/alice");
        // rfind with position 0 can match only at the very start, so this is a prefix test; the
        // rest of the summary is free.
        EXPECT_EQ(s.summary().rfind(c.summary, 0), 0u) << c.fixture << ": " << s.summary();
        EXPECT_EQ(s.score(), c.score) << c.fixture;
        EXPECT_EQ(s.max_score(), c.max_score) << c.fixture;
        std::vector<std::string> failed;
        for (const check& k : s.checks())
            if (!k.passed) failed.push_back(k.name);
        EXPECT_EQ(failed, c.failed) << c.fixture;
        for (const shot_outcome& shot : s.shots)  // a shot without a reference is no check
            EXPECT_NE(shot.planned.name, "unchecked") << c.fixture;
    }
}

TEST(Outcome, PathsAndOutput)
{
    const plan p = read_plan(fixture("steps.json"));
    submission s;
    s.compiled = true;
    read_outcome(s, p, fixture("differs.json"), "/work/alice");
    EXPECT_EQ(s.shots[1].diff, fs::path("/work/alice/out/after.diff.png"));  // relative: from the folder
    EXPECT_EQ(s.shots[1].reference, fs::path("/ref/after.png"));
    // No difference picture means an empty path. Joining the missing name to the folder would give
    // a path that looks present.
    EXPECT_TRUE(s.shots[0].diff.empty());
    EXPECT_TRUE(s.output_file.empty());
    // The same submission is read into a second time, without a reset, and has to take on the new
    // verdict's values.
    read_outcome(s, p, fixture("crash.json"), "/work/alice");
    EXPECT_TRUE(s.output_truncated);
    EXPECT_EQ(s.signal, "SIGSEGV");
    EXPECT_THROW(read_outcome(s, p, json::parse("[]"), "/"), std::runtime_error);
}

TEST(Outcome, DidNotCompile)
{
    const plan p = read_plan(fixture("steps.json"));
    submission s;
    s.what = submission::source_file;
    s.compile_log = "bob.cpp:3: error: expected ';'";
    // Stands in for read_outcome when there is no verdict to read: the planned checks are still
    // there, all failed, so the maximum stays 4 and the score is 0 out of 4 rather than 0 out of
    // 0.
    no_outcome(s, p);
    EXPECT_EQ(s.summary(), "did not compile");
    EXPECT_EQ(s.score(), 0);
    EXPECT_EQ(s.max_score(), 4);
    ASSERT_EQ(s.checks().size(), 5u);  // compiles, runs, two shots, the end
    for (const check& c : s.checks()) EXPECT_FALSE(c.passed) << c.name;
    // A program handed in built has no compile check.
    s.what = submission::executable;
    s.compiled = true;
    // checks() follows the current fields: changing `what` and `compiled` is enough to drop the
    // compile check, with no second call of no_outcome.
    EXPECT_EQ(s.checks().front().name, "runs");
}

// Gives each test an empty folder of its own and removes it afterwards.
class Reports : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path()
              / ("genv-grade-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(Reports, NamesAndOutputThatNeedEscaping)
{
    const plan p = read_plan(fixture("steps.json"));
    submission s;
    s.name = "<Zoë & \"Ann\">";
    s.what = submission::source_file;
    // XML 1.0 does not allow the character 01 even as a numeric reference, so it has to be
    // replaced, not escaped. The lone FF is not valid UTF-8 and is replaced too.
    s.compile_log = "error: 'x' < 0 && \x01 \xFF";
    no_outcome(s, p);
    const grading g{"hw.txt", "ref", false, "No sandbox."};
    ASSERT_TRUE(write_junit(dir / "junit.xml", g, {s}));
    const std::string xml = read_file(dir / "junit.xml");
    EXPECT_NE(xml.find("<testsuite name=\"&lt;Zoë &amp; &quot;Ann&quot;&gt;\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("error: &#39;x&#39; &lt; 0 &amp;&amp; \xEF\xBF\xBD \xEF\xBF\xBD"), std::string::npos)
        << xml;
    // A copy, so that the HTML report further down is still written from the unchanged g.
    grading hidden = g;
    hidden.visibility = "after_due_date";
    // The submission is passed twice: 2 times 5 checks gives the 10 tests counted below. Index 3
    // is the first submission's second shot, after compiles, runs and the first shot, hence its 2
    // points.
    ASSERT_TRUE(write_results_json(dir / "results.json", hidden, {s, s}));
    const json results = json::parse(read_file(dir / "results.json"));
    ASSERT_EQ(results["tests"].items().size(), 10u);
    // JSON needs no HTML escaping, so the name comes back with its angle brackets, ampersand and
    // quotes intact.
    EXPECT_EQ(results["tests"].items()[0]["name"].as_string(), s.name + ": compiles");
    EXPECT_EQ(results["tests"].items()[0]["status"].as_string(), "failed");
    EXPECT_EQ(results["tests"].items()[0]["visibility"].as_string(), "after_due_date");
    EXPECT_EQ(results["tests"].items()[0]["output_format"].as_string(), "text");
    EXPECT_EQ(results["tests"].items()[3]["max_score"].as_number(), 2);
    EXPECT_EQ(results["score"].as_number(), 0);
    EXPECT_EQ(results["visibility"].as_string(), "after_due_date");
    EXPECT_EQ(results["output"].as_string(), "No sandbox.");
    ASSERT_TRUE(write_html(dir / "report", g, {s}));
    const std::string html = read_file(dir / "report" / "index.html");
    // The raw name must not appear anywhere in the page, since a browser would take it for a tag;
    // the next check makes sure it is there in escaped form.
    EXPECT_EQ(html.find("<Zoë"), std::string::npos);
    EXPECT_NE(html.find("&lt;Zoë &amp; &quot;Ann&quot;&gt;"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "report" / ".index.html.partial"));
}

TEST_F(Reports, AReusedReportFolderIsEmptied)
{
    const plan p = read_plan(fixture("steps.json"));
    submission s;
    s.name = "alice";
    no_outcome(s, p);
    const grading g{"hw.txt", "ref", false, "No sandbox."};
    ASSERT_TRUE(write_html(dir / "report", g, {s}));
    ASSERT_TRUE(fs::exists(dir / "report" / report_marker));
    // The temporary streams close at the end of their statements, so both files are on disk before
    // the second write_html. One lies in the pictures folder that the first call made and one
    // beside the page, to show that both levels are emptied.
    std::ofstream(dir / "report" / "pictures" / "s0-stale.png") << "old";
    std::ofstream(dir / "report" / "notes.txt") << "old";
    ASSERT_TRUE(write_html(dir / "report", g, {s}));
    EXPECT_FALSE(fs::exists(dir / "report" / "pictures" / "s0-stale.png"));
    EXPECT_FALSE(fs::exists(dir / "report" / "notes.txt"));
    EXPECT_TRUE(fs::exists(dir / "report" / "index.html"));
    EXPECT_TRUE(fs::exists(dir / "report" / report_marker));
}

TEST_F(Reports, CappedText)
{
    std::ofstream(dir / "big.txt") << std::string(100, 'a');
    // A file exactly as long as the cap is returned whole, without the note about a cut.
    EXPECT_EQ(read_capped(dir / "big.txt", 100), std::string(100, 'a'));
    // The cap counts the file's own bytes: 40 of the 100 are kept, and the note comes after them,
    // so the result is longer than 40.
    const std::string cut = read_capped(dir / "big.txt", 40);
    EXPECT_EQ(cut.rfind(std::string(40, 'a'), 0), 0u);
    EXPECT_NE(cut.find("cut here"), std::string::npos);
    EXPECT_EQ(read_capped(dir / "missing.txt", 40), "");
}

TEST_F(Reports, FlagsFromAPkgConfigFile)
{
    // The space in the folder's name is deliberate: the expanded path has to stay inside one flag,
    // not be split in two.
    const fs::path pc_dir = dir / "a folder" / "lib" / "pkgconfig";
    fs::create_directories(pc_dir);
    fs::create_directories(dir / "a folder" / "bin");
    // `loop` refers to itself, so expansion must stop by a limit: each round adds one x, and the
    // 16 expected below show how many rounds are made. The two spaces in Cflags must not produce
    // an empty flag, and Requires.private must add nothing to the libraries.
    std::ofstream(pc_dir / "genv.pc") << "# comment\nprefix=${pcfiledir}/../..\nlibdir=${prefix}/lib\n"
                                         "includedir=${prefix}/include\nloop=${loop}x\n\nName: genv\n"
                                         "Requires.private: sdl\nCflags: -I${includedir}/genv  -DX=${loop}\n"
                                         "Libs: -L${libdir} -lgenv\n";
    const build_flags f = read_pc(pc_dir / "genv.pc");
    // Not normalised: the flags are expected to keep the "/../.." exactly as the file's prefix
    // line spells it.
    const std::string prefix = (pc_dir / "../..").string();
    EXPECT_EQ(f.cflags,
              (std::vector<std::string>{"-I" + prefix + "/include/genv", "-DX=" + std::string(16, 'x')}));
    EXPECT_EQ(f.libs, (std::vector<std::string>{"-L" + prefix + "/lib", "-lgenv"}));
    EXPECT_THROW(read_pc(dir / "none.pc"), std::runtime_error);
    // The folder is taken relative to the one that holds the program, and genv-grade itself need
    // not exist. Paths compare by their text, so the ".." has to be resolved in the result.
    EXPECT_EQ(find_genv_pc(dir / "a folder" / "bin" / "genv-grade", "../lib/pkgconfig"),
              (dir / "a folder" / "lib" / "pkgconfig" / "genv.pc"));
    // Finding nothing is reported by an empty path, whereas read_pc throws for a missing file.
    EXPECT_TRUE(find_genv_pc(dir / "bin" / "genv-grade", "../lib/pkgconfig").empty());
}

}  // namespace
