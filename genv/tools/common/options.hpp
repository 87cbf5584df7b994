// options.hpp - the one reader of genv-run's and genv-grade's command lines: a table
// of options, each with its handler, read word by word with the same messages for an
// unknown option, a missing value and a bad number in both tools.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_OPTIONS_HPP
#define GENV_TOOLS_OPTIONS_HPP

#include <functional>  // std::function
#include <stdexcept>   // std::runtime_error
#include <string>      // std::string
#include <vector>      // std::vector

namespace genv::tools {

// One option of a table: its name as typed ("--size", "-h"), the name of its value in
// the manual ("WxH"; null for an option that takes none), and what it does with the
// value ("" for one that takes none).
struct option {
    const char* name;
    const char* value;
    std::function<void(const std::string& value)> take;
};

// A mistake on the command line, in the words the tools print after their name.
struct usage_problem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What comes after the options: with `stop_at_word`, every word from the first that is
// no option on (a program and its arguments); else such words are taken wherever they
// stand and options go on after them. Either way every word after "--" is one of them,
// and "-" alone is a word.
enum class words { stop_at_word, anywhere };

// Reads argv[1...] against `table`, calling each option's handler in the order they
// come (a repeated option is handled again: the last value wins where the handler
// keeps one); returns the other words, unchanged. A value is the next word, or after
// "=" in "--name=value". Throws usage_problem: "unknown option -x", "--size needs a
// value" (also for an empty one), "--no-sandbox takes no value" (for "--name=value" of
// one that takes none). What a handler throws goes through.
std::vector<std::string> read_options(const std::vector<std::string>& argv, const std::vector<option>& table,
                                      words rest);

// A handler that keeps the value as it is in `target`.
std::function<void(const std::string&)> keep_text(std::string& target);
// A handler that prints `line` and a line end on standard output and exits with 0
// (--version).
std::function<void(const std::string&)> print_and_exit(std::string line);

// `text` as a whole decimal number from `low` to `high` into `n`; false, `n` unchanged,
// when it is empty, has anything else, or is out of that range (overflow included).
bool whole_number(const std::string& text, long long low, long long high, long long& n);

}  // namespace genv::tools

#endif
