// open_failure_test.cpp - the real spring program on a screen wider than any canvas can
// be (16400 pixels): it cannot open its display, says so in one line and ends with 1.
#include <gtest/gtest.h>  // TEST

#include <sys/wait.h>  // WIFEXITED, WEXITSTATUS

#include <cstdio>  // popen, pclose, fgets
#include <string>  // std::string

#ifndef SPRING_BINARY
#error "SPRING_BINARY must name the spring executable"
#endif

namespace {

TEST(SpringWithoutDisplay, StopsWithOneLineAndStatusOne)
{
    // A sanitized build's leak checker would add its list of suppressions to the output.
    FILE* out = popen("LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " SPRING_BINARY " 2>&1", "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, out) != nullptr) text += chunk;
    const int status = pclose(out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(text, "spring: cannot open a 16400x200 full-screen display\n");
}

}  // namespace
