// tools_common_test.cpp - the tools' shared pieces on their own: options read against
// a table (values inline and apart, repeats, unknown names, missing values, the words
// after them), whole numbers, JSON written from any bytes and read back, and the
// host: a command ended with everything it started, signals caught.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <signal.h>  // raise, kill, SIGHUP

#include <atomic>      // std::atomic
#include <chrono>      // std::chrono::milliseconds
#include <filesystem>  // std::filesystem
#include <fstream>     // std::ifstream

#include <cmath>   // NAN, INFINITY
#include <string>  // std::string
#include <thread>  // std::this_thread::sleep_for
#include <vector>  // std::vector

#include "common/json.hpp"     // json, quote, quote_or_null, count_or_null, number
#include "common/options.hpp"  // read_options, whole_number
#include "common/os.hpp"       // run_command, catch_signals, interrupted

namespace {

using genv::tools::option;
using genv::tools::read_options;
using genv::tools::usage_problem;
using genv::tools::words;

// What a table of three options saw: each call in order, as "NAME=VALUE".
struct recorder {
    std::vector<std::string> calls;
    std::vector<option> table()
    {
        return {{"--size", "WxH", [this](const std::string& v) { calls.push_back("--size=" + v); }},
                {"--quiet", nullptr, [this](const std::string& v) { calls.push_back("--quiet=" + v); }},
                {"-h", nullptr, [this](const std::string& v) { calls.push_back("-h=" + v); }}};
    }
};

struct parse_case {
    const char* name;
    std::vector<std::string> argv;
    words rest;
    std::vector<std::string> calls, others;
};

TEST(Options, ReadsATable)
{
    const parse_case cases[] = {
        {"ValueApart", {"t", "--size", "3x2"}, words::stop_at_word, {"--size=3x2"}, {}},
        {"ValueInline", {"t", "--size=3x2"}, words::stop_at_word, {"--size=3x2"}, {}},
        {"InlineValueKeepsItsEquals", {"t", "--size=a=b"}, words::stop_at_word, {"--size=a=b"}, {}},
        {"ValueThatLooksLikeAnOption",
         {"t", "--size", "--quiet"},
         words::stop_at_word,
         {"--size=--quiet"},
         {}},
        {"RepeatedInOrder",
         {"t", "--size", "1x1", "--quiet", "--size=2x2"},
         words::stop_at_word,
         {"--size=1x1", "--quiet=", "--size=2x2"},
         {}},
        {"StopsAtTheFirstWord",
         {"t", "-h", "prog", "--size", "1x1"},
         words::stop_at_word,
         {"-h="},
         {"prog", "--size", "1x1"}},
        {"WordsAnywhere",
         {"t", "a", "--quiet", "b", "--size", "1x1", "c"},
         words::anywhere,
         {"--quiet=", "--size=1x1"},
         {"a", "b", "c"}},
        {"DashDashEndsOptions", {"t", "a", "--", "--quiet", "-"}, words::anywhere, {}, {"a", "--quiet", "-"}},
        {"LoneDashIsAWord", {"t", "-", "--quiet"}, words::stop_at_word, {}, {"-", "--quiet"}},
        {"Nothing", {"t"}, words::anywhere, {}, {}},
    };
    for (const parse_case& c : cases) {
        recorder r;
        const std::vector<std::string> others = read_options(c.argv, r.table(), c.rest);
        EXPECT_EQ(r.calls, c.calls) << c.name;
        EXPECT_EQ(others, c.others) << c.name;
    }
}

TEST(Options, RefusesWithTheToolsMessages)
{
    const struct {
        const char* name;
        std::vector<std::string> argv;
        const char* message;
        std::vector<std::string> calls_before;
    } cases[] = {
        {"Unknown",
         {"t", "--quiet", "--frobnicate", "--size", "1x1"},
         "unknown option --frobnicate",
         {"--quiet="}},
        {"UnknownInline", {"t", "--frob=1"}, "unknown option --frob", {}},
        {"UnknownShort", {"t", "-x"}, "unknown option -x", {}},
        {"ShortTakesNoInlineValue", {"t", "-h=1"}, "unknown option -h=1", {}},
        {"MissingAtTheEnd", {"t", "--size"}, "--size needs a value", {}},
        {"EmptyApart", {"t", "--size", ""}, "--size needs a value", {}},
        {"EmptyInline", {"t", "--size="}, "--size needs a value", {}},
        {"FlagWithAValue", {"t", "--quiet=yes"}, "--quiet takes no value", {}},
    };
    for (const auto& c : cases) {
        recorder r;
        try {
            read_options(c.argv, r.table(), words::anywhere);
            ADD_FAILURE() << c.name << ": no usage_problem";
        } catch (const usage_problem& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
        EXPECT_EQ(r.calls, c.calls_before) << c.name;
    }
}

TEST(Options, WholeNumbers)
{
    const struct {
        const char* text;
        long long low, high;
        bool ok;
        long long n;
    } cases[] = {
        {"0", 0, 255, true, 0},
        {"255", 0, 255, true, 255},
        {"256", 0, 255, false, 7},
        {"-1", 0, 255, false, 7},
        {"-5", -10, 10, true, -5},
        {"", 0, 255, false, 7},
        {"12x", 0, 255, false, 7},
        {"1.5", 0, 255, false, 7},
        {"99999999999999999999", 0, 1LL << 40, false, 7},  // past long long
        {"1099511627776", 0, 1LL << 40, true, 1LL << 40},
    };
    for (const auto& c : cases) {
        long long n = 7;
        EXPECT_EQ(genv::tools::whole_number(c.text, c.low, c.high, n), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(n, c.n) << '"' << c.text << '"';
    }
}

// Every piece the writer makes, whatever bytes it is given, is JSON a strict reader
// takes, and reads back as the cleaned text.
TEST(Json, AnyBytesMakeValidJson)
{
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, back;
    } cases[] = {
        {"plain", "plain"},
        {"a\"b\\c/d", "a\"b\\c/d"},
        {"line\nnext\ttab\rcr", "line\nnext\ttab\rcr"},
        {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"},
        {"bad \xFF byte", "bad " + r + " byte"},
        {"cut \xE2\x82", "cut " + r},
        {"overlong \xC0\xAF", "overlong " + r},
        {"surrogate \xED\xA0\x80", "surrogate " + r},
        {std::string("nul\0here", 8), "nul" + r + "here"},
        {"esc\x1B[2J", "esc" + r + "[2J"},
        {"\\u0000", "\\u0000"},  // a backslash and letters, not an escape
    };
    for (const auto& c : cases) {
        const std::string text =
            "{\"a\": " + genv::tools::quote(c.in) + ", \"b\": [" + genv::tools::quote_or_null(c.in) + "]}";
        genv::tools::json v;
        ASSERT_NO_THROW(v = genv::tools::json::parse(text)) << text;
        EXPECT_EQ(v["a"].as_string(), c.back) << testing::PrintToString(c.in);
        ASSERT_EQ(v["b"].items().size(), 1u);
        EXPECT_EQ(v["b"].items()[0].as_string(), c.back) << testing::PrintToString(c.in);
    }
}

TEST(Json, NoneAndNumbers)
{
    EXPECT_EQ(genv::tools::quote_or_null(""), "null");
    EXPECT_EQ(genv::tools::count_or_null(-1), "null");
    EXPECT_EQ(genv::tools::count_or_null(0), "0");
    EXPECT_EQ(genv::tools::count_or_null(1LL << 40), "1099511627776");
    EXPECT_STREQ(genv::tools::boolean(true), "true");
    EXPECT_STREQ(genv::tools::boolean(false), "false");
    const struct {
        double v;
        const char* text;
    } numbers[] = {{0, "0"},       {0.25, "0.25"}, {1.0 / 3, "0.333333"}, {1e-7, "1e-07"},
                   {-2.5, "-2.5"}, {NAN, "null"},  {INFINITY, "null"},    {-INFINITY, "null"}};
    for (const auto& n : numbers) {
        EXPECT_EQ(genv::tools::number(n.v), n.text) << n.v;
        EXPECT_NO_THROW(genv::tools::json::parse(genv::tools::number(n.v))) << n.v;
    }
}

namespace fs = std::filesystem;

// True while the process `pid` runs (a zombie waiting for its parent does not).
bool runs(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A command past its limit is ended with what it started; one that ends by itself
// gives its status; one that cannot start says why.
TEST(Host, CommandsEndWithAllTheyStarted)
{
    const fs::path dir =
        fs::temp_directory_path() / ("tools_common_test." + std::to_string(genv::tools::process_id()));
    fs::create_directories(dir);
    const fs::path out = dir / "out.txt";

    const genv::tools::command_result ended =
        genv::tools::run_command({"/bin/sh", "-c", "echo hi; exit 7"}, dir, out, 0);
    EXPECT_TRUE(ended.started);
    EXPECT_FALSE(ended.timed_out);
    EXPECT_EQ(ended.status, 7);
    std::ifstream said(out);
    std::string line;
    EXPECT_TRUE(std::getline(said, line));
    EXPECT_EQ(line, "hi");

    // A grandchild that ignores SIGTERM, and the command waiting for it.
    const genv::tools::command_result hung = genv::tools::run_command(
        {"/bin/sh", "-c", "(trap '' TERM; exec sleep 60) & echo $! > grandchild; wait"}, dir, out, 1);
    EXPECT_TRUE(hung.started);
    EXPECT_TRUE(hung.timed_out);
    std::ifstream pid_file(dir / "grandchild");
    long pid = 0;
    ASSERT_TRUE(pid_file >> pid);
    // SIGKILL has been sent when run_command returns; it takes a moment to land.
    for (int i = 0; i < 500 && runs(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(runs(pid)) << "the grandchild " << pid << " outlived its command by 5 s";

    const genv::tools::command_result missing = genv::tools::run_command({"/no/such/program"}, dir, out, 0);
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("cannot start /no/such/program"), std::string::npos) << missing.error;
    fs::remove_all(dir);
}

std::atomic<int> hook_calls{0};
void count_call() { ++hook_calls; }

TEST(Host, SignalsAreCaught)
{
    EXPECT_STREQ(genv::tools::interrupted(), "");
    genv::tools::catch_signals(count_call);
    raise(SIGHUP);  // would end the test were it not caught
    EXPECT_STREQ(genv::tools::interrupted(), "SIGHUP");
    EXPECT_EQ(hook_calls.load(), 1);
    raise(SIGTERM);
    EXPECT_STREQ(genv::tools::interrupted(), "SIGTERM");
    EXPECT_EQ(hook_calls.load(), 2);
}

}  // namespace
