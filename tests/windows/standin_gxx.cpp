// standin_gxx.cpp - a stand-in for g++.exe that compiles nothing: it records its
// arguments and checks that the command line hands it whole paths, as a shell or a
// batch file that forgets a quote would not.
//
//   - every -I and -L folder (joined or the next argument) exists;
//   - every input (an argument that is no option) exists;
//   - the -o file is made (empty), so that a later step may take it as an input.
//
// The arguments are appended to the file STANDIN_GXX_LOG names, one a line, with an
// empty line after each call. A missing path ends it with status 1 and g++'s message.
#include <windows.h>  // GetFileAttributesA, CreateFileA

#include <cstdio>   // std::fopen, std::fprintf
#include <cstdlib>  // std::getenv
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

}  // namespace

int main(int argc, char** argv)
{
    if (const char* log_name = std::getenv("STANDIN_GXX_LOG")) {
        if (std::FILE* log = std::fopen(log_name, "ab")) {
            for (int i = 1; i < argc; ++i) std::fprintf(log, "%s\n", argv[i]);
            std::fprintf(log, "\n");
            std::fclose(log);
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
            const HANDLE h = CreateFileA(argv[++i], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) return missing(argv[i]);
            CloseHandle(h);
        } else if (arg[0] != '-' && !exists(arg, false)) {
            return missing(arg);
        }
    }
    return 0;
}
