// fallback_size_test.cpp - a video driver that knows no desktop size (SDL's dummy
// driver, run without any X server) still gives a usable primary screen size.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include "graphics.hpp"

namespace {

TEST(PrimaryScreen, FallsBackToADocumentedSize)
{
    const genv::screen_size s = genv::primary_screen_size();
    EXPECT_EQ(s.width, 1024);
    EXPECT_EQ(s.height, 768);
    ASSERT_TRUE(genv::gout.open(320, 200, false));
    EXPECT_EQ(genv::primary_screen_size().width, 1024);  // the same at every call
}

}  // namespace
