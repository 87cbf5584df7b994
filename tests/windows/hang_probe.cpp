// hang_probe.cpp - a genv program that takes its first event and then hangs (it sleeps
// for ten minutes without asking for another), for genv-run's time limit under Wine.
#include <chrono>  // std::chrono::minutes
#include <thread>  // std::this_thread::sleep_for

#include "graphics.hpp"

int main()
{
    using namespace genv;
    if (!gout.open(64, 48)) return 2;
    event ev;
    gin >> ev;
    std::this_thread::sleep_for(std::chrono::minutes(10));
    return 0;
}
