// standin_gxx.cpp - a stand-in for g++.exe that compiles nothing: it records its
// arguments and checks that the command line hands it whole paths, as a shell or a
// batch file that forgets a quote would not.
//
//   - every -I and -L folder (joined or the next argument) exists;
//   - every input (an argument that is no option) exists;
//   - the -o file is made (empty), so that a later step may take it as an input; a
//     program (-o NAME.exe) is a copy of the one STANDIN_GXX_PROGRAM names, if set;
//   - a .cpp input with a line that starts "#error" fails to compile, with g++'s
//     message and status 1.
//
// The arguments are appended to the file STANDIN_GXX_LOG names, one a line, with an
// empty line after each call. A missing path ends it with status 1 and g++'s message.
//
// SPDX-License-Identifier: Zlib
#include <windows.h>  // GetFileAttributesA, CreateFileA, CopyFileA, CreateMutexA

#include <cstdio>   // std::fopen, std::fprintf
#include <cstdlib>  // std::getenv
#include <fstream>  // std::ifstream
#include <string>   // std::string

namespace {

bool exists(const std::string& path, bool folder)
{
    const DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
}

int missing(const std::string& path)
{
    std::fprintf(stderr, "g++: error: %s: No such file or directory\n", path.c_str());
    return 1;
}

// A source that asks for an error: g++'s message for it, status 1.
int error_in(const std::string& source)
{
    std::ifstream in(source);
    int line = 0;
    for (std::string text; std::getline(in, text);) {
        ++line;
        if (text.compare(0, 6, "#error") == 0) {
            std::fprintf(stderr, "%s:%d:2: error: %s\n", source.c_str(), line, text.c_str());
            return 1;
        }
    }
    return 0;
}

bool ends_with(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* log_name = std::getenv("STANDIN_GXX_LOG")) {
        // One write for the whole call, under a mutex all the stand-ins share: calls made
        // at once must not interleave their lines, and an append is not one step on
        // every system (Wine seeks to the end, then writes).
        std::string call;
        for (int i = 1; i < argc; ++i) call += std::string(argv[i]) + "\n";
        call += "\n";
        const HANDLE lock = CreateMutexA(nullptr, FALSE, "standin_gxx_log");
        if (lock != nullptr) WaitForSingleObject(lock, INFINITE);
        if (std::FILE* log = std::fopen(log_name, "ab")) {
            std::setvbuf(log, nullptr, _IOFBF, call.size() + 1);
            std::fwrite(call.data(), 1, call.size(), log);
            std::fclose(log);
        }
        if (lock != nullptr) {
            ReleaseMutex(lock);
            CloseHandle(lock);
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-I" || arg == "-L") {
            if (i + 1 == argc || !exists(argv[++i], true)) return missing(i < argc ? argv[i] : arg);
        } else if (arg.size() > 2 && (arg.compare(0, 2, "-I") == 0 || arg.compare(0, 2, "-L") == 0)) {
            if (!exists(arg.substr(2), true)) return missing(arg.substr(2));
        } else if (arg == "-o") {
            if (i + 1 == argc) return missing(arg);
            const char* program = std::getenv("STANDIN_GXX_PROGRAM");
            if (program != nullptr && ends_with(argv[i + 1], ".exe")) {
                if (!CopyFileA(program, argv[++i], FALSE)) return missing(argv[i]);
                continue;
            }
            const HANDLE h = CreateFileA(argv[++i], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) return missing(argv[i]);
            CloseHandle(h);
        } else if (arg[0] != '-' && !exists(arg, false)) {
            return missing(arg);
        } else if (arg[0] != '-' && ends_with(arg, ".cpp") && error_in(arg) != 0) {
            return 1;
        }
    }
    return 0;
}
