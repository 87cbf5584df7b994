// robustness_test.cpp - whole frames on a 160x120 screen while the motion diverges:
// positions beyond the int range, infinite and not a number. Every frame must
// complete; the spring still shows where the ball went.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST_P

#include <climits>  // INT_MAX
#include <cmath>    // std::isnan
#include <ostream>  // std::ostream
#include <string>   // std::string
#include <vector>   // std::vector

#include "graphics.hpp"  // genv::gout
#include "probe.hpp"     // probe, rgb
#include "spring.hpp"    // Ball, Coord, Demo, start_demo, frame, key_command

namespace {

using genv::gout;
using genv_test::rgb;

constexpr int W = 160, H = 120;

enum class end_state { below_screen, not_a_number };

struct divergence {
    const char* name;
    std::string keys;  // pressed before the first frame
    int steps;         // integration steps alone before the first frame, to get there sooner
    int frames;
    end_state end;  // where the ball is after the last frame
};

void PrintTo(const divergence& d, std::ostream* os) { *os << d.name; }

class Diverging : public ::testing::TestWithParam<divergence> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gout.open(W, H, false)); }
};

TEST_P(Diverging, EveryFrameCompletes)
{
    const divergence& d = GetParam();
    Demo demo = start_demo(W, H);
    for (char k : d.keys) key_command(demo, k);
    Ball& b = demo.ball;
    Wave& wave = demo.wave;
    for (int i = 0; i < d.steps; ++i) b.moving(wave);
    ASSERT_LT(b.pos_y() + b.radius(), INT_MAX) << "the frames start too late";
    wave.clear();
    bool passed_int_range = false;
    for (int i = 0; i < d.frames; ++i) {
        // The history restarts now and then so that the run stays short; the ball
        // carries on, and every kind of value passes through a history of this length.
        if (wave.size() == 500) wave.clear();
        frame(b, wave);
        passed_int_range = passed_int_range || !(b.pos_y() + b.radius() < INT_MAX);
    }
    EXPECT_TRUE(passed_int_range) << "the ball stayed within the int range: " << b.pos_y();

    // Below the legend, column W / 2 shows only the spring: to the bottom row for a
    // ball far below, nothing but the top pixel for one that is not a number.
    const rgb white(255, 255, 255);
    if (d.end == end_state::below_screen) {
        EXPECT_TRUE(b.pos_y() > INT_MAX) << b.pos_y();
        for (int y = 100; y < H; ++y) EXPECT_EQ(rgb(genv_test::probe::pixel(gout, W / 2, y)), white) << y;
    } else {
        EXPECT_TRUE(std::isnan(b.pos_y())) << b.pos_y();
        EXPECT_EQ(rgb(genv_test::probe::pixel(gout, W / 2, 0)), white);
        for (int y = 100; y < H; ++y) EXPECT_NE(rgb(genv_test::probe::pixel(gout, W / 2, y)), white) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Diverging,
    ::testing::Values(
        // Negative damping feeds energy in: past the int range after some 350 frames,
        // infinite after about 14,500, then not a number.
        divergence{"NegativeDamping", std::string(10, 's'), 0, 20000, end_state::not_a_number},
        // The rest position far below: the ball's row passes 2^31 - 1 after about 24,400 steps.
        divergence{"MassTwoToTheTwentyFour", std::string(24, '+'), 24000, 1000, end_state::below_screen},
        // No spring force: gravity alone, past the int range after about 20,900 steps.
        divergence{"InfiniteMass", std::string(1024, '+'), 20500, 1000, end_state::below_screen},
        // An infinite spring force: infinite at once, then not a number.
        divergence{"ZeroMass", std::string(1075, '-'), 0, 100, end_state::not_a_number}),
    [](const ::testing::TestParamInfo<divergence>& i) { return std::string(i.param.name); });

}  // namespace
