// options.cpp - the command line read against a table of options.
//
// SPDX-License-Identifier: Zlib
#include "options.hpp"

#include <algorithm>  // std::min
#include <cerrno>     // errno
#include <cstddef>    // std::ptrdiff_t
#include <cstdio>     // std::puts
#include <cstdlib>    // std::strtoll, std::exit

namespace genv::tools {

namespace {

// Reads a command line word by word against a table of options, and makes handlers and checks
// numbers for such tables. read_options finds each option by its exact name and calls its handler
// at once, so the handlers before a mistake have already run when usage_problem is thrown.
const option* find(const std::vector<option>& table, const std::string& name)
{
    for (const option& o : table)
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

std::vector<std::string> read_options(const std::vector<std::string>& argv, const std::vector<option>& table,
                                      words rest)
{
    std::vector<std::string> others;
    std::size_t i = 1;
    for (; i < argv.size(); ++i) {
        const std::string& word = argv[i];
        if (word == "--") {
            ++i;
            break;
        }
        if (word.size() < 2 || word[0] != '-') {
            if (rest == words::stop_at_word) break;
            others.push_back(word);
            continue;
        }
        // "--name=value"; a single dash never takes its value so.
        const auto eq = word.compare(0, 2, "--") == 0 ? word.find('=') : std::string::npos;
        // "--size=3x4" is cut at 6, the first "=", so a value may hold more of them; without one,
        // npos takes the whole word.
        const std::string name = word.substr(0, eq);
        const option* o = find(table, name);
        if (o == nullptr) throw usage_problem("unknown option " + name);
        if (o->value == nullptr) {
            if (eq != std::string::npos) throw usage_problem(name + " takes no value");
            o->take("");
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = word.substr(eq + 1);
        } else {
            if (i + 1 >= argv.size()) throw usage_problem(name + " needs a value");
            // The next word is the value even if it starts with a dash.
            value = argv[++i];
        }
        if (value.empty()) throw usage_problem(name + " needs a value");
        o->take(value);
    }
    // Here i is at the word that stopped the loop, just after "--", or at the end.
    others.insert(others.end(), argv.begin() + static_cast<std::ptrdiff_t>(std::min(i, argv.size())),
                  argv.end());
    return others;
}

std::function<void(const std::string&)> keep_text(std::string& target)
{
    // Holds a reference: `target` must outlive the handler.
    return [&target](const std::string& value) { target = value; };
}

std::function<void(const std::string&)> print_and_exit(std::string line)
{
    return [line](const std::string&) {
        std::puts(line.c_str());
        std::exit(0);
    };
}

bool whole_number(const std::string& text, long long low, long long high, long long& n)
{
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // count as one.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || v < low || v > high) return false;
    n = v;
    return true;
}

}  // namespace genv::tools
