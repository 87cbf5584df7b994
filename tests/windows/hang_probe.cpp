// hang_probe.cpp - a genv program for genv-run's tests under Wine: it prints its
// arguments, one a line between brackets ("[a b]"), takes its first event and then
// hangs (it sleeps for ten minutes without asking for another).
#include <chrono>    // std::chrono::minutes
#include <iostream>  // std::cout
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
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
}
