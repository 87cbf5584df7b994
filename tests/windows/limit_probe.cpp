// limit_probe.cpp - a program for genv-run.exe's limits under Wine, no genv program:
//   limit_probe memory      fills memory, 16 MiB at a time (every page written), up to
//                           1 GiB, then sleeps;
//   limit_probe processes   starts 32 copies of itself that sleep, then sleeps;
//   limit_probe sleep       sleeps for a minute.
// Each prints what it did; it is to be ended by a limit well before it ends itself.
//
// SPDX-License-Identifier: Zlib
#include <windows.h>  // CreateProcessW, GetModuleFileNameW, Sleep

#include <cstdio>   // std::printf
#include <cstdlib>  // std::malloc
#include <cstring>  // std::memset, std::strcmp
#include <string>   // std::wstring

namespace {

void start_sleepers(int n)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    for (int i = 0; i < n; ++i) {
        std::wstring line = L"\"" + std::wstring(self) + L"\" sleep";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const auto is = [&](const char* what) { return argc == 2 && std::strcmp(argv[1], what) == 0; };
    if (is("memory")) {
        constexpr std::size_t chunk = std::size_t{16} << 20;
        for (int i = 1; i <= 64; ++i) {
            void* p = std::malloc(chunk);
            if (p == nullptr) break;
            std::memset(p, i, chunk);
            std::printf("%d MiB\n", i * 16);
            std::fflush(stdout);
        }
    } else if (is("processes")) {
        start_sleepers(32);
        std::printf("started 32 processes\n");
        std::fflush(stdout);
    } else if (!is("sleep")) {
        return 2;
    }
    Sleep(60000);
    return 0;
}
