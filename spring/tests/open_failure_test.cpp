// open_failure_test.cpp - the real spring program where it cannot draw: on a screen
// wider than any canvas can be (16400 pixels) it cannot open its display; on a display
// no X server runs on, or with a video driver SDL does not have, the video service
// cannot start. Each time it says so in one line and ends with 1.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST

#include <sys/wait.h>  // WIFEXITED, WEXITSTATUS

#include <cstdio>      // popen, pclose, fgets
#include <filesystem>  // std::filesystem::exists
#include <string>      // std::string, std::to_string

#ifndef SPRING_BINARY
#error "SPRING_BINARY must name the spring executable"
#endif

namespace {

// A local X display number that no server runs on.
std::string dead_display()
{
    int n = 7700;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))
           || std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        ++n;
    return ":" + std::to_string(n);
}

TEST(SpringWithoutDisplay, StopsWithOneLineAndStatusOne)
{
    const std::string dead = dead_display();
    const std::string video = "genv: cannot start the video service: ";
    struct {
        std::string environment;  // assignments before the program, on this test's 16400x200 screen
        std::string start, end;   // the whole output: its start and its end (SDL's reason between)
    } cases[] = {
        {"", "genv: cannot open a 16400x200 screen (full screen): wider or higher than any screen can be",
         " (the largest a screen can be is 16383x32767; the display is 16400x200)\n"},
        {"DISPLAY=" + dead, video, " (cannot open the X display DISPLAY=\"" + dead + "\")\n"},
        {"SDL_VIDEODRIVER=nosuchdriver", video,
         " (the video driver SDL_VIDEODRIVER=\"nosuchdriver\" is unknown or cannot run here)\n"},
    };
    for (const auto& k : cases) {
        // A sanitized build's leak checker would add its list of suppressions to the output.
        const std::string command = "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " + k.environment
                                    + " " SPRING_BINARY " 2>&1";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        std::string text;
        char chunk[256];
        while (std::fgets(chunk, sizeof chunk, out) != nullptr) text += chunk;
        const int status = pclose(out);
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 1) << command;
        const bool whole = text.size() >= k.start.size() + k.end.size()
                           && text.compare(0, k.start.size(), k.start) == 0
                           && text.compare(text.size() - k.end.size(), k.end.size(), k.end) == 0
                           && text.find('\n') == text.size() - 1;
        EXPECT_TRUE(whole) << command << "\n  said: " << text << "  not: " << k.start << "..." << k.end;
    }
}

}  // namespace
