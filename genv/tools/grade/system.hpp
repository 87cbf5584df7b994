// system.hpp - what genv-grade needs from the operating system, and what differs
// between them (system_posix.cpp, system_windows.cpp; CMake builds the one that fits).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_GRADE_SYSTEM_HPP
#define GENV_GRADE_SYSTEM_HPP

#include <filesystem>  // std::filesystem::path
#include <string>      // std::string
#include <vector>      // std::vector

namespace genv_grade {

// How a command ended.
struct command_result {
    bool started = false;    // false: it could not be started (`error` says why)
    int status = -1;         // its exit status (128 + N for signal N on POSIX)
    bool timed_out = false;  // it ran past its limit and was killed, with all it started
    std::string error;
};

// Runs argv[0] (a path, or a name looked up in PATH) in `folder` with standard input
// from the null device and standard output and error into the file `output`
// (truncated first). Everything it starts goes with it: after `limit_s` seconds
// (0: no limit) the command and all its processes are killed. Safe to call from several
// threads at once.
command_result run_command(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                           const std::filesystem::path& output, long limit_s);

// Copies the program `from` to the new file `to`, runnable, so that no command started
// meanwhile holds it open ("Text file busy" when it is run); false with `error`. Safe
// to call from several threads at once, and beside run_command.
bool copy_program(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// The command line `command` run by the system's shell (sh -c; cmd /c).
std::vector<std::string> shell_command(const std::string& command);

// `word` quoted for the system's shell, so that it stays one word.
std::string shell_quote(const std::string& word);

// This program's own file, as the system tells it; empty when it cannot.
std::filesystem::path own_executable();

// An executable's file name for `stem` ("stem" on POSIX, "stem.exe" on Windows).
std::string executable_name(const std::string& stem);

// True when `file` is a file this user may run.
bool is_executable(const std::filesystem::path& file);

// The C++ compiler used when --compile is not given, and the flags it gets before the
// sources.
std::vector<std::string> default_compiler();

// A new private folder under the system's temporary folder; throws
// std::runtime_error when it cannot make one.
std::filesystem::path make_temporary_folder(const std::string& prefix);

// The path of the bubblewrap sandbox, or empty when it is not installed (always empty
// on Windows).
std::string sandbox_program();

// What a program's box is on this system without a sandbox program, for the terminal
// and the report: on Windows the job (its limits) and what it does not do; "" on POSIX,
// where the sandbox program decides.
std::string box_note();
// The paragraph of --help on what a program's box is on this system.
const char* box_help();

// A path for messages and reports, UTF-8.
std::string display(const std::filesystem::path& p);

// A path from UTF-8 text (a command-line argument).
std::filesystem::path from_utf8(const std::string& text);

// From now on SIGINT, SIGTERM and SIGHUP (Windows: Ctrl+C) only set interrupted();
// run_command then ends its commands, and genv-grade cleans up and stops.
void catch_interrupts();
bool interrupted();

// A submission named on the command line with its `*` and `?` matched against the
// files, as a POSIX shell does: on Windows, where cmd.exe leaves them, the names that
// match (the word itself when none does); elsewhere, where the shell did it, the word.
std::vector<std::string> expand_wildcards(const std::string& word);

// The command-line arguments as UTF-8 (on Windows read as Unicode from the system).
// Called once at the start: on Windows it also makes genv-grade's messages reach a
// console as text from then on (WriteConsoleW; redirected, UTF-8).
std::vector<std::string> arguments(int argc, char** argv);

}  // namespace genv_grade

#endif
