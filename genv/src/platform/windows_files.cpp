// windows_files.cpp - files the Windows way: names in the ANSI code page (CreateFileA),
// only files on a disk read or written (a device or a pipe never is), read at an
// offset with ReadFile, written through SDL's stream over the C library's FILE.
#include "platform.hpp"

#include <SDL.h>      // SDL_RWFromFP
#include <fcntl.h>    // _O_BINARY
#include <io.h>       // _open_osfhandle, _close
#include <windows.h>  // CreateFileA, ReadFile, GetFileType, GetFileSizeEx

#include <cstdio>  // _fdopen, std::fclose

namespace genv::platform {

namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// CreateFileA, which reads the name in the ANSI code page (SDL 1.2's own file calls
// read it as UTF-8), without an "insert a disk" box for an empty drive.
HANDLE open_ansi(const std::string& name, DWORD access, DWORD share, DWORD disposition)
{
    const UINT old_mode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    const HANDLE h = CreateFileA(name.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetErrorMode(old_mode);
    return h;
}

}  // namespace

// Only a file on a disk is written: a device or a pipe is closed untouched.
SDL_RWops* create_file(const std::string& name)
{
    const HANDLE h = open_ansi(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_BINARY);
    if (fd == -1) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, "wb");
    if (f == nullptr) {
        _close(fd);
        return nullptr;
    }
    SDL_RWops* out = SDL_RWFromFP(f, 1);
    if (out == nullptr) std::fclose(f);
    return out;
}

// Only a file on a disk is read: a named pipe or a device (CON, a serial port) is
// closed unread.
input_file::input_file(const std::string& name) : handle_(-1)
{
    const HANDLE h = open_ansi(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return;
    handle_ = reinterpret_cast<std::intptr_t>(h);
    LARGE_INTEGER size;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size)) size_ = size.QuadPart;
}

input_file::~input_file()
{
    if (handle_ != -1) CloseHandle(as_handle(handle_));
}

bool input_file::read(long long pos, void* to, std::size_t n) const
{
    if (size_ < 0 || pos < 0 || pos > size_ || static_cast<long long>(n) > size_ - pos) return false;
    auto* p = static_cast<unsigned char*>(to);
    while (n > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(pos) & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(pos) >> 32);
        const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
        DWORD got = 0;
        if (!ReadFile(as_handle(handle_), p, want, &got, &at) || got == 0) return false;
        p += got;
        pos += got;
        n -= got;
    }
    return true;
}

}  // namespace genv::platform
