// host.hpp - what genv-run needs of the operating system besides the program it runs:
// files by their UTF-8 names (wide calls on Windows), files written under a temporary
// name and renamed once complete, the limits of the program's box, and the signals that
// interrupt it (host_posix.cpp, host_windows.cpp).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_HOST_HPP
#define GENV_RUN_HOST_HPP

#include <cstdint>  // std::uint64_t
#include <cstdio>   // std::FILE
#include <string>   // std::string
#include <utility>  // std::move
#include <vector>   // std::vector

namespace genv_run::host {

// What the program may use (--memory-limit, --file-limit, --folder-limit,
// --process-limit, --cpu-limit): bytes, a count, seconds of processor time.
struct limits {
    std::uint64_t memory_bytes = 1ull << 30;    // its resident memory, all its processes together
    std::uint64_t file_bytes = 64ull << 20;     // any one file it writes
    std::uint64_t folder_bytes = 256ull << 20;  // its working folder in total
    int processes = 64;                         // its processes (and threads where they count so)
    double cpu_seconds = 600;                   // processor time of all its processes together
};
// A size with an optional K, M or G suffix (binary units) into `bytes`; false when it
// is no such size or not from 1 byte to 1 TiB.
bool parse_size(const std::string& text, std::uint64_t& bytes);
// A size in its largest whole unit: "1 GiB", "64 MiB", "1536 KiB", "100 bytes".
std::string size_words(std::uint64_t bytes);
// The verdict's words for each limit, after the program's name ("used more than 1 GiB
// of memory").
std::string memory_words(const limits& l);
std::string file_words(const limits& l);
std::string folder_words(const limits& l);
std::string processes_words(const limits& l);
std::string cpu_words(const limits& l);

enum class kind { missing, regular, directory, other };
// What is at `name` (links followed): `other` is a FIFO, a device or a socket.
kind kind_of(const std::string& name);
// True when both names exist and are one file or folder (by identity, not spelling).
bool same_file(const std::string& a, const std::string& b);
// Opens a regular file for reading, binary; null (errno, or a message in `error`) when
// it is missing or no regular file. Never blocks on a FIFO or a device.
std::FILE* open_for_reading(const std::string& name, std::string& error);
// Creates a new file for writing (binary), failing when the name exists.
std::FILE* create_new(const std::string& name, std::string& error);
// Renames `from` to `to`, replacing a file there; false with `error` on failure.
bool replace(const std::string& from, const std::string& to, std::string& error);
// Removes a file; quietly does nothing when there is none.
void remove_file(const std::string& name);
// Makes a folder and those above it; false when it cannot (and `name` is no folder).
bool make_folders(const std::string& name);
// The absolute form of a name, from the current folder ("" when that fails).
std::string absolute(const std::string& name);
// The program file that `command` names, as the system looks it up (PATH; on Windows
// with ".exe" added); "" when there is none.
std::string find_program(const std::string& command);
// From now on SIGINT, SIGTERM and SIGHUP (Windows: Ctrl+C, Ctrl+Break, the console's
// close) end the program being run at once and set genv::tools::interrupted()
// (common/os.hpp, which also has the command line, wildcards and the process id).
void catch_signals();

// A file written under a temporary name beside its final one ("DIR/.NAME.PID.tmp")
// and renamed to its final name by commit(), so that the final name never holds a
// part of it; removed when it is destroyed uncommitted (host.cpp).
class staged_file {
public:
    explicit staged_file(std::string final_name) : final_(std::move(final_name)) {}
    ~staged_file() { abandon(); }
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;
    // Creates the temporary file; false with `error` on failure.
    bool open(std::string& error);
    // The open file (null before open and after commit).
    std::FILE* file() const { return file_; }
    const std::string& name() const { return final_; }
    // Closes the file and renames it; false with `error` when writing or renaming failed
    // (the temporary file is then removed).
    bool commit(std::string& error);
    // Closes and removes the temporary file.
    void abandon();

private:
    std::string final_, temporary_;
    std::FILE* file_ = nullptr;
};

}  // namespace genv_run::host

#endif
