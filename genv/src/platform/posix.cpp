// posix.cpp - files the POSIX way, on the desktop and in the browser: read
// opened without blocking (a FIFO never stalls the reader) and with pread, written
// through SDL's own file stream unless the name is a FIFO.
//
// SPDX-License-Identifier: Zlib
#include "platform.hpp"

#include <SDL.h>       // SDL_RWFromFile
#include <fcntl.h>     // open, O_RDONLY, O_NONBLOCK, O_CLOEXEC
#include <sys/stat.h>  // stat, fstat, S_ISREG, S_ISFIFO
#include <unistd.h>    // pread, close
#include <cerrno>      // errno, EINTR, ENOENT, ENOTDIR, ENAMETOOLONG, EACCES
#include <cstdint>     // std::uint8_t

namespace genv::platform {

SDL_RWops* create_file(const std::string& name)
{
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) return nullptr;
    return SDL_RWFromFile(name.c_str(), "wb");
}

input_file::input_file(const std::string& name)
    : handle_(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
{
    struct stat st;
    if (handle_ < 0) {
        why_ = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG ? fault::missing
               : errno == EACCES                                            ? fault::denied
                                                                            : fault::other;
    } else if (fstat(static_cast<int>(handle_), &st) != 0) {
        why_ = fault::other;
    } else if (S_ISREG(st.st_mode)) {
        size_ = st.st_size;
        why_ = fault::none;
    } else {
        why_ = S_ISDIR(st.st_mode) ? fault::folder : fault::not_regular;
    }
}

input_file::~input_file()
{
    if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool input_file::read(long long pos, void* to, std::size_t n) const
{
    if (size_ < 0 || pos < 0 || pos > size_ || static_cast<long long>(n) > size_ - pos) return false;
    auto* p = static_cast<std::uint8_t*>(to);
    while (n > 0) {
        const ssize_t got = pread(static_cast<int>(handle_), p, n, static_cast<off_t>(pos));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        pos += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace genv::platform
