// windows_files.cpp - files the Windows way: a name that is UTF-8 (and not plain
// ASCII) read as UTF-8, any other in the ANSI code page, and opened with the wide file
// calls; only files on a disk read or written (a device or a pipe never is), read at
// an offset with ReadFile, written through SDL's stream over the C library's FILE.
//
// SPDX-License-Identifier: Zlib
#include "platform.hpp"

#include <SDL.h>      // SDL_RWFromFP
#include <fcntl.h>    // _O_BINARY
#include <io.h>       // _open_osfhandle, _close
#include <windows.h>  // MultiByteToWideChar, CreateFileW, ReadFile, GetFileType, GetFileSizeEx

#include <cstdio>  // _fdopen, std::fclose
#include <string>  // std::wstring

namespace genv::platform {

namespace {

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF) with at least one character outside ASCII.
bool is_utf8_beyond_ascii(const std::string& s)
{
    bool beyond = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        unsigned lo = 0x80, hi = 0xbf;  // the range of the byte after the first
        if (b >= 0xc2 && b <= 0xdf) {
            n = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            n = 2;
            if (b == 0xe0) lo = 0xa0;
            if (b == 0xed) hi = 0x9f;
        } else if (b >= 0xf0 && b <= 0xf4) {
            n = 3;
            if (b == 0xf0) lo = 0x90;
            if (b == 0xf4) hi = 0x8f;
        } else {
            return false;
        }
        if (s.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xbf)) return false;
        }
        i += n + 1;
        beyond = true;
    }
    return beyond;
}

// The name as Windows's wide calls take it: UTF-8 when it is that, the ANSI code page's
// bytes otherwise (Windows-1250 on a Hungarian Windows); empty when it cannot be
// converted or holds a zero byte.
std::wstring wide_name(const std::string& name)
{
    if (name.empty() || name.find('\0') != std::string::npos || name.size() > 0x7fffffffu) return {};
    const UINT page = is_utf8_beyond_ascii(name) ? CP_UTF8 : CP_ACP;
    const int len = static_cast<int>(name.size());
    const int n = MultiByteToWideChar(page, 0, name.data(), len, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    if (MultiByteToWideChar(page, 0, name.data(), len, &out[0], n) != n) return {};
    return out;
}

// CreateFileW on the name as wide_name reads it, without an "insert a disk" box for an
// empty drive.
HANDLE open_named(const std::string& name, DWORD access, DWORD share, DWORD disposition)
{
    const std::wstring wide = wide_name(name);
    if (wide.empty()) return INVALID_HANDLE_VALUE;
    const UINT old_mode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    const HANDLE h =
        CreateFileW(wide.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    SetErrorMode(old_mode);
    return h;
}

}  // namespace

// Only a file on a disk is written: a device or a pipe is closed untouched.
SDL_RWops* create_file(const std::string& name)
{
    const HANDLE h = open_named(name, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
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
    const HANDLE h = open_named(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const std::wstring wide = wide_name(name);
        const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
        why_ = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? fault::folder
               : wide.empty() || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                       || error == ERROR_INVALID_NAME
                   ? fault::missing
               : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? fault::denied
                                                                                  : fault::other;
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    LARGE_INTEGER size;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size)) {
        size_ = size.QuadPart;
        why_ = fault::none;
    } else {
        why_ = fault::not_regular;
    }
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
