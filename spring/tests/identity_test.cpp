// identity_test.cpp - the bounded history draws exactly what the full history draws:
// whole frames compared pixel by pixel after every frame, long enough for samples to
// scroll past the left edge, with key commands that make the motion diverge.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cmath>   // std::isfinite, std::sin, NAN, INFINITY
#include <string>  // std::string
#include <vector>  // std::vector

#include "graphics.hpp"
#include "oracle.hpp"
#include "probe.hpp"
#include "spring.hpp"

namespace {

struct keys_at {
    int frame;
    int key;
    int times;
};

struct scenario {
    const char* name;
    std::vector<keys_at> keys;
};

// Runs both from the start-up ball, comparing every frame: on a small screen for
// 3 * W / 2 + 200 frames, on a large one until 100 frames after the first sample
// left the screen.
void run_side_by_side(const scenario& sc)
{
    const genv::screen_size s = genv::primary_screen_size();
    Demo d = start_demo(s.width, s.height);
    const Ball start = d.ball;
    Ball& b = d.ball;
    Wave& wave = d.wave;
    oracle_run oracle(start);
    const int frames = s.width <= 400 ? 3 * s.width / 2 + 200 : s.width / 2 + 100;
    std::size_t k = 0;
    genv::canvas product(s.width, s.height);
    bool diverged = false;
    for (int f = 0; f < frames; ++f) {
        for (; k < sc.keys.size() && sc.keys[k].frame == f; ++k)
            for (int i = 0; i < sc.keys[k].times; ++i) {
                key_command(d, sc.keys[k].key);
                oracle.key(sc.keys[k].key);
            }
        frame(b, wave);
        product.blitfrom(genv::gout, -1, -1, -1, -1, 0, 0);
        oracle.frame();
        const std::string diff = genv_test::first_difference(product, genv::gout);
        ASSERT_EQ(diff, "") << sc.name << ", frame " << f;
        ASSERT_LE(wave.held(), static_cast<std::size_t>(s.width / 2 + 8));
        diverged = diverged || !std::isfinite(b.pos_y()) || std::abs(b.pos_y()) > 3e9;
    }
    EXPECT_EQ(wave.size(), static_cast<std::size_t>(frames));
    if (std::string(sc.name) != "at_rest") {
        EXPECT_TRUE(diverged) << sc.name;
    }
}

class Identity : public ::testing::TestWithParam<scenario> {
protected:
    static void SetUpTestSuite()
    {
        const genv::screen_size s = genv::primary_screen_size();
        ASSERT_TRUE(genv::gout.open(s.width, s.height, false));
    }
};

TEST_P(Identity, SameFramesAsTheFullHistory) { run_side_by_side(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Scenarios, Identity,
    ::testing::Values(scenario{"at_rest", {{20, '+', 1}, {60, '-', 2}, {90, 'w', 3}, {150, '+', 1}}},
                      // Damping far below zero: the swing grows past the int range.
                      scenario{"negative_damping",
                               {{10, '+', 2}, {40, '-', 1}, {70, 's', 40}, {300, 'w', 5}}},
                      // Mass to zero: the spring term becomes infinite, then not a number.
                      scenario{"mass_to_zero", {{30, 'w', 2}, {100, '-', 1075}, {130, '+', 3}}},
                      // Mass to infinity: only gravity and damping are left.
                      scenario{"mass_to_infinity", {{5, '+', 1024}, {50, 's', 30}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Histories no ball reaches within a test's time, fed in directly: one sample per
// frame at the middle column, the plots compared after every frame.
struct history_case {
    const char* name;
    double (*y)(int k);  // the k-th sample's row
};

class CraftedHistory : public ::testing::TestWithParam<history_case> {
protected:
    static void SetUpTestSuite()
    {
        const genv::screen_size s = genv::primary_screen_size();
        ASSERT_TRUE(genv::gout.open(s.width, s.height, false));
    }
};

TEST_P(CraftedHistory, SameFramesAsTheFullHistory)
{
    const genv::screen_size s = genv::primary_screen_size();
    genv::canvas product(s.width, s.height);
    Wave wave;
    std::vector<Coord> full;
    for (int k = 0; k < 3 * s.width / 2 + 50; ++k) {
        blankscr();
        paint_wave(wave);
        product.blitfrom(genv::gout, -1, -1, -1, -1, 0, 0);
        blankscr();
        oracle_paint_wave(full);
        ASSERT_EQ(genv_test::first_difference(product, genv::gout), "") << GetParam().name << ", frame " << k;
        const Coord sample(s.width / 2, GetParam().y(k));
        wave.push_back(sample);
        full.push_back(sample);
    }
    EXPECT_LE(wave.held(), static_cast<std::size_t>(s.width / 2 + 8));
}

INSTANTIATE_TEST_SUITE_P(
    Histories, CraftedHistory,
    ::testing::Values(
        // No position has a row, but every first difference does.
        history_case{"rows_beyond_int", [](int k) { return 3e9 + 10.0 * k; }},
        // Neither positions nor first differences have rows; second differences do.
        history_case{"differences_beyond_int", [](int k) { return 3e9 * k; }},
        // The two oldest samples are not numbers, so their dots are all left out, and
        // only what the dropped samples leave on the pen's pixel shows there.
        history_case{"nan_heads_then_rows_beyond_int", [](int k) { return k < 2 ? NAN : 3e9 + 10.0 * k; }},
        history_case{"nan_heads_then_differences_beyond_int", [](int k) { return k < 2 ? NAN : 3e9 * k; }},
        // ... and once the kept samples are not numbers either, only the dropped ones
        // decide whether that pixel turns white.
        history_case{"rows_between_nans",  // differences beyond the int range
                     [](int k) { return k < 2 || k >= 100 ? NAN
                                        : k % 2           ? 2e9
                                                          : -2e9; }},
        history_case{"rows_beyond_int_between_nans",  // first differences +-1.5e9, second +-3e9
                     [](int k) { return k < 2 || k >= 100 ? NAN : 3e9 + 1.5e9 * (k % 2); }},
        history_case{"differences_beyond_int_between_nans",
                     [](int k) { return k < 2 || k >= 100 ? NAN : 3e9 * k; }},
        history_case{"all_nan", [](int) -> double { return NAN; }},
        history_case{"infinite_then_finite", [](int k) { return k < 60 ? INFINITY : 100.0 + k % 7; }},
        history_case{"finite_then_nan", [](int k) { return k < 60 ? 50.0 + k % 5 : NAN; }},
        history_case{"alternating_huge", [](int k) { return k % 2 ? 1e10 : -1e10; }},
        history_case{"on_screen", [](int k) { return 60 + 40 * std::sin(k / 9.0); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
