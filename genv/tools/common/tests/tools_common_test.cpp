// tools_common_test.cpp - the tools' shared pieces on their own: options read against
// a table (values inline and apart, repeats, unknown names, missing values, the words
// after them) and whole numbers.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <string>  // std::string
#include <vector>  // std::vector

#include "common/options.hpp"  // read_options, whole_number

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

}  // namespace
