// processes_posix.hpp - the processes below a tool, read from /proc, and their end: what
// genv-run watches for its limits and both tools end before they exit (os_posix.cpp).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_PROCESSES_POSIX_HPP
#define GENV_TOOLS_PROCESSES_POSIX_HPP

#include <sys/types.h>  // pid_t

#include <vector>  // std::vector

namespace genv::tools {

// A process as /proc tells it.
struct process_entry {
    pid_t pid = 0, parent = 0;
    long threads = 0, resident_pages = 0;
    long long ticks = 0, children_ticks = 0;  // its processor time; that of its collected children
};

// Every process the system shows (those that end while it is read are left out).
std::vector<process_entry> all_processes();

// The processes below `root` (not itself), pointing into `all`.
std::vector<const process_entry*> descendants(const std::vector<process_entry>& all, pid_t root);

// Kills every process below this one until none is left, and collects those that are
// its children (they all are, this one being a child subreaper, once their parents
// have gone). The caller has collected the child it waits for itself.
void end_descendants();

}  // namespace genv::tools

#endif
