// windows_test.cpp - what differs on Windows: the primary screen's size comes from the
// system, and file names are bytes of the ANSI code page (Windows-1250 on a Hungarian
// Windows, as genv's strings are), for saving, loading and fonts alike.
//
// Run with the ANSI code page 1250 (under Wine: LANG=hu_HU.UTF-8) and GENV_SCREEN set
// to the X screen's size, WIDTHxHEIGHT.
#include <gtest/gtest.h>

#include <windows.h>  // GetSystemMetrics, GetACP, GetFileAttributesW, CopyFileW

#include <cstdlib>  // std::getenv
#include <string>   // std::string, std::wstring

#include "graphics.hpp"
#include "probe.hpp"

namespace {

using genv_test::first_difference;
using genv_test::probe;

TEST(WindowsPlatform, PrimaryScreenSizeIsTheSystems)
{
    const genv::screen_size s = genv::primary_screen_size();
    EXPECT_EQ(s.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(s.height, GetSystemMetrics(SM_CYSCREEN));
    const char* screen = std::getenv("GENV_SCREEN");
    ASSERT_NE(screen, nullptr) << "GENV_SCREEN (the X screen's WIDTHxHEIGHT) is not set";
    EXPECT_EQ(std::to_string(s.width) + "x" + std::to_string(s.height), screen);
}

TEST(WindowsPlatform, SavingToADeviceOrAFolderFails)
{
    genv::canvas c(3, 2);
    // CON would write the picture's bytes into the console, NUL would swallow them.
    for (const char* name : {"CON", "NUL", "nul.bmp", "COM1", ".", ""}) EXPECT_FALSE(c.save(name)) << name;
}

// A folder and the names in it, as a program's Windows-1250 string literals write
// them and as Windows's wide calls name them.
struct hungarian_names {
    std::string folder = "t\xfck\xf6r";                    // tükör
    std::wstring wide_folder = L"t\u00fck\u00f6r";
    std::string picture = folder + "\\\xe1rv\xedzt\xfbr\xf5.bmp";  // árvíztűrő.bmp
    std::wstring wide_picture = wide_folder + L"\\\u00e1rv\u00edzt\u0171r\u0151.bmp";
    std::string font = folder + "\\bet\xfbk \xd5.ttf";            // betűk Ő.ttf
    std::wstring wide_font = wide_folder + L"\\bet\u0171k \u0150.ttf";
};

class HungarianFileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 1250u) << "the ANSI code page must be Windows-1250 (under Wine: LANG=hu_HU.UTF-8)";
        CreateDirectoryW(names.wide_folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        DeleteFileW(names.wide_picture.c_str());
        DeleteFileW(names.wide_font.c_str());
        RemoveDirectoryW(names.wide_folder.c_str());
    }
    hungarian_names names;
};

TEST_F(HungarianFileNames, SaveAndLoadNameTheFileAsWritten)
{
    genv::canvas c(7, 5);  // odd-sized, red on blue
    c << genv::move_to(0, 0) << genv::color(0, 0, 255) << genv::box(7, 5);
    c << genv::move_to(1, 1) << genv::color(255, 0, 0) << genv::box(3, 2);
    ASSERT_TRUE(c.save(names.picture));
    EXPECT_NE(GetFileAttributesW(names.wide_picture.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the file was not saved under the name árvíztűrő.bmp in the folder tükör";

    genv::canvas back;
    ASSERT_TRUE(back.load(names.picture));
    EXPECT_EQ(first_difference(c, back), "");
}

TEST_F(HungarianFileNames, AFontLoadsFromItsName)
{
    ASSERT_TRUE(CopyFileW(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", names.wide_font.c_str(), FALSE))
        << "cannot copy DejaVu Sans into the folder tükör";
    genv::canvas c(60, 30);
    ASSERT_TRUE(c.load_font(names.font, 20));
    EXPECT_EQ(probe::font_name(c), names.font);
    c << genv::move_to(2, 2) << genv::text("\xc5\x91");  // ő, in the font's UTF-8
    EXPECT_FALSE(genv_test::painted(c).empty());
}

}  // namespace
