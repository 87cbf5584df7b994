// os.hpp - what genv-run and genv-grade both need of the operating system: the command
// line as UTF-8, wildcards where no shell matched them, the signals that interrupt a
// tool, paths as UTF-8 text, and commands run with everything they start in one
// process group (POSIX) or Job object (Windows), ended together (os_posix.cpp,
// os_windows.cpp; CMake builds the one that fits).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_OS_HPP
#define GENV_TOOLS_OS_HPP

#include <filesystem>  // std::filesystem::path
#include <string>      // std::string
#include <vector>      // std::vector

namespace genv::tools {

// The command line's arguments as UTF-8 (Windows: read as Unicode, whatever the ANSI
// code page, or argv as it is when the system cannot split the line; elsewhere argv as
// it is). Called once at the start: on Windows it also makes the tool's messages reach
// a console as text from then on (WriteConsoleW; redirected, UTF-8).
std::vector<std::string> arguments(int argc, char** argv);

// A word of a command line with its `*` and `?` matched against the files, as a POSIX
// shell does: on Windows, where cmd.exe leaves them, the names that match (the word
// itself when none does); elsewhere, where the shell did it, the word alone.
std::vector<std::string> expand_wildcards(const std::string& word);

// From now on SIGINT, SIGTERM and SIGHUP (Windows: Ctrl+C, Ctrl+Break, the console's
// close) set interrupted() and call `on_interrupt` (null: nothing more), which runs in
// a signal handler (Windows: the console's thread) and may only do what is safe there;
// the tool goes on, to clean up and stop by itself. A wait the signal falls into
// returns early (no SA_RESTART).
void catch_signals(void (*on_interrupt)());
// The name of what interrupted the tool ("SIGTERM", "Ctrl+C"), or "" while nothing did.
const char* interrupted();

// From now on what the tool's commands leave behind when they end (a daemon, a process
// whose parent was killed) comes to the tool (Linux: a child subreaper; elsewhere
// nothing), for end_orphans().
void adopt_orphans();
// Ends every process still below the tool: for a tool about to exit, with none of its
// commands running (Windows: nothing; a command's Job ends all it started).
void end_orphans();

// The process id, for temporary names.
long process_id();

// A path as UTF-8 text, for messages and reports.
std::string display(const std::filesystem::path& p);
// A path from UTF-8 text (a command-line argument).
std::filesystem::path from_utf8(const std::string& text);

// How a command ended.
struct command_result {
    bool started = false;    // false: it could not be started (`error` says why)
    int status = -1;         // its exit status (128 + N for signal N on POSIX)
    bool timed_out = false;  // it ran past its limit and was ended, with all it started
    std::string error;
};

// Runs argv[0] (a path, or a name looked up in PATH) in `folder` with standard input
// from the null device and standard output and error into the file `output`
// (truncated first), in a process group (POSIX) or Job object (Windows) of its own.
// After `limit_s` seconds (0: no limit), or once interrupted(), it and everything it
// started are ended (POSIX: SIGTERM, then SIGKILL 5 s later); whatever it left behind
// is ended when it ends. Safe to call from several threads at once.
command_result run_command(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                           const std::filesystem::path& output, long limit_s);

// Copies the program `from` to the new file `to`, runnable, so that no command started
// meanwhile by run_command holds it open ("Text file busy" when it is run); false with
// `error`. Safe to call from several threads at once, and beside run_command.
bool copy_program(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

}  // namespace genv::tools

#endif
