// model_test.cpp - the ball's integration step and commands on a 1920x1080 screen
// (rest length 360, start-up ball at (960, 590)).
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST, TEST_P

#include <algorithm>  // std::min, std::max
#include <string>     // std::string
#include <vector>     // std::vector

#include "spring.hpp"  // Ball, Coord, Color, Demo, l, start_ball, key_command

namespace {

// The leading :: is needed: an unqualified start_ball here would find only this overload, which
// takes no arguments.
Ball start_ball() { return ::start_ball(1920, 1080); }

// Applies the keys through key_command, which takes a Demo: the ball is copied into a fresh one
// and copied back after the last key, so nothing else in that Demo reaches the caller.
void press(Ball& b, const std::string& keys)
{
    Demo d = start_demo(1920, 1080);
    d.ball = b;
    for (char k : keys) key_command(d, k);
    b = d.ball;
}

TEST(Model, RestLengthIsAThirdOfTheScreenHeight) { EXPECT_EQ(l, 360.0); }

TEST(Model, FirstFiveStepsFromStartUp)
{
    struct step {
        double ay, vy, y;
    };
    // The velocity is stepped first and the position then uses the new velocity. First row: 9.81 -
    // 0.1 * (590 - 360) = -13.19, so the speed is -13.19 and y is 590 - 13.19 = 576.81. The second
    // starts from there: 9.81 - 0.1 * 216.81 = -11.871.
    const step table[] = {
        {-13.19, -13.19, 576.81},         {-11.871, -25.061, 551.749},         {-9.3649, -34.4259, 517.3231},
        {-5.92231, -40.34821, 476.97489}, {-1.887489, -42.235699, 434.739191},
    };
    Ball b = start_ball();
    Wave wave;
    for (const step& s : table) {
        b.moving(wave);
        // moving() has already added its sample, so the trace shows the step's number, from 1.
        SCOPED_TRACE(wave.size());
        EXPECT_NEAR(b.acc_y(), s.ay, 1e-9);
        EXPECT_NEAR(b.vel_y(), s.vy, 1e-9);
        EXPECT_NEAR(b.pos_y(), s.y, 1e-9);
        ASSERT_FALSE(wave.empty());
        EXPECT_EQ(wave.back().x, 960.0);
        // The sample holds the position after the step, compared exactly.
        EXPECT_EQ(wave.back().y, b.pos_y());
        EXPECT_EQ(b.pos_x(), 960.0);
        EXPECT_EQ(b.vel_x(), 0.0);
        EXPECT_EQ(b.acc_x(), 0.0);
    }
    EXPECT_EQ(wave.size(), 5u);
}

TEST(Model, NewBallIsAtRestWithUnitMassAndNoDamping)
{
    const Ball b(12.5, -3, 7, Color(1, 2, 3));
    EXPECT_EQ(b.pos_x(), 12.5);
    EXPECT_EQ(b.pos_y(), -3.0);
    EXPECT_EQ(b.radius(), 7.0);
    EXPECT_EQ(b.vel_x() + b.vel_y() + b.acc_x() + b.acc_y(), 0.0);
    EXPECT_EQ(b.mass(), 1.0);
    EXPECT_EQ(b.damping(), 0.0);
    EXPECT_EQ(b.colour().r, 1);
    EXPECT_EQ(b.colour().g, 2);
    EXPECT_EQ(b.colour().b, 3);
}

TEST(Model, Commands)
{
    struct row {
        const char* keys;
        double mass;
        double damping;
        double tolerance;  // of the damping
    };
    // Masses are compared exactly, since doubling and halving lose nothing: "----+-+" goes down to
    // 1/16 and ends at 1/8. Damping moves in steps of 0.01, which are rounded, so "wwwsss" leaves
    // a tiny negative remainder instead of 0. Keys such as 'W' or '=' change neither.
    const row table[] = {
        {"+-", 1, 0, 0},
        {"----+-+", 0.125, 0, 0},
        {"+++", 8, 0, 0},
        {"www", 1, 0.03, 1e-17},
        {"wwwsss", 1, -3.47e-18, 0.005e-18},
        {"ws", 1, 0, 0},
        {"WSx=_", 1, 0, 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.keys);
        Ball b = start_ball();
        press(b, r.keys);
        EXPECT_EQ(b.mass(), r.mass);
        EXPECT_NEAR(b.damping(), r.damping, r.tolerance);
    }
    // Releases arrive as negated codes.
    Demo d = start_demo(1920, 1080);
    key_command(d, -'+');
    key_command(d, -'w');
    EXPECT_EQ(d.ball.mass(), 1.0);
    EXPECT_EQ(d.ball.damping(), 0.0);
}

// At rest the spring balances gravity: y = 360 + 98.1 * mass, so 458.1 for mass 1, 556.2 for 2 and
// 409.05 for 0.5. Without damping a ball placed elsewhere would keep swinging, so staying put
// shows the position is right.
TEST(Model, RestPositionDependsOnTheMass)
{
    struct row {
        const char* keys;
        double rest;
    };
    for (const row& r : {row{"", 458.1}, row{"+", 556.2}, row{"-", 409.05}}) {
        SCOPED_TRACE(r.keys);
        Ball b(960, r.rest, 20, Color(255, 255, 255));
        press(b, r.keys);
        Wave wave;
        for (int i = 0; i < 1000; ++i) b.moving(wave);
        EXPECT_NEAR(b.pos_y(), r.rest, 1e-6);
    }
}

TEST(Model, UndampedSwingNeitherGrowsNorDecays)
{
    Ball b = start_ball();
    Wave wave;
    double lo = b.pos_y(), hi = b.pos_y();
    for (int i = 0; i < 200000; ++i) {
        b.moving(wave);
        lo = std::min(lo, b.pos_y());
        hi = std::max(hi, b.pos_y());
    }
    // Both ends lie 133.6 from the rest position 458.1.
    EXPECT_NEAR(lo, 324.5, 0.05);
    EXPECT_NEAR(hi, 591.7, 0.05);
    EXPECT_EQ(wave.size(), 200000u);
    EXPECT_EQ(b.pos_x(), 960.0);
    EXPECT_EQ(b.vel_x(), 0.0);
}

}  // namespace
