// memory_test.cpp - however long the demo runs, the history stays bounded, resident
// memory does not grow, and a frame allocates nothing once running.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <atomic>   // std::atomic
#include <cstdlib>  // std::malloc, std::free
#include <new>      // std::bad_alloc

#include "graphics.hpp"
#include "process.hpp"  // resident_kib
#include "spring.hpp"

namespace {
std::atomic<long> allocations{0};
}

// Every allocation of the program is counted.
void* operator new(std::size_t n)
{
    ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

Ball start_ball()
{
    const genv::screen_size s = genv::primary_screen_size();
    return ::start_ball(s.width, s.height);
}

// n frames' worth of change to the ball and the history, without drawing: each frame
// shifts the history (as its plots do) and steps the ball.
void run_frames(Ball& b, Wave& wave, long n)
{
    for (long i = 0; i < n; ++i) {
        wave.shift();
        b.moving(wave);
    }
}

TEST(Memory, HistoryHoldsOnlyWhatCanStillReachTheScreen)
{
    const genv::screen_size s = genv::primary_screen_size();
    Ball b = start_ball();
    Wave wave;
    for (long n : {10L, 1000L, 100000L}) {
        run_frames(b, wave, n - static_cast<long>(wave.size()));
        EXPECT_EQ(wave.size(), static_cast<std::size_t>(n));
        EXPECT_LE(wave.held(), static_cast<std::size_t>(s.width / 2 + 6)) << "after " << n << " frames";
        EXPECT_EQ(wave.back().y, b.pos_y());
    }
}

TEST(Memory, ResidentMemoryDoesNotGrowOverADayOfFrames)
{
    Ball b = start_ball();
    Wave wave;
    run_frames(b, wave, 2000);
    const long after_2000 = genv_test::resident_kib();
    ASSERT_GT(after_2000, 0);
    run_frames(b, wave, 2000000 - 2000);  // 25 frames a second for 22 hours
    EXPECT_LE(genv_test::resident_kib(), after_2000 + 4 * 1024);
}

TEST(Memory, FramesAllocateNothingOnceRunning)
{
    const genv::screen_size s = genv::primary_screen_size();
    ASSERT_TRUE(genv::gout.open(s.width, s.height, false));
    Ball b = start_ball();
    Wave wave;
    for (int i = 0; i < 3 * s.width; ++i) frame(b, wave);
    const long before = allocations;
    for (int i = 0; i < 200; ++i) frame(b, wave);
    EXPECT_EQ(allocations - before, 0);
}

}  // namespace
