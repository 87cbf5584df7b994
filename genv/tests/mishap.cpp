// mishap.cpp - a program that goes wrong as students' programs do, one way per run:
//
//     mishap open W H   opens a W x H screen, says "open 0" or "open 1", reads events
//                       until the input ends and says "ended"
//     mishap null       opens a screen, then writes through a null pointer
//     mishap divide     opens a screen, then divides an int by zero
//     mishap recurse    opens a screen, then recurses until the stack overflows
//     mishap throw      opens a screen, then throws a std::runtime_error no one catches
//
// The screen is 160 x 100 and titled by genv's default (the program's name).
//
// SPDX-License-Identifier: Zlib
#include "graphics.hpp"

#include <cstdio>     // std::printf, std::fflush
#include <cstdlib>    // std::strtoul
#include <cstring>    // std::strcmp
#include <stdexcept>  // std::runtime_error

namespace {

volatile int zero = 0;
int* volatile nowhere = nullptr;

// Each call keeps a page of its own on the stack, and the sum keeps it from being a loop.
int deeper(int n)
{
    if (zero != 0) return n;  // never: zero stays 0
    volatile char page[4096];
    page[n % 4096] = static_cast<char>(n);
    return deeper(n + 1) + page[(n + 1) % 4096];
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace genv;
    const char* what = argc > 1 ? argv[1] : "";
    if (std::strcmp(what, "open") == 0 && argc == 4) {
        const bool ok = gout.open(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)),
                                  static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
        std::printf("open %d\n", ok ? 1 : 0);
        event ev;
        while (gin >> ev) {}
        std::printf("ended\n");
        return ok ? 0 : 1;
    }
    if (!gout.open(160, 100)) return 2;
    gout << refresh;
    std::printf("opened\n");
    std::fflush(stdout);
    if (std::strcmp(what, "null") == 0) *nowhere = 42;
    if (std::strcmp(what, "divide") == 0) std::printf("%d\n", 100 / zero);
    if (std::strcmp(what, "recurse") == 0) std::printf("%d\n", deeper(0));
    if (std::strcmp(what, "throw") == 0) throw std::runtime_error("no such level: 7");
    return 3;
}
