// posix_calls.hpp - the few POSIX calls genv's tests use to make their fixtures, for
// the Windows build of the tests (force-included there; Windows has no FIFOs and no
// symbolic links a test can make, so those two fail as on a file system without them).
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TESTS_POSIX_CALLS_HPP
#define GENV_TESTS_POSIX_CALLS_HPP

#include <direct.h>    // _mkdir
#include <io.h>        // _mktemp_s
#include <sys/stat.h>  // mode_t
#include <cerrno>      // errno, ENOSYS
#include <cstring>     // std::strlen

// mkdir with a mode, which Windows does not keep.
inline int mkdir(const char* path, unsigned mode)
{
    static_cast<void>(mode);
    return _mkdir(path);
}

// A new folder from a template ending in XXXXXX; null when it cannot be made.
inline char* mkdtemp(char* templ)
{
    if (_mktemp_s(templ, std::strlen(templ) + 1) != 0 || _mkdir(templ) != 0) return nullptr;
    return templ;
}

inline int mkfifo(const char*, unsigned)
{
    errno = ENOSYS;
    return -1;
}

inline int symlink(const char*, const char*)
{
    errno = ENOSYS;
    return -1;
}

// Programs on Windows run as a user that file permissions apply to (not root).
inline unsigned geteuid() { return 1000; }

#endif
