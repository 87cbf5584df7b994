// hang_probe.cpp - a genv program for genv-run's tests under Wine: it prints its
// arguments, one a line between brackets ("[a b]"), takes its first event and then
// hangs (it sleeps for ten minutes without asking for another); with the one argument
// "crash" it writes through a null pointer instead.
//
// SPDX-License-Identifier: Zlib
#include <chrono>    // std::chrono::minutes
#include <iostream>  // std::cout
#include <string>    // std::string
#include <thread>    // std::this_thread::sleep_for

#include "graphics.hpp"

int main(int argc, char** argv)
{
    using namespace genv;
    for (int i = 1; i < argc; ++i) std::cout << '[' << argv[i] << "]\n";
    std::cout.flush();
    if (!gout.open(64, 48)) return 2;
    event ev;
    gin >> ev;
    if (argc == 2 && std::string(argv[1]) == "crash") {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
}
