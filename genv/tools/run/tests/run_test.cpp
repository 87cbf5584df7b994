// run_test.cpp - genv-run on the real demo and on small programs that misbehave:
// runs without a display repeat byte for byte (PNG shots and the GIF, whose frames add
// up to the last shot); --expect passes on the same run and names the right pixel of a
// changed one; bad scripts, programs that cannot start, fail or hang. The Native tests
// run on an X server: the demo's native window shows what genv-run's shots show at the
// same tick.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST, TEST_P

#include <gif_lib.h>  // DGifOpenFileName, DGifSlurp, DGifSavedExtensionToGCB
#include <signal.h>   // kill, SIGSTOP, SIGCONT

#include <chrono>      // std::chrono_literals
#include <cstdlib>     // mkdtemp, unsetenv
#include <filesystem>  // std::filesystem
#include <fstream>     // std::ifstream, std::ofstream
#include <optional>    // std::optional
#include <sstream>     // std::ostringstream
#include <string>      // std::string
#include <thread>      // std::this_thread::sleep_for
#include <vector>      // std::vector

#include "pictures.hpp"     // genv_run::picture, read_png
#include "process.hpp"      // child_process, run_program
#include "run_support.hpp"  // scratch_dir, contents, genv_run, png
#include "xserver.hpp"      // xserver, xdotool

#if !defined(GENV_RUN_BINARY) || !defined(SPRING_BINARY) || !defined(INPUT_PROBE) || !defined(WARP_PROBE)
#error "GENV_RUN_BINARY, SPRING_BINARY, INPUT_PROBE and WARP_PROBE must be defined"
#endif

namespace {

using namespace genv_run_test;

// An odd, wide screen: the demo adapts to it, and it is quick to draw.
const std::string screen = "1001x677";

using genv_run_test::genv_run;

// Runs genv-run with the script's text and the arguments, on the demo.
outcome genv_run(const scratch_dir& dir, const std::string& script, const std::vector<std::string>& args)
{
    return genv_run(dir, script, args, {SPRING_BINARY});
}

// The first pixel (row by row) where two pictures of one size differ, as genv-run
// names it: "(x, y)"; "" when they are equal.
std::string first_difference(const picture& a, const picture& b)
{
    if (a.width != b.width || a.height != b.height) return "sizes differ";
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return "";
}

// The demo: swinging, heavier, less damped.
const std::string demo_script =
    "ticks 40   # a comment\nshot swing\nkey plus w w\nticks 25\nshot heavy\nticks 10\n";

class GenvRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { unsetenv("DISPLAY"); }  // none is needed
};

TEST_F(GenvRun, RepeatsARunByteForByteAndItsGifAddsUpToTheLastShot)
{
    scratch_dir a, b;
    const outcome first =
        genv_run(a, demo_script, {"--size", screen, "--out", a / "out", "--gif", a / "run.gif"});
    ASSERT_EQ(first.status, std::optional<int>(0)) << first;
    const outcome second =
        genv_run(b, demo_script, {"--size", screen, "--out", b / "out", "--gif", b / "run.gif"});
    ASSERT_EQ(second.status, std::optional<int>(0)) << second;
    EXPECT_EQ(first.messages, "");
    for (const char* file : {"out/swing.png", "out/heavy.png", "out/last.png", "run.gif"}) {
        ASSERT_TRUE(fs::exists(a / file)) << file;
        EXPECT_TRUE(contents(a / file) == contents(b / file)) << file << " differs between two runs";
    }
    const picture swing = png(a / "out/swing.png"), heavy = png(a / "out/heavy.png"),
                  last = png(a / "out/last.png");
    EXPECT_EQ(swing.width, 1001);
    EXPECT_EQ(swing.height, 677);
    EXPECT_NE(first_difference(swing, heavy), "");
    EXPECT_NE(first_difference(heavy, last), "");

    // The GIF: one frame per tick (the demo draws a new one each tick), 40 ms each,
    // and put together they show the last shot.
    int error = 0;
    GifFileType* gif = DGifOpenFileName((a / "run.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 1001);
    EXPECT_EQ(gif->SHeight, 677);
    EXPECT_EQ(gif->ImageCount, 75);
    picture shown{gif->SWidth, gif->SHeight,
                  std::vector<std::uint32_t>(std::size_t(gif->SWidth) * gif->SHeight)};
    long hundredths = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &gcb), GIF_OK);
        hundredths += gcb.DelayTime;
        const SavedImage& im = gif->SavedImages[i];
        const ColorMapObject* map = im.ImageDesc.ColorMap != nullptr ? im.ImageDesc.ColorMap : gif->SColorMap;
        ASSERT_NE(map, nullptr);
        for (int y = 0; y < im.ImageDesc.Height; ++y)
            for (int x = 0; x < im.ImageDesc.Width; ++x) {
                const GifColorType c = map->Colors[im.RasterBits[std::size_t(y) * im.ImageDesc.Width + x]];
                shown.pixels[std::size_t(im.ImageDesc.Top + y) * shown.width + im.ImageDesc.Left + x] =
                    (std::uint32_t(c.Red) << 16) | (c.Green << 8) | c.Blue;
            }
    }
    EXPECT_EQ(hundredths, 75 * 4);
    EXPECT_EQ(first_difference(shown, last), "") << "the GIF's last frame is not the last shot";
    DGifCloseFile(gif, &error);
}

TEST_F(GenvRun, ExpectPassesOnTheSameRunAndNamesTheFirstDifferingPixelOfAChangedOne)
{
    scratch_dir ref, same, changed;
    ASSERT_EQ(genv_run(ref, demo_script, {"--size", screen, "--out", ref.path}).status,
              std::optional<int>(0));

    const outcome again =
        genv_run(same, demo_script, {"--size", screen, "--out", same / "out", "--expect", ref.path});
    EXPECT_EQ(again.status, std::optional<int>(0)) << again;
    EXPECT_EQ(again.messages, "");
    EXPECT_FALSE(fs::exists(same / "out/heavy.diff.png"));

    // One key less: "swing" is still the same, "heavy" and "last" are not.
    std::string script = demo_script;
    script.replace(script.find("plus w w"), 8, "plus w");
    const outcome other =
        genv_run(changed, script, {"--size", screen, "--out", changed / "out", "--expect", ref.path});
    EXPECT_EQ(other.status, std::optional<int>(1)) << other;
    const picture got = png(changed / "out/heavy.png"), want = png(ref / "heavy.png");
    const std::string pixel = first_difference(got, want);
    ASSERT_NE(pixel, "");
    EXPECT_NE(other.messages.find("shot heavy differs from " + ref / "heavy.png" + ": first differing pixel "
                                  + pixel),
              std::string::npos)
        << other;
    EXPECT_EQ(other.messages.find("shot swing"), std::string::npos) << other;
    EXPECT_NE(other.messages.find("shot last differs"), std::string::npos) << other;
    const picture diff = png(changed / "out/heavy.diff.png");
    EXPECT_EQ(diff.width, got.width);
    EXPECT_FALSE(fs::exists(changed / "out/swing.diff.png"));

    // A shot without a reference refuses the run before it starts.
    fs::remove(ref / "swing.png");
    const outcome missing =
        genv_run(same, demo_script, {"--size", screen, "--out", same / "out", "--expect", ref.path});
    EXPECT_EQ(missing.status, std::optional<int>(2)) << missing;
    EXPECT_NE(missing.messages.find("has no usable reference: " + ref / "swing.png"), std::string::npos)
        << missing;
}

// A bad script: the line and what is wrong, status 2, and the program never starts.
struct bad_script {
    const char* name;
    std::string line2;
    const char* message;
    int line = 2;  // where the mistake is found
};

void PrintTo(const bad_script& b, std::ostream* os) { *os << b.name; }

class BadScript : public GenvRun, public ::testing::WithParamInterface<bad_script> {};

TEST_P(BadScript, IsNamedAndNothingRuns)
{
    scratch_dir dir;
    const outcome o = genv_run(dir, std::string("shot x\n") + GetParam().line2 + "\nticks 3\n",
                               {"--out", dir.path}, {"sh", "-c", "touch started"});
    EXPECT_EQ(o.status, std::optional<int>(2)) << o;
    EXPECT_NE(o.messages.find(dir / "script.txt" + ":" + std::to_string(GetParam().line) + ": "
                              + GetParam().message),
              std::string::npos)
        << o;
    EXPECT_FALSE(fs::exists(dir / "started"));
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    EXPECT_LT(o.messages.size(), 4096u) << "a word of the script is quoted whole";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadScript,
    ::testing::Values(
        bad_script{"UnknownStep", "jump 3", "unknown step \"jump\""},
        bad_script{"BadNumber", "ticks 3x", "bad number of ticks \"3x\""},
        bad_script{"NegativeNumber", "ticks -1", "bad number of ticks"},
        bad_script{"HugeNumber", "ticks 99999999999999999999", "bad number of ticks"},
        bad_script{"UnterminatedQuote", "type \"abc # not a comment", "the quote is not closed"},
        bad_script{"UnknownKey", "key a Odoubleacute Foo", "unknown key \"Foo\""},
        bad_script{"MissingCoordinate", "mousemove 10", "expected mousemove X Y"},
        bad_script{"BadButton", "click 0", "bad button \"0\""},
        bad_script{"PathAsShotName", "shot ../x", "bad shot name"},
        bad_script{"ShotTwice", "shot x", "a second shot named \"x\""},
        bad_script{"BrokenUtf8", "type \"\xc5\"", "the text is not valid UTF-8"},
        bad_script{"ShortKeyName", "key Esc", "unknown key \"Esc\" (did you mean Escape?)"},
        bad_script{"KeyNameInAnotherCase", "key escape", "unknown key \"escape\" (did you mean Escape?)"},
        bad_script{"MistypedKeyName", "key Retrun", "unknown key \"Retrun\" (did you mean Return?)"},
        bad_script{"UnknownEscape", "type \"a\\qb\"", "a backslash in the text that starts neither"},
        bad_script{"EscapedQuoteLeftOpen", "type \"a\\\"", "the quote is not closed"},
        bad_script{"StepAfterEnd", "end", "a step after end", 3},
        bad_script{"BadEndStatus", "end 256", "bad exit status \"256\""},
        bad_script{"ShotOfADiffsName", "shot x.diff", "a shot name ending in \".diff\""},
        bad_script{"ShotDifferingOnlyInCase", "shot X", "a second shot named \"X\""},
        bad_script{"LastInAnotherCase", "shot Last", "the shot name \"last\" is kept"},
        bad_script{"DeviceName", "shot aux", "the shot name \"aux\" is a device on Windows"},
        bad_script{"DeviceNameWithExtension", "shot com1.x",
                   "the shot name \"com1.x\" is a device on Windows"},
        bad_script{"BadPoints", "shot y -1", "bad points \"-1\""},
        bad_script{"TicksWithANulByte", std::string("ticks 5\0junk", 12),
                   "bad number of ticks \"5\\x00junk\""},
        bad_script{"EndWithANulByte", std::string("end 0\0\xff", 7),
                   "bad exit status \"0\\x00\xEF\xBF\xBD\""},
        bad_script{"TypedDelete", "type \"a\x7f\"", "a control character in the text"},
        bad_script{"TypedC1Control", "type \"\xc2\x9b\"", "a control character in the text"},
        bad_script{"TypedNonCharacter", "type \"\xef\xbf\xbe\"", "U+FFFE or U+FFFF in the text"},
        bad_script{"LongShotName", "shot " + std::string(5000, 'a'),
                   "a shot name of 5000 letters (at most 200)"},
        bad_script{"HugeKeyName", "key " + std::string(8 << 20, 'q'), "unknown key \"qqqqqqqqqq"},
        bad_script{"EscapesInAWord", "key \x1b[2J", "unknown key \"\\x1b[2J\""}),
    [](const ::testing::TestParamInfo<bad_script>& i) { return std::string(i.param.name); });

// What a program reads from each step: key codes as on the desktop (Windows-1250 for
// the Latin-2 letters, releases only of the special keys, as SDL 1.2 reports them),
// the mouse at the pointer, and ticks whose times are the periods counted.
TEST_F(GenvRun, DeliversEachStepAsTheProgramReadsIt)
{
    scratch_dir dir;
    const std::string script = "key a A odoubleacute Udoubleacute plus F1 Left BackSpace\n"
                               "type \"\xC5\x91\xE2\x82\xAC\"\n"  // ő€
                               "keydown Shift_L\nkeyup Shift_L\nmousemove 10 20\nclick 3\nmousedown 1\n"
                               "mousemove 7 9\nmouseup 1\nticks 2\n";
    const outcome o = genv_run(dir, script, {"--size", "333x222", "--out", dir.path}, {INPUT_PROBE});
    ASSERT_EQ(o.status, std::optional<int>(0)) << o;
    EXPECT_EQ(
        contents(dir / "output.txt"),
        "screen 333 222\n"
        "key 97\nkey 65\nkey 245\nkey 219\nkey 43\nkey 131073\nkey -131073\nkey 65539\nkey -65539\nkey 8\n"
        "key 245\nkey 128\n"
        "key 65546\nkey -65546\nmouse 10 20 0\nmouse 10 20 3\nmouse 10 20 -3\nmouse 10 20 1\n"
        "mouse 7 9 0\nmouse 7 9 -1\ntimer 40\ntimer 80\n");
    EXPECT_EQ(png(dir / "last.png").width, 320);  // the probe's window, not the screen
}

// A program that moves the pointer reads that move, and the script's clicks land there.
TEST_F(GenvRun, APointerMovedByTheProgramIsWhereTheButtonsAct)
{
    scratch_dir dir;
    const outcome o = genv_run(dir, "mousemove 5 6\nkey m\nclick 1\nmousemove 7 8\nclick 2\n",
                               {"--out", dir.path}, {WARP_PROBE});
    ASSERT_EQ(o.status, std::optional<int>(0)) << o;
    EXPECT_EQ(contents(dir / "output.txt"), "mouse 5 6 0\nmouse 33 44 0\nmouse 33 44 1\nmouse 33 44 -1\n"
                                            "mouse 7 8 0\nmouse 7 8 2\nmouse 7 8 -2\n");
}

// --help is a manual page on stdout; a bad command line is status 2, and nothing runs.
TEST_F(GenvRun, HelpsAndRefusesBadOptions)
{
    scratch_dir dir;
    std::ofstream(dir / "script.txt") << "ticks 1\n";
    const std::string help = dir / "help.txt";
    ASSERT_EQ(
        genv_test::run_program({"sh", "-c", "exec \"$0\" --help >\"$1\"", GENV_RUN_BINARY, help}, bound),
        std::optional<int>(0));
    const std::string text = contents(help);
    for (const char* part :
         {"NAME\n    genv-run - ", "SYNOPSIS", "--expect DIR", "SCRIPT", "odoubleacute", "EXIT STATUS"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " is not in --help";

    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--size", "0x10", "--script", dir / "script.txt", "--", "touch", dir / "started"},
         "--size takes WIDTHxHEIGHT"},
        {{"--size", "640x", "--script", dir / "script.txt", "--", "touch", dir / "started"},
         "--size takes WIDTHxHEIGHT"},
        {{"--timeout", "0", "--script", dir / "script.txt", "--", "touch", dir / "started"},
         "--timeout takes whole seconds"},
        {{"--script", dir / "script.txt"}, "no PROGRAM to run"},
        {{"touch", dir / "started"}, "--script FILE is required"},
        {{"--frobnicate", "--script", dir / "script.txt", "touch", dir / "started"},
         "unknown option --frobnicate"},
        {{"--script", dir / "none.txt", "touch", dir / "started"}, "cannot read the script"},
        {{"--expect", dir / "none", "--script", dir / "script.txt", "touch", dir / "started"},
         "--expect: no folder"},
    };
    for (const auto& [args, message] : bad) {
        const outcome o = genv_run(dir, args);
        EXPECT_EQ(o.status, std::optional<int>(2)) << message;
        EXPECT_NE(o.messages.find(message), std::string::npos) << o;
    }
    EXPECT_FALSE(fs::exists(dir / "started"));
}

// Programs that cannot start, fail or hang: genv-run's own statuses, the program's
// output in a file of its own.
TEST_F(GenvRun, NamesAProgramsFailureAndEndsAHungOne)
{
    scratch_dir dir;
    const outcome missing = genv_run(dir, "ticks 1\n", {"--out", dir.path}, {dir / "no-such-program"});
    EXPECT_EQ(missing.status, std::optional<int>(5)) << missing;
    EXPECT_NE(missing.messages.find("genv-run: cannot start " + dir / "no-such-program" + ": No such file"),
              std::string::npos)
        << missing;

    const outcome fails =
        genv_run(dir, "ticks 1\n", {"--out", dir.path}, {"sh", "-c", "echo 'cannot go on' >&2; exit 7"});
    EXPECT_EQ(fails.status, std::optional<int>(3)) << fails;
    EXPECT_NE(contents(dir / "output.txt").find("cannot go on"), std::string::npos) << fails;
    EXPECT_EQ(fails.messages.find("cannot go on"), std::string::npos) << fails;
    EXPECT_NE(fails.messages.find("genv-run: sh ended with status 7"), std::string::npos) << fails;
    EXPECT_NE(fails.messages.find("genv-run: sh ended without waiting for an event"), std::string::npos)
        << fails;

    const outcome hangs = genv_run(dir, "ticks 1\n", {"--out", dir.path, "--timeout", "1"}, {"sleep", "60"});
    EXPECT_EQ(hangs.status, std::optional<int>(4)) << hangs;
    EXPECT_NE(hangs.messages.find("genv-run: sleep did not connect"), std::string::npos) << hangs;
    EXPECT_NE(hangs.messages.find("ended it"), std::string::npos) << hangs;

    // The demo ends on Esc by itself: the rest of the script is not run, and says so.
    const outcome early =
        genv_run(dir, "ticks 2\nkey Escape\nticks 5\nshot late\n", {"--size", screen, "--out", dir.path});
    EXPECT_EQ(early.status, std::optional<int>(3)) << early;
    EXPECT_NE(early.messages.find("ended before line 3 of the script (ticks)"), std::string::npos) << early;
    EXPECT_FALSE(fs::exists(dir / "late.png"));
    EXPECT_FALSE(fs::exists(dir / "last.png"));
    EXPECT_NE(early.messages.find("shot late was not taken"), std::string::npos) << early;
}

// A program started with a broken channel says so and ends, rather than wait or draw
// nowhere.
TEST_F(GenvRun, AProgramWithABrokenChannelSaysSo)
{
    scratch_dir dir;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"640x480",
         "genv: malformed scripted run (GENV_RUN=\"640x480\"): expected WIDTHxHEIGHT all|asked PREFIX"},
        {"0x480 all " + dir.path + "/", "malformed scripted run"},
        {"640x480 some " + dir.path + "/", "malformed scripted run"},
        {"640x480 all " + dir.path + "/", "genv: cannot connect to genv-run"},
    };
    for (const auto& [value, message] : cases) {
        const auto status = genv_test::run_program(
            {"sh", "-c", "GENV_RUN=\"$2\" exec \"$0\" 2>\"$1\"", SPRING_BINARY, dir / "stderr.txt", value},
            bound);
        EXPECT_EQ(status, std::optional<int>(1)) << value;
        EXPECT_NE(contents(dir / "stderr.txt").find(message), std::string::npos)
            << contents(dir / "stderr.txt");
    }
}

// The native window, on this test's X server, against genv-run's shots. The demo runs
// on its clock there, so its tick is read off the frame (the plots grow one column a
// tick) and the shots around that tick are compared: one must be the frame exactly.
TEST(Native, TheDemosWindowShowsWhatGenvRunsShotShowsAtTheSameTick)
{
    genv_test::xserver x;
    ASSERT_EQ(std::to_string(x.screen_width()) + "x" + std::to_string(x.screen_height()), screen);
    const int W = x.screen_width(), H = x.screen_height();
    genv_test::child_process spring({SPRING_BINARY});
    ASSERT_TRUE(x.wait_for_client_window(spring.pid(), 60s)) << "spring mapped no window";

    // A loaded machine may give the demo little time: the frame is read again until the
    // demo has run long enough (a minute at most), and five frames are compared.
    std::string last_failure = "no frame taken";
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    for (int attempt = 0; attempt < 5 && !last_failure.empty();) {
        ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the demo has not run long enough";
        std::this_thread::sleep_for(500ms);
        // Stopped, the demo shows one whole frame: taken twice, it has not changed.
        ASSERT_EQ(kill(spring.pid(), SIGSTOP), 0);
        std::this_thread::sleep_for(100ms);
        const genv_test::screen_image native = x.root_pixels();
        std::this_thread::sleep_for(100ms);
        const bool settled = x.root_pixels().pixels == native.pixels;
        ASSERT_EQ(kill(spring.pid(), SIGCONT), 0);
        if (!settled) continue;
        int left = W;
        for (int y = 150; y < H; ++y)
            for (int px = 0; px < left; ++px)
                if (native.at(px, y) != 0) left = px;
        const int tick = W / 2 - left + 1;  // once the plots are wider than the ball
        if (tick <= 25) continue;
        ++attempt;
        scratch_dir dir;
        std::string script = "ticks " + std::to_string(tick - 3) + "\nshot t0\n";
        for (int i = 1; i <= 6; ++i) script += "ticks 1\nshot t" + std::to_string(i) + "\n";
        const outcome o = genv_run(dir, script, {"--size", screen, "--out", dir.path});
        ASSERT_EQ(o.status, std::optional<int>(0)) << o;
        picture frame{W, H, native.pixels};
        for (int i = 0; i <= 6 && !last_failure.empty(); ++i) {
            const std::string d = first_difference(png(dir / ("t" + std::to_string(i) + ".png")), frame);
            last_failure =
                d.empty() ? "" : "at tick " + std::to_string(tick - 3 + i) + " first differing pixel " + d;
        }
    }
    EXPECT_EQ(last_failure, "") << "no shot around the native frame's tick is that frame";
    ASSERT_EQ(genv_test::xdotool({"key", "Escape"}), 0);
    EXPECT_EQ(spring.wait_exit(60s), std::optional<int>(0));
}

}  // namespace
