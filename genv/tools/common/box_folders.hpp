// box_folders.hpp - what genv-run's and genv-grade's bubblewrap boxes show of the
// system: its folders, read-only, and a test of whether a path lies in a folder.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TOOLS_BOX_FOLDERS_HPP
#define GENV_TOOLS_BOX_FOLDERS_HPP

#include <string>  // std::string

namespace genv::tools {

// The system's folders a box shows, read-only (its users' files, temporary files and
// sockets, in /home, /root, /tmp, /run, ..., are not among them).
inline constexpr const char* system_folders[] = {"/usr",   "/bin",    "/sbin", "/lib", "/lib32",
                                                 "/lib64", "/libx32", "/etc",  "/opt", "/var"};

// True when `inner` is `outer` or lies in it (by their names, both absolute).
inline bool within(const std::string& inner, const std::string& outer)
{
    return inner == outer || (inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/')
           || outer == "/";
}

}  // namespace genv::tools

#endif
