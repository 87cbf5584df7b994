// windows_test.cpp - what differs on Windows: the primary screen's size comes from the
// system, and file names are read as UTF-8 when they are UTF-8 and otherwise in the
// ANSI code page (Windows-1250 on a Hungarian Windows), for saving, loading and fonts
// alike.
//
// Run with the ANSI code page 1250 (under Wine: LANG=hu_HU.UTF-8) and GENV_SCREEN set
// to the X screen's size, WIDTHxHEIGHT.
//
// SPDX-License-Identifier: Zlib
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

// A name as a program's string literal writes it, and as Windows's wide calls name it.
struct file_name {
    const char* label;
    std::string bytes;
    std::wstring wide;
};

// A folder with spaces and Hungarian letters, as a UTF-8 source and as a Windows-1250
// source write it.
const std::wstring wide_folder = L"Els\u0151 f\u00e9l\u00e9v";
const std::string utf8_folder = "Els\xc5\x91 f\xc3\xa9l\xc3\xa9v";
const std::string cp1250_folder = "Els\xf5 f\xe9l\xe9v";

// Pictures: in the folder from either source (with either separator), a name outside
// Windows-1250 (Cyrillic), and a Windows-1250 name whose bytes are no UTF-8.
const file_name pictures[] = {
    {"UTF-8 source", utf8_folder + "/k\xc3\xa9p.bmp", wide_folder + L"\\k\u00e9p.bmp"},
    {"Windows-1250 source", cp1250_folder + "\\\xe1rv\xedzt\xfbr\xf5.bmp",
     wide_folder + L"\\\u00e1rv\u00edzt\u0171r\u0151.bmp"},
    {"outside Windows-1250", "\xd0\x96\xd1\x83\xd0\xba.bmp", L"\u0416\u0443\u043a.bmp"},
    {"Windows-1250 after ASCII", cp1250_folder + "/ab\xe9", wide_folder + L"\\ab\u00e9"},
};

// Fonts in the folder, named from a Windows-1250 source and from a UTF-8 one.
const file_name cp1250_font = {"Windows-1250 source", cp1250_folder + "\\bet\xfbk \xd5.ttf",
                               wide_folder + L"\\bet\u0171k \u0150.ttf"};
const file_name utf8_font = {"UTF-8 source", utf8_folder + "/bet\xc5\xb1k \xc5\x90.ttf",
                             wide_folder + L"\\bet\u0171k \u0150.ttf"};

class HungarianFileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 1250u) << "the ANSI code page must be Windows-1250 (Wine: LANG=hu_HU.UTF-8)";
        CreateDirectoryW(wide_folder.c_str(), nullptr);
    }
    void TearDown() override
    {
        for (const file_name& f : pictures) DeleteFileW(f.wide.c_str());
        DeleteFileW(cp1250_font.wide.c_str());
        RemoveDirectoryW(wide_folder.c_str());
    }
    // Loads the font from its name and writes with it.
    static void check_font(const file_name& f)
    {
        SCOPED_TRACE(f.label);
        ASSERT_TRUE(CopyFileW(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", f.wide.c_str(), FALSE))
            << "cannot copy DejaVu Sans into the folder";
        genv::canvas c(60, 30);
        ASSERT_TRUE(c.load_font(f.bytes, 20));
        EXPECT_EQ(probe::font_name(c), f.bytes);
        c << genv::move_to(2, 2) << genv::text("\xc5\x91");  // ő, in the font's UTF-8
        EXPECT_FALSE(genv_test::painted(c).empty());
    }
};

TEST_F(HungarianFileNames, SaveAndLoadNameTheFileAsWritten)
{
    genv::canvas c(7, 5);  // odd-sized, red on blue
    c << genv::move_to(0, 0) << genv::color(0, 0, 255) << genv::box(7, 5);
    c << genv::move_to(1, 1) << genv::color(255, 0, 0) << genv::box(3, 2);
    for (const file_name& f : pictures) {
        SCOPED_TRACE(f.label);
        ASSERT_TRUE(c.save(f.bytes));
        EXPECT_NE(GetFileAttributesW(f.wide.c_str()), INVALID_FILE_ATTRIBUTES)
            << "the file was not saved under the name Windows calls it by";
        genv::canvas back;
        ASSERT_TRUE(back.load(f.bytes));
        EXPECT_EQ(first_difference(c, back), "");
        EXPECT_TRUE(DeleteFileW(f.wide.c_str()));
        EXPECT_FALSE(back.load(f.bytes)) << "loaded after the file was deleted";
    }
}

TEST_F(HungarianFileNames, AFontLoadsFromAWindows1250Name) { check_font(cp1250_font); }

TEST_F(HungarianFileNames, AFontLoadsFromAUtf8Name) { check_font(utf8_font); }

}  // namespace
