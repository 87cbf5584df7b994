// run_support.hpp - what genv-run's tests share: a scratch folder, a file's bytes, and
// genv-run run with a script and arguments, its status and messages kept.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_TESTS_RUN_SUPPORT_HPP
#define GENV_RUN_TESTS_RUN_SUPPORT_HPP

#include <gtest/gtest.h>  // EXPECT_TRUE

#include <chrono>      // std::chrono_literals
#include <cstdlib>     // mkdtemp
#include <filesystem>  // std::filesystem
#include <fstream>     // std::ifstream, std::ofstream
#include <optional>    // std::optional
#include <ostream>     // std::ostream
#include <sstream>     // std::ostringstream
#include <string>      // std::string
#include <vector>      // std::vector

#include "pictures.hpp"  // genv_run::picture, read_png
#include "process.hpp"   // run_program

#ifndef GENV_RUN_BINARY
#error "GENV_RUN_BINARY must be defined"
#endif

namespace genv_run_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using genv_run::picture;

// Bounds that only catch a hang; a sanitized build runs slowly.
inline constexpr auto bound = 300s;

class scratch_dir {
public:
    scratch_dir()
    {
        std::string tmpl = (fs::temp_directory_path() / "genv-run-test.XXXXXX").string();
        if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = tmpl;
    }
    ~scratch_dir() { fs::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

inline std::string contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of genv-run: its exit status and what it wrote on stderr.
struct outcome {
    std::optional<int> status;
    std::string messages;
};

inline std::ostream& operator<<(std::ostream& os, const outcome& o)
{
    return os << "status " << (o.status ? std::to_string(*o.status) : "none (hung)") << ", messages:\n"
              << o.messages;
}

// Runs genv-run with these arguments.
inline outcome genv_run(const scratch_dir& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{
        "sh", "-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", dir / "stderr.txt", GENV_RUN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    outcome o;
    o.status = genv_test::run_program(argv, bound);
    o.messages = contents(dir / "stderr.txt");
    return o;
}

// Runs genv-run with the script's text and the arguments (then "--" and the program).
inline outcome genv_run(const scratch_dir& dir, const std::string& script, std::vector<std::string> args,
                        const std::vector<std::string>& program)
{
    std::ofstream(dir / "script.txt") << script;
    args.insert(args.begin(), {"--script", dir / "script.txt"});
    args.push_back("--");
    args.insert(args.end(), program.begin(), program.end());
    return genv_run(dir, args);
}

inline picture png(const std::string& file)
{
    picture p;
    std::string error;
    EXPECT_TRUE(genv_run::read_png(file, p, error)) << error;
    return p;
}

}  // namespace genv_run_test

#endif
