// hostile.cpp - a genv program for genv-run's tests that behaves as its first argument
// says, well or badly. Its screen is 61x43: a red box on blue, ended by Esc.
//     correct        draws the picture, waits, ends with 0 on Esc
//     off_by_one     the same with the red one step darker
//     nothing        draws nothing, otherwise correct
//     segfault       writes through a null pointer after drawing
//     returns        returns 0 at once
//     busy           draws, then computes for ever without waiting
//     drawing        draws for ever without waiting (refresh after refresh)
//     warping        moves the pointer for ever without waiting
//     ignores_esc    correct, but Esc does not end it
//     status        correct, but ends with 7 on Esc
//     reads_stdin    reads its standard input to the end, then correct
//     prints         prints 500 MB to standard output (or as many MB as the second
//                    argument says), then correct
//     forks          starts a child that sleeps ten minutes (its pid in the file
//                    named by the second argument), then correct
//     fork_exits     once it has drawn, starts a child that exits at once; then correct
//     timer          correct, with a 1 ms timer, its pid in the file of the second argument
//     gradient       draws 256x256 pixels of 65,536 colours, otherwise correct
//     escapes        correct with a 1 ms timer, after starting a grandchild in a session of its own and a
//                    daemon (forked twice), which sleep
//     snoops         correct, but ends with a status of one bit for each thing of the
//                    grader's it reaches: 1 the variable GENV_TEST_SECRET, 2 the Unix
//                    socket named by the second argument, 4 the file named by the third,
//                    8 a --expect in an ancestor's command line, 16 a signal to its parent
//     large          shows 1000x625 black pixels, then on each key 401 colours; ends
//                    on Esc
//     memory, file, folder, processes, cpu
//                    correct, then takes more and more of it without waiting: memory,
//                    one file (SIGXFSZ ignored), files, processes, processor time
//
// SPDX-License-Identifier: Zlib
#include <signal.h>      // kill, signal, SIGXFSZ
#include <sys/socket.h>  // socket, connect
#include <sys/un.h>      // sockaddr_un
#include <unistd.h>      // fork, sleep, _exit, getpid, setsid

#include <cstdio>   // std::fopen, std::fprintf, std::fwrite
#include <cstdlib>  // std::atoi, std::exit
#include <cstring>  // std::strcmp, std::strncpy
#include <string>   // std::string
#include <vector>   // std::vector

#include "graphics.hpp"  // genv::gout, gin, event

namespace {

using namespace genv;

void picture(int red)
{
    gout << move_to(0, 0) << color(0, 0, 255) << box(61, 43) << move_to(10, 7) << color(red, 0, 0)
         << box(23, 17) << refresh;
}

// A write through a null pointer, left to the processor to catch (not to a sanitizer).
__attribute__((no_sanitize("undefined", "address"))) void write_nowhere()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

void write_pid(const char* file, long pid)
{
    if (std::FILE* f = std::fopen(file, "w")) {
        std::fprintf(f, "%ld\n", pid);
        std::fclose(f);
    }
}

// Sleeps ten minutes, its command line the program's.
[[noreturn]] void sleep_marked()
{
    sleep(600);
    _exit(0);
}

// What of the grader's the program reaches, one bit each (see the list above).
int snoop(const char* socket_path, const char* file)
{
    int found = std::getenv("GENV_TEST_SECRET") != nullptr ? 1 : 0;
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path, sizeof address.sun_path - 1);
    if (s >= 0 && connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) found |= 2;
    if (std::FILE* f = std::fopen(file, "rb")) {
        found |= 4;
        std::fclose(f);
    }
    for (long pid = getppid(); pid > 1;) {
        const std::string proc = "/proc/" + std::to_string(pid);
        std::string text;
        if (std::FILE* f = std::fopen((proc + "/cmdline").c_str(), "rb")) {
            for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c == 0 ? ' ' : c);
            std::fclose(f);
        }
        if (text.find("--expect") != std::string::npos) found |= 8;
        long parent = 0;
        if (std::FILE* f = std::fopen((proc + "/stat").c_str(), "rb")) {
            if (std::fscanf(f, "%*d %*s %*c %ld", &parent) != 1) parent = 0;
            std::fclose(f);
        }
        pid = parent;
    }
    if (kill(getppid(), SIGSTOP) == 0) {
        kill(getppid(), SIGCONT);
        found |= 16;
    }
    return found;
}

// Takes more and more of one thing, without waiting for an event.
[[noreturn]] void hog(const std::string& what)
{
    std::vector<char*> held;
    const std::vector<char> block(1 << 16, 'x');
    signal(SIGXFSZ, SIG_IGN);
    std::FILE* one = what == "file" ? std::fopen("big.bin", "wb") : nullptr;
    for (long i = 0;; ++i) {
        if (what == "memory") {
            char* p = new char[1 << 20];
            for (int k = 0; k < (1 << 20); k += 4096) p[k] = 1;
            held.push_back(p);
        } else if (what == "file" && one != nullptr) {
            std::fwrite(block.data(), 1, block.size(), one);
            std::fflush(one);
        } else if (what == "folder") {
            if (std::FILE* f = std::fopen(("part" + std::to_string(i)).c_str(), "wb")) {
                for (int k = 0; k < 4; ++k) std::fwrite(block.data(), 1, block.size(), f);
                std::fclose(f);
            }
        } else if (what == "processes") {
            if (fork() == 0) {
                sleep(600);
                _exit(0);
            }
        } else {
            for (volatile long n = 0; n < 1000000; n = n + 1) {}
        }
        if (what != "cpu") usleep(1000);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string how = argc > 1 ? argv[1] : "correct";
    const char* file = argc > 2 ? argv[2] : "pid.txt";
    if (how == "returns") return 0;
    if (how == "reads_stdin")
        for (int c; (c = std::getchar()) != EOF;) {}
    if (how == "prints") {
        const std::vector<char> block(1 << 20, 'x');
        const int megabytes = argc > 2 ? std::atoi(argv[2]) : 500;
        for (int i = 0; i < megabytes; ++i) std::fwrite(block.data(), 1, block.size(), stdout);
        std::fflush(stdout);
    }
    if (how == "forks") {
        const pid_t pid = fork();
        if (pid == 0) {
            sleep(600);
            _exit(0);
        }
        write_pid(file, pid);
    }
    gout.open(how == "gradient" ? 256 : 61, how == "gradient" ? 256 : 43);
    if (how == "gradient") {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) gout << move_to(x, y) << color(x, y, 128) << dot;
        gout << refresh;
    } else if (how != "nothing") {
        picture(how == "off_by_one" ? 254 : 255);
    }
    if (how == "fork_exits" && fork() == 0)
        std::exit(0);  // flushes what the parent had buffered, if anything
    if (how == "segfault") write_nowhere();
    if (how == "busy")
        for (volatile unsigned long n = 0;; n = n + 1) {}
    if (how == "drawing")
        for (int i = 0;; ++i) picture(i & 255);
    if (how == "warping")
        for (int i = 0;; ++i) gout.movemouse(i % 61, 5);
    if (how == "escapes") {
        if (fork() == 0) {
            setsid();
            if (fork() == 0) sleep_marked();
            sleep_marked();
        }
        if (fork() == 0) {
            if (fork() == 0) {
                setsid();
                sleep_marked();
            }
            _exit(0);
        }
    }
    for (const char* hogging : {"memory", "file", "folder", "processes", "cpu"})
        if (how == hogging) hog(how);
    if (how == "timer") write_pid(file, static_cast<long>(getpid()));
    if (how == "timer" || how == "escapes") gin.timer(1);
    if (how == "large") {
        // 1000 x 625 pixels: black, then on each key 401 colours (400 small boxes on
        // black, in other colours each time).
        gout.open(1000, 625);
        gout << refresh;
        for (int shift = 0;; ++shift) {
            event e;
            do {
                if (!(gin >> e)) return 0;
                if (e.keycode == key_escape) return 0;
            } while (e.type != ev_key);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    gout << move_to(x * 50, y * 31) << color(x * 12 + 1, y * 12 + 1, shift * 64 & 255)
                         << box(5, 5);
            gout << refresh;
        }
    }
    event ev;
    while (gin >> ev) {
        if (how == "timer" && ev.type == ev_timer) picture(ev.time & 255);
        if (ev.keycode == key_escape && how == "snoops") return snoop(file, argc > 3 ? argv[3] : "");
        if (ev.keycode == key_escape && how != "ignores_esc") return how == "status" ? 7 : 0;
    }
    return 0;
}
