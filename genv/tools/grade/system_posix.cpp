// system_posix.cpp - genv-grade on Linux and other POSIX systems: the shell, the
// compiler, /proc/self/exe, mkdtemp, bubblewrap's place and what the box does (the
// processes and signals are the tools' own, common/os_posix.cpp).
//
// SPDX-License-Identifier: Zlib
#include "system.hpp"

#include <signal.h>  // signal, SIGPIPE, SIG_IGN
#include <unistd.h>  // access

#include <cerrno>     // errno
#include <cstdlib>    // std::getenv, mkdtemp
#include <cstring>    // std::strerror
#include <stdexcept>  // std::runtime_error

namespace genv_grade {

// The command stays a single argument and the shell splits it, so a path or name put into it has
// to go through shell_quote first.
std::vector<std::string> shell_command(const std::string& command) { return {"/bin/sh", "-c", command}; }

std::string shell_quote(const std::string& word)
{
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote in the word ends the quoted part,
    // adds an escaped quote and opens a new part: it's becomes 'it'\''s'. An empty word becomes
    // '', still one argument.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::filesystem::path own_executable()
{
    std::error_code ec;
    // Without /proc the link cannot be read and the result is empty.
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : p;
}

std::string executable_name(const std::string& stem) { return stem; }

bool is_executable(const std::filesystem::path& file)
{
    std::error_code ec;
    // The file test keeps folders out, since access also grants X_OK on a folder that may be
    // searched.
    return std::filesystem::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0;
}

std::vector<std::string> default_compiler()
{
    const char* cxx = std::getenv("CXX");
    // An empty CXX counts as unset. Its value becomes one argument, so it names a program and
    // cannot carry flags.
    return {cxx != nullptr && *cxx != '\0' ? cxx : "c++", "-std=c++17", "-O1"};
}

std::filesystem::path make_temporary_folder(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + ".XXXXXX";
    // mkdtemp replaces the six X in tmpl itself, so tmpl is the finished path afterwards. The
    // folder is open to its owner only.
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("cannot make a folder in " + tmpl + ": " + std::strerror(errno));
    return tmpl;
}

std::string sandbox_program()
{
    // Only these places are tried, in this order; PATH is not consulted.
    for (const char* p : {"/usr/bin/bwrap", "/bin/bwrap", "/usr/local/bin/bwrap"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

std::string box_note() { return {}; }

const char* box_help()
{
    return R"(    Each submission gets a working folder of its own with a copy of its files.
    On Linux with bubblewrap (bwrap) installed, genv-run runs each program
    alone in a box (genv-run --help): a copy of its files its only writable
    place, the system read-only, nothing of yours in sight, no network, within
    its limits; its compiler runs in a box too, without network, seeing only
    the system and genv's folders read-only and the copy of the files. A
    verdict counts only from a genv-run that ended by itself. WITHOUT
    BUBBLEWRAP, OR WITH --no-sandbox, A PROGRAM AND ITS COMPILER RUN WITH YOUR
    RIGHTS: they can read and change whatever you can, and so tamper with the
    marks. The report and the first line printed say which it was.

)";
}

void catch_interrupts()
{
    genv::tools::catch_signals(nullptr);
    // A write to a closed pipe then returns an error instead of ending the process before it has
    // cleaned up.
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace genv_grade
