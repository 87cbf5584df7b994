// host.cpp - what the program's handling shares on every system: waiting for it to
// end within a bound, its capped output, and files written under a temporary name (the
// rest is in host_posix.cpp and host_windows.cpp).
//
// SPDX-License-Identifier: Zlib
#include "child.hpp"

#include <algorithm>  // std::min
#include <cmath>      // std::floor
#include <cstdlib>    // std::strtoull

#include "common/os.hpp"  // process_id
#include "host.hpp"       // staged_file

namespace genv_run {

// Cuts the output at the limit: with limit 10 and kept 8, a call with 5 bytes writes 2 and adds 3
// to dropped. kept grows by the whole share even when file is null or the write falls short, so
// the cap does not depend on the file.
void output_sink::take(const char* data, std::size_t n)
{
    const long long room = limit - kept;
    const std::size_t keep =
        room <= 0 ? 0 : static_cast<std::size_t>(std::min<long long>(room, static_cast<long long>(n)));
    if (keep > 0 && file != nullptr && std::fwrite(data, 1, keep, file) != keep) failed = true;
    kept += static_cast<long long>(keep);
    dropped += static_cast<long long>(n - keep);
}

// True when the program ended by itself, false when it was killed here. The exit is tested before
// the clock, so a program found ended after the deadline still counts as in time.
bool child::wait(clock_type::time_point deadline)
{
    while (!exited(false)) {
        if (clock_type::now() > deadline) {
            kill();
            return false;
        }
        // Frames it still shows are read and dropped, so that it never blocks on them.
        drain(20);
    }
    return true;
}

namespace host {

bool parse_size(const std::string& text, std::uint64_t& bytes)
{
    // strtoull would skip leading blanks and take a sign, turning "-1" into a huge number, so the
    // first character must be a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    const std::string unit = end;
    const int shift = unit.empty() ? 0 : unit == "K" ? 10 : unit == "M" ? 20 : unit == "G" ? 30 : -1;
    // Keeps the result within 2^40 and the shift free of overflow: "1024G" passes, "1025G" does
    // not. bytes is left as it was on a refusal.
    if (shift < 0 || n < 1 || n > (1ull << (40 - shift))) return false;
    bytes = static_cast<std::uint64_t>(n) << shift;
    return true;
}

// Takes the largest unit that divides the size evenly, so nothing is rounded: 1536 MiB stays "1536
// MiB", and 1536 bytes stays "1536 bytes".
std::string size_words(std::uint64_t bytes)
{
    static const char* const units[] = {"GiB", "MiB", "KiB"};
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t unit = 1ull << (30 - 10 * i);
        if (bytes >= unit && bytes % unit == 0) return std::to_string(bytes / unit) + " " + units[i];
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string memory_words(const limits& l)
{
    return "used more than " + size_words(l.memory_bytes) + " of memory";
}
std::string file_words(const limits& l) { return "wrote a file larger than " + size_words(l.file_bytes); }
std::string folder_words(const limits& l) { return "filled its folder past " + size_words(l.folder_bytes); }
std::string processes_words(const limits& l)
{
    return "started more than " + std::to_string(l.processes) + " processes";
}
std::string cpu_words(const limits& l)
{
    const double s = std::floor(l.cpu_seconds);
    char text[64];
    // Whole seconds print without decimals, others with one: 2 gives "2", 2.5 gives "2.5".
    std::snprintf(text, sizeof text, "%.*f", s == l.cpu_seconds ? 0 : 1, l.cpu_seconds);
    return std::string("used more than ") + text + " s of processor time";
}

bool staged_file::open(std::string& error)
{
    const auto slash = final_.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : final_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? final_ : final_.substr(slash + 1);
    // In the final file's own folder: "out/a.gif" in process 42 is written as "out/.a.gif.42.tmp".
    temporary_ = dir + "." + base + "." + std::to_string(genv::tools::process_id()) + ".tmp";
    remove_file(temporary_);  // one of an earlier run of this process id that was killed
    file_ = create_new(temporary_, error);
    // Without a name, abandon does not remove a file this object did not create.
    if (file_ == nullptr) temporary_.clear();
    return file_ != nullptr;
}

bool staged_file::commit(std::string& error)
{
    if (file_ == nullptr) return error = final_ + ": not written", false;
    // ferror also catches a write that failed earlier, which a successful last flush would not
    // show.
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const bool closed = std::fclose(file_) == 0;
    // Cleared before abandon can run, which would otherwise close the file twice.
    file_ = nullptr;
    if (!flushed || !closed) {
        error = final_ + ": cannot write the file";
        abandon();
        return false;
    }
    if (!replace(temporary_, final_, error)) {
        abandon();
        return false;
    }
    temporary_.clear();
    return true;
}

// May be called repeatedly; after a successful commit both members are empty and it does nothing.
void staged_file::abandon()
{
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) remove_file(temporary_);
    temporary_.clear();
}

}  // namespace host

}  // namespace genv_run
