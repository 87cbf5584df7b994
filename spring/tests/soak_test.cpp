// soak_test.cpp - a long run of whole frames on a 160x120 screen, driven by seeded random
// key commands in phases that take the mass to infinity and to zero and the damping far
// below and far above zero, with normal stretches between: every frame completes, the
// history stays bounded and resident memory does not grow.
//
// Each phase starts a new ball (a diverged one stays not-a-number for good, and a mass
// of 0 or infinity cannot come back); the history runs on through all of them. The
// number of frames comes from SPRING_SOAK_FRAMES (default 1,000,000), so that a slower
// build can run fewer.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST

#include <chrono>   // std::chrono::steady_clock
#include <climits>  // INT_MAX
#include <cmath>    // std::isfinite, std::isinf, std::fabs
#include <cstdio>   // std::printf
#include <cstdlib>  // std::getenv, std::strtol
#include <random>   // std::mt19937, std::uniform_int_distribution
#include <string>   // std::to_string

#include "graphics.hpp"
#include "process.hpp"  // resident_kib  // genv::gout, primary_screen_size, key_escape, key_up
#include "spring.hpp"   // Ball, Wave, Demo, start_demo, start_ball, frame, key_command

namespace {

using genv::gout;

constexpr unsigned seed = 20250611;
constexpr long check_every = 10000;  // frames between checks of the history's size

// A kind of phase: a fresh ball, `key` pressed once a frame for the first presses of the
// phase (between min_presses and max_presses), then random keys like a normal stretch.
struct phase_kind {
    const char* name;
    int key;  // 0: a normal stretch, random keys only
    int min_presses, max_presses;
};

// The run goes through these again and again.
const phase_kind cycle[] = {
    {"normal", 0, 0, 0}, {"mass to infinity", '+', 1024, 1100},  // 2^1024 is beyond the largest double
    {"normal", 0, 0, 0}, {"mass to zero", '-', 1075, 1150},  // 2^-1075 rounds to 0: half the least subnormal
    {"normal", 0, 0, 0}, {"damping far negative", 's', 200, 700},
    {"normal", 0, 0, 0}, {"damping far positive", 'w', 200, 700},
};
constexpr int kinds = sizeof cycle / sizeof cycle[0];

// Codes that change nothing: upper-case W and S, releases, 0, Escape (which ends the
// program's loop, not the ball's business), an arrow key and another letter.
const int no_op_keys[] = {'W', 'S', -'+', -'-', -'w', -'s', 0, genv::key_escape, genv::key_up, 'a'};
// Every code a random key is drawn from: the four commands and the no-ops.
const int any_keys[] = {'+',          '-', 'w', 's', 'W', 'S', -'+', -'-', -'w', -'s', 0, genv::key_escape,
                        genv::key_up, 'a'};

// Frames to run: SPRING_SOAK_FRAMES, or a million; 0 when the variable is no number.
long frames_to_run()
{
    const char* v = std::getenv("SPRING_SOAK_FRAMES");
    if (v == nullptr) return 1000000;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return end != v && *end == '\0' ? n : 0;
}

// In a normal stretch, a command that would take the mass out of 1/16 .. 16 or the damping
// out of 0 .. 0.2 per tick is turned into its opposite, so the ball keeps swinging.
int keep_normal(const Ball& b, int key)
{
    if (key == '+' && b.mass() >= 16) return '-';
    if (key == '-' && b.mass() <= 1.0 / 16) return '+';
    if (key == 'w' && b.damping() > 0.195) return 's';
    if (key == 's' && b.damping() < 0.005) return 'w';
    return key;
}

TEST(Soak, EveryFrameCompletesInBoundedMemory)
{
    const long frames = frames_to_run();
    ASSERT_GE(frames, check_every) << "SPRING_SOAK_FRAMES must be a number of at least " << check_every;
    const genv::screen_size s = genv::primary_screen_size();
    ASSERT_TRUE(gout.open(s.width, s.height, false));
    const std::size_t held_bound = static_cast<std::size_t>(s.width / 2 + 6);

    std::mt19937 rng(seed);
    auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto between = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    constexpr int n_no_op = sizeof no_op_keys / sizeof no_op_keys[0];
    constexpr int n_any = sizeof any_keys / sizeof any_keys[0];

    Demo d = start_demo(s.width, s.height);  // one history for the whole run, across the balls of all phases
    Ball& b = d.ball;
    Wave& wave = d.wave;
    int kind = kinds - 1;
    long phase_left = 0, presses_left = 0;
    int reached[kinds] = {};                             // phases of each kind that got where they were going
    long on_screen = 0, beyond_int = 0, not_finite = 0;  // frames by the ball's row
    long normal = 0, normal_wild = 0;  // frames of normal stretches, those beyond the int range
    long done = 0, resident_start = -1;
    const auto start = std::chrono::steady_clock::now();
    double seconds_start = 0;

    for (; done < frames; ++done) {
        if (phase_left == 0) {
            // Where the phase that ends got to; a new ball for the next.
            const phase_kind& k = cycle[kind];
            const bool got_there = k.key == '+'   ? std::isinf(b.mass())
                                   : k.key == '-' ? b.mass() == 0
                                   : k.key == 's' ? b.damping() <= -1.9
                                   : k.key == 'w' ? b.damping() >= 1.9
                                                  : true;
            reached[kind] += done > 0 && got_there;
            kind = (kind + 1) % kinds;
            b = start_ball(s.width, s.height);
            phase_left = between(2000, 12000);
            presses_left =
                cycle[kind].key != 0 ? between(cycle[kind].min_presses, cycle[kind].max_presses) : 0;
        }
        --phase_left;
        if (presses_left > 0) {
            // Only no-ops besides, so that the count of the phase's key is what it does.
            key_command(d, cycle[kind].key);
            --presses_left;
            if (below(8) == 0) key_command(d, no_op_keys[below(n_no_op)]);
        } else if (below(8) == 0) {
            int key = any_keys[below(n_any)];
            if (cycle[kind].key == 0) key = keep_normal(b, key);
            key_command(d, key);
        }

        frame(b, wave);

        const double bottom = b.pos_y() + b.radius();
        const bool wild = !std::isfinite(bottom) || std::fabs(bottom) >= INT_MAX;
        if (!std::isfinite(bottom)) ++not_finite;
        else if (std::fabs(bottom) >= INT_MAX) ++beyond_int;
        else if (b.pos_y() - b.radius() < s.height && bottom > 0) ++on_screen;
        if (cycle[kind].key == 0) {
            ++normal;
            normal_wild += wild;
        }

        if ((done + 1) % check_every == 0) {
            ASSERT_LE(wave.held(), held_bound) << "after " << done + 1 << " frames";
            if (resident_start < 0) {
                resident_start = genv_test::resident_kib();
                seconds_start =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long resident_end = genv_test::resident_kib();

    // The loop finishing is the check that every frame completed; each appended a sample.
    EXPECT_EQ(done, frames);
    EXPECT_EQ(wave.size(), static_cast<std::size_t>(frames));
    ASSERT_GT(resident_start, 0);
    EXPECT_LE(resident_end, resident_start + 4 * 1024);

    // The run went where it was meant to.
    for (int k = 0; k < kinds; ++k) {
        if (cycle[k].key == 0) continue;
        EXPECT_GE(reached[k], 1) << cycle[k].name;
        std::printf("%s: reached in %d phases\n", cycle[k].name, reached[k]);
    }
    EXPECT_GT(on_screen, 0);
    EXPECT_EQ(normal_wild, 0) << "of " << normal << " frames of normal stretches";
    EXPECT_GT(beyond_int, 0);
    EXPECT_GT(not_finite, 0);

    std::printf("seed %u: %ld frames in %.1f s (%.2f us a frame; the first %ld in %.1f s)\n"
                "frames of normal stretches %ld; with the ball on the screen %ld, beyond the int range %ld, "
                "not finite %ld\n"
                "resident memory after %ld frames %ld KiB, at the end %ld KiB\n",
                seed, frames, seconds, 1e6 * seconds / double(frames), check_every, seconds_start, normal,
                on_screen, beyond_int, not_finite, check_every, resident_start, resident_end);
    RecordProperty("frames", std::to_string(frames));
    RecordProperty("resident_kib_start", std::to_string(resident_start));
    RecordProperty("resident_kib_end", std::to_string(resident_end));
}

}  // namespace
