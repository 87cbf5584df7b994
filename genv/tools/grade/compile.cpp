// compile.cpp - a small reader of pkg-config files: variables, Cflags and Libs.
// SPDX-License-Identifier: Zlib
#include "compile.hpp"

#include <fstream>    // std::ifstream
#include <map>        // std::map
#include <stdexcept>  // std::runtime_error

#include "system.hpp"  // display

namespace genv_grade {

namespace {

// `text` with each ${name} replaced by its value (unknown names: empty), up to a depth
// that stops a variable defined by itself.
std::string expand(const std::string& text, const std::map<std::string, std::string>& vars, int depth = 0)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "${" with no closing brace also gives npos, so it is copied out as plain text.
        const std::size_t close = text.compare(i, 2, "${") == 0 ? text.find('}', i) : std::string::npos;
        if (close == std::string::npos) {
            out += text[i];
            continue;
        }
        // For "${prefix}/lib" at i = 0, close is 8 and the name is the 6 characters from index 2.
        const auto it = vars.find(text.substr(i + 2, close - i - 2));
        // Values are stored unexpanded, so each is expanded here on use. With a=${a}x the
        // reference at depth 16 is dropped, and the recursion ends after 16 x's.
        if (it != vars.end() && depth < 16) out += expand(it->second, vars, depth + 1);
        i = close;
    }
    return out;
}

// The words of a field, each expanded on its own so that a folder with spaces stays
// one word.
std::vector<std::string> words(const std::string& text, const std::map<std::string, std::string>& vars)
{
    std::vector<std::string> out;
    std::string word;
    // i runs one past the end so that the last word is stored by the same branch as one followed
    // by a blank.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ' || text[i] == '\t') {
            if (!word.empty()) out.push_back(expand(word, vars));
            word.clear();
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else {
            word += text[i];
        }
    }
    return out;
}

// Strips '\r' too, so a file with CRLF line ends reads the same; text of blanks alone gives "".
std::string trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::filesystem::path find_genv_pc(const std::filesystem::path& executable, const std::string& bin_to_pc)
{
    if (executable.empty()) return {};
    const std::filesystem::path pc = executable.parent_path() / from_utf8(bin_to_pc) / "genv.pc";
    std::error_code ec;
    return std::filesystem::is_regular_file(pc, ec) ? pc.lexically_normal() : std::filesystem::path();
}

build_flags read_pc(const std::filesystem::path& pc)
{
    std::ifstream in(pc);
    if (!in) throw std::runtime_error("cannot read " + display(pc));
    std::map<std::string, std::string> vars{{"pcfiledir", display(pc.parent_path())}};
    build_flags flags;
    for (std::string line; std::getline(in, line);) {
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Whichever mark comes first decides: "Cflags: -DX=1" is a field, "prefix=C:/genv" a
        // variable.
        const auto mark = line.find_first_of("=:");
        if (mark == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, mark)), value = trimmed(line.substr(mark + 1));
        if (line[mark] == '=') {
            vars[key] = value;
        } else if (key == "Cflags") {
            // Fields are expanded as they are met, so a variable must be defined above the field
            // that uses it.
            flags.cflags = words(value, vars);
        } else if (key == "Libs") {
            flags.libs = words(value, vars);
        }
    }
    // Read after the loop, so these variables may stand in any order in the file.
    if (vars.count("sources") != 0 && vars.count("srcdir") != 0) {
        // Expanded whole, not split into words, so srcdir may hold spaces.
        const std::filesystem::path srcdir = from_utf8(expand(vars["srcdir"], vars));
        for (const std::string& source : words(vars["sources"], vars))
            flags.sources.push_back(display((srcdir / from_utf8(source)).lexically_normal()));
        flags.source_cflags = words(vars["sources_cflags"], vars);
        flags.source_libs = words(vars["sources_libs"], vars);
    }
    return flags;
}

}  // namespace genv_grade
