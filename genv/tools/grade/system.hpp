// system.hpp - what genv-grade needs from the operating system, and what differs
// between them (system_posix.cpp, system_windows.cpp; CMake builds the one that fits).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_GRADE_SYSTEM_HPP
#define GENV_GRADE_SYSTEM_HPP

#include <filesystem>  // std::filesystem::path
#include <string>      // std::string
#include <vector>      // std::vector

#include "common/os.hpp"  // run_command, copy_program, display, from_utf8, arguments, ...

namespace genv_grade {

// Commands, copies of programs, paths, signals and the command line are the tools'
// own (common/os.hpp).
using genv::tools::arguments;
using genv::tools::command_result;
using genv::tools::copy_program;
using genv::tools::display;
using genv::tools::expand_wildcards;
using genv::tools::from_utf8;
using genv::tools::run_command;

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

// From now on SIGINT, SIGTERM and SIGHUP (Windows: Ctrl+C, Ctrl+Break, the console's
// close) only set interrupted() (POSIX: a broken pipe is ignored); run_command then ends
// its commands, and genv-grade cleans up and stops.
void catch_interrupts();
inline bool interrupted() { return genv::tools::interrupted()[0] != '\0'; }

}  // namespace genv_grade

#endif
