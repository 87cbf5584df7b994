// hostile_test.cpp - genv-run against programs and invocations that would fool a
// grader: each hostile program gets its own verdict (crashes named, hangs bounded, its
// input and output boxed, its children ended), a refused invocation never runs, a
// signal leaves nothing behind, and the script's steps have one definition that the
// guide and --help show. Also the GIF's options and its colours against ImageMagick's.
#include <gtest/gtest.h>  // TEST_P, TEST_F

#include <gif_lib.h>    // DGifOpenFileName, DGifSlurp, DGifSavedExtensionToGCB
#include <signal.h>     // kill, SIGINT, SIGTERM, SIGHUP
#include <sys/stat.h>   // mkfifo

#include <algorithm>  // std::find
#include <cmath>      // std::log10
#include <cstdint>    // std::uint32_t
#include <cstdlib>    // unsetenv, std::getenv
#include <string>     // std::string
#include <thread>     // std::this_thread::sleep_for
#include <vector>     // std::vector

#include "process.hpp"      // child_process, run_program
#include "run_support.hpp"  // scratch_dir, contents, genv_run, png
#include "script.hpp"       // genv_run::step_forms

#if !defined(HOSTILE) || !defined(GUIDE)
#error "HOSTILE and GUIDE must be defined"
#endif

namespace {

using namespace genv_run_test;

// The hostile program's screen, and the script every case runs unless it says
// otherwise: a shot, Esc, and the end it should lead to.
const std::string size = "61x43";
const std::string check_script = "shot start\nkey Escape\nend 0\n";

class Hostile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        unsetenv("DISPLAY");
        references = new scratch_dir;
        const std::vector<std::string> args = {"--size", size, "--out", references->path};
        const outcome o = genv_run_test::genv_run(*references, check_script, args, {HOSTILE, "correct"});
        ASSERT_EQ(o.status, std::optional<int>(0)) << o;
    }
    static void TearDownTestSuite() { delete references; }
    static scratch_dir* references;  // start.png of the correct program
};
scratch_dir* Hostile::references = nullptr;

// Whether a process has gone (or is a zombie about to be collected by its new parent),
// waited for within a bound that only catches one that stays.
bool gone(const std::string& pid_file)
{
    const std::string pid = contents(pid_file);
    if (pid.empty()) return false;
    const std::string stat = "/proc/" + pid.substr(0, pid.find('\n')) + "/stat";
    for (int i = 0; i < 1000; ++i) {
        const std::string s = contents(stat);
        const auto close = s.rfind(')');
        if (s.empty() || (close != std::string::npos && s.compare(close + 2, 1, "Z") == 0)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct hostile_case {
    const char* name;
    std::vector<std::string> program;  // the hostile program's mode, and an argument
    std::vector<std::string> options;  // genv-run's, besides --size, --out, --expect, --result
    int status;
    const char* message;  // in genv-run's messages ("": none needed)
    const char* result;   // in the --result JSON ("": none needed)
    const char* script = nullptr;  // instead of check_script
};

void PrintTo(const hostile_case& c, std::ostream* os) { *os << c.name; }

class HostileProgram : public Hostile, public ::testing::WithParamInterface<hostile_case> {};

TEST_P(HostileProgram, GetsItsVerdict)
{
    const hostile_case& c = GetParam();
    scratch_dir dir;
    std::vector<std::string> args = {"--size", size, "--out", dir / "out", "--expect", references->path,
                                     "--result", dir / "result.json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // A sanitized build's program crashes as it would elsewhere, of the signal itself.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    std::vector<std::string> program = {"env", "ASAN_OPTIONS=" + asan_options + "handle_segv=0", HOSTILE};
    for (const std::string& a : c.program) program.push_back(a == "PID" ? dir / "pid.txt" : a);
    if (c.program.empty()) program = {dir / "script.txt"};  // a text file, no program
    for (std::string& a : args)
        if (a == "GIF") a = dir / "run.gif";
    const std::string script = c.script != nullptr ? c.script : check_script;
    const outcome o = genv_run_test::genv_run(dir, script, args, program);
    EXPECT_EQ(o.status, std::optional<int>(c.status)) << o;
    EXPECT_NE(o.messages.find(c.message), std::string::npos) << o;
    const std::string result = contents(dir / "result.json");
    EXPECT_NE(result.find("{\"status\": " + std::to_string(c.status) + ", "), std::string::npos) << result;
    EXPECT_NE(result.find(c.result), std::string::npos) << result;
    if (std::find(c.program.begin(), c.program.end(), "PID") != c.program.end()) {
        EXPECT_TRUE(gone(dir / "pid.txt")) << "the program's child outlived the run";
    }
    const bool taken = result.find("\"taken\": true") != std::string::npos;
    EXPECT_EQ(fs::exists(dir / "out/start.png"), taken) << result;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileProgram,
    ::testing::Values(
        hostile_case{"Correct", {"correct"}, {}, 0, "",
                     "\"exit_status\": 0, \"signal\": null, \"crash\": null"},
        hostile_case{"ABomBeforeTheScript", {"correct"}, {}, 0, "", "\"verdict\": \"pass\"",
                     "\xEF\xBB\xBFshot start\nkey Escape\nend 0\n"},
        hostile_case{"OneColourOffByOne", {"off_by_one"}, {}, 1,
                     "shot start differs from ",
                     "\"differing\": 391, \"share\": 0.149066, \"max_channel\": 1, \"first\": [10, 7]"},
        hostile_case{"OffByOneWithinTolerance", {"off_by_one"}, {"--tolerance", "1"}, 0, "",
                     "\"equal\": true"},
        hostile_case{"OffByOneWithinMaxDiffering", {"off_by_one"}, {"--max-differing", "391"}, 0,
                     "shot start passes within --max-differing", "\"equal\": true, \"differing\": 391"},
        hostile_case{"OffByOneBeyondMaxDifferingShare", {"off_by_one"}, {"--max-differing", "14.9%"}, 1,
                     "391 pixels differ (14.91 %), a channel by up to 1", "\"equal\": false"},
        hostile_case{"DrawsNothing", {"nothing"}, {}, 1,
                     "first differing pixel (0, 0): #000000, the reference's #0000ff",
                     "\"verdict\": \"differs\""},
        hostile_case{"Segfaults", {"segfault"}, {}, 3, "crashed: segmentation fault (SIGSEGV)",
                     "\"signal\": \"SIGSEGV\", \"crash\": \"segmentation fault\", \"killed\": false"},
        hostile_case{"ReturnsAtOnce", {"returns"}, {}, 3, "shot start was not taken",
                     "\"name\": \"start\", \"points\": 1, \"taken\": false"},
        hostile_case{"ReturnsAtOnceWithoutExpect", {"returns"}, {}, 3, "shot start was not taken", "",
                     "shot start\n"},
        hostile_case{"LoopsWithoutWaiting", {"busy"}, {"--event-timeout", "1"}, 4,
                     "within 1 s (line 1 of the script); ended it: it is busy and never waits",
                     "\"killed\": true"},
        hostile_case{"LoopsDrawingIntoAGif", {"drawing"},
                     {"--timeout", "2", "--gif-frames", "20", "--gif", "GIF"}, 4, "the whole run's --timeout",
                     "\"verdict\": \"timeout\""},
        hostile_case{"MovesThePointerForEver", {"warping"}, {"--timeout", "2"}, 4,
                     "the whole run's --timeout",
                     "\"killed\": true"},
        hostile_case{"IgnoresEsc", {"ignores_esc"}, {}, 3, "still runs at line 3 of the script (end)",
                     "\"ends\": [{\"line\": 3, \"expected_status\": 0, \"ok\": false, \"actual\": null}]"},
        hostile_case{"EndsWithAnotherStatus", {"status"}, {}, 3, "ended with status 7, not 0 (line 3",
                     "\"ends\": [{\"line\": 3, \"expected_status\": 0, \"ok\": false, \"actual\": 7}]"},
        hostile_case{"EndsEarlyWithoutEnd", {"correct"}, {}, 3,
                     "ended before line 3 of the script (ticks)", "",
                     "shot start\nkey Escape\nticks 2\n"},
        hostile_case{"ReadsItsInput", {"reads_stdin"}, {}, 0, "", "\"verdict\": \"pass\""},
        hostile_case{"Prints500MB", {"prints"}, {"--output-limit", "1000"}, 0,
                     "wrote 524288000 bytes of output",
                     "\"bytes\": 524288000, \"truncated\": true"},
        hostile_case{"ForksAChildThatSleeps", {"forks", "PID"}, {}, 0, "", "\"verdict\": \"pass\""},
        hostile_case{"ForksAChildThatExitsDuringAGif", {"fork_exits"}, {"--gif", "GIF"}, 0, "",
                     "\"verdict\": \"pass\""},
        hostile_case{"IsNoProgram", {}, {}, 5, "cannot start", "\"started\": false", nullptr}),
    [](const ::testing::TestParamInfo<hostile_case>& i) { return std::string(i.param.name); });

TEST_F(Hostile, KeepsItsInputAndTheProgramsOutputApart)
{
    scratch_dir dir;
    // A class list read line by line: the program's reading takes none of it.
    std::ofstream(dir / "script.txt") << check_script;
    const std::string loop = "printf 'anna\\nbela\\n' | while read -r name; do \"$0\" --size " + size
                             + " --script \"$1\" --out \"$2/$name\" --expect \"$3\" -- \"$4\" reads_stdin"
                               " || echo \"failed $?\"; echo \"$name\"; done >\"$2/list.txt\" 2>&1";
    ASSERT_EQ(genv_test::run_program({"sh", "-c", loop, GENV_RUN_BINARY, dir / "script.txt", dir.path,
                                      references->path, HOSTILE}, bound),
              std::optional<int>(0));
    EXPECT_EQ(contents(dir / "list.txt"), "anna\nbela\n");

    // 3 MB printed: the first bytes kept, a note, the rest dropped.
    const outcome o = genv_run_test::genv_run(
        dir, check_script, {"--size", size, "--output", dir / "printed.txt"}, {HOSTILE, "prints", "3"});
    EXPECT_EQ(o.status, std::optional<int>(0)) << o;
    const std::string printed = contents(dir / "printed.txt");
    EXPECT_EQ(printed.substr(0, 1 << 20), std::string(1 << 20, 'x'));
    EXPECT_EQ(printed.substr(1 << 20), "\n[genv-run: 2097152 more bytes dropped: the output is kept up to "
                                       "1048576 bytes (--output-limit)]\n");
    EXPECT_EQ(o.messages.find("xxxx"), std::string::npos) << "the program's output is in genv-run's messages";
}

// A CRC-32 (PNG's), for a hand-made picture header.
std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t c = 0xffffffffu;
    for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}
std::string be32(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
std::string chunk(const std::string& type, const std::string& data)
{
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

struct invocation {
    const char* name;
    std::vector<std::string> options;  // DIR is the case's folder, REF the references' copy there
    const char* message;
    int status = 2;
};

void PrintTo(const invocation& c, std::ostream* os) { *os << c.name; }

class HostileInvocation : public Hostile, public ::testing::WithParamInterface<invocation> {};

TEST_P(HostileInvocation, IsRefusedBeforeAnythingRuns)
{
    scratch_dir dir;
    fs::create_directories(dir / "ref");
    fs::copy_file(references->path + "/start.png", dir / "ref/start.png");
    fs::create_symlink(dir / "ref", dir / "link");
    fs::copy_file(HOSTILE, dir / "program");
    std::ofstream(dir / "notes.txt") << "not a picture";
    std::ofstream(dir / "script.txt") << check_script;
    mkfifo((dir / "fifo").c_str(), 0600);
    fs::create_directories(dir / "fiforef");
    mkfifo((dir / "fiforef/start.png").c_str(), 0600);
    fs::create_directories(dir / "hugeref");
    const std::string ihdr = be32(999999) + be32(999999) + std::string("\x08\x02\x00\x00\x00", 5);
    std::ofstream(dir / "hugeref/start.png", std::ios::binary)
        << "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr)
               + chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
    const auto before = [&](const std::string& f) { return fs::exists(f) ? contents(f) : "none"; };
    const std::string ref_before = before(dir / "ref/start.png"), notes_before = before(dir / "notes.txt");

    std::vector<std::string> args = {"--size", size, "--result", dir / "result.json"};
    for (std::string a : GetParam().options) {
        using swap = std::pair<std::string, std::string>;
        for (const auto& [from, to] : {swap{"DIR", dir.path}, swap{"REF", dir / "ref"}})
            if (a.compare(0, from.size(), from) == 0) a = to + a.substr(from.size());
        args.push_back(a);
    }
    if (std::find(args.begin(), args.end(), "--script") == args.end())
        args.insert(args.end(), {"--script", dir / "script.txt"});
    args.insert(args.end(), {"--", dir / "program", "correct"});
    const outcome o = genv_run_test::genv_run(dir, args);
    EXPECT_EQ(o.status, std::optional<int>(GetParam().status)) << o;
    EXPECT_NE(o.messages.find(GetParam().message), std::string::npos) << o;
    EXPECT_NE(contents(dir / "result.json").find("{\"status\": " + std::to_string(GetParam().status)),
              std::string::npos);
    EXPECT_EQ(before(dir / "ref/start.png"), ref_before) << "a reference was changed";
    EXPECT_EQ(before(dir / "notes.txt"), notes_before);
    EXPECT_TRUE(fs::exists(dir / "program"));
    EXPECT_EQ(fs::file_size(dir / "program"), fs::file_size(HOSTILE));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileInvocation,
    ::testing::Values(
        invocation{"SameOutAndExpect", {"--out", "REF", "--expect", "REF"},
                   "--out and --expect are the same folder"},
        invocation{"SameFolderSpelledOtherwise", {"--out", "REF/", "--expect", "DIR/./ref"},
                   "--out and --expect are the same folder"},
        invocation{"SameFolderThroughALink", {"--out", "DIR/link", "--expect", "REF"},
                   "--out and --expect are the same folder"},
        invocation{"GifOntoTheScript", {"--gif", "DIR/script.txt"}, "--gif " },
        invocation{"GifOntoTheProgram", {"--gif", "DIR/program"}, "is the program"},
        invocation{"GifOntoAReference", {"--out", "DIR/out", "--expect", "REF", "--gif", "REF/start.png"},
                   "is in the --expect folder"},
        invocation{"GifOntoAShot", {"--out", "DIR/out", "--gif", "DIR/out/start.png"},
                   "is the file the shot start.png is written to"},
        invocation{"GifOntoAFileThatIsNoGif", {"--gif", "DIR/notes.txt"}, "exists and is not a GIF"},
        invocation{"GifOntoAFifo", {"--gif", "DIR/fifo"}, "no regular file"},
        invocation{"OutputOntoTheScript", {"--output", "DIR/script.txt"}, "script.txt is the script"},
        invocation{"AFifoAsReference", {"--expect", "DIR/fiforef", "--out", "DIR/out"}, "not a regular file"},
        invocation{"AFifoAsScript", {"--script", "DIR/fifo"}, "cannot read the script"},
        invocation{"AFolderAsScript", {"--script", "DIR/ref"}, "cannot read the script"},
        invocation{"AHugeHeaderReference", {"--expect", "DIR/hugeref", "--out", "DIR/out"},
                   "shot start differs from ", 1}),
    [](const ::testing::TestParamInfo<invocation>& i) { return std::string(i.param.name); });

// SIGINT, SIGTERM and SIGHUP in the middle of a run: genv-run ends the program, removes
// its temporary folder and leaves no file under a final name that is not complete.
TEST_F(Hostile, ASignalMidRunLeavesNothingBehind)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        scratch_dir dir;
        fs::create_directories(dir / "tmp");
        std::ofstream(dir / "script.txt") << "ticks 1000000000\nshot never\n";
        genv_test::child_process run({"env", "TMPDIR=" + dir / "tmp", GENV_RUN_BINARY, "--size", size,
                                      "--script", dir / "script.txt", "--out", dir / "out", "--gif",
                                      dir / "out/run.gif", "--result", dir / "out/result.json", "--", HOSTILE,
                                      "timer", dir / "pid.txt"});
        for (int i = 0; i < 3000 && contents(dir / "pid.txt").empty(); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_FALSE(contents(dir / "pid.txt").empty()) << "the program did not start";
        std::this_thread::sleep_for(300ms);  // some frames in the GIF
        ASSERT_EQ(kill(run.pid(), sig), 0);
        EXPECT_EQ(run.wait_exit(bound), std::optional<int>(6));
        EXPECT_TRUE(gone(dir / "pid.txt")) << "the program outlived genv-run";
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the temporary folder is left";
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir / "out"))
            left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"result.json"});
        const std::string result = contents(dir / "out/result.json");
        EXPECT_NE(result.find("{\"status\": 6, \"verdict\": \"error\""), std::string::npos) << result;
        EXPECT_NE(result.find("interrupted by SIG"), std::string::npos) << result;
    }
}

// One table of steps: the guide's list is that table (a `|` written `\|`, as a Markdown
// table needs), --help shows each step with its help, --print-steps prints what the
// parser read and, without a script, the table itself.
TEST_F(Hostile, TheStepsHaveOneDefinition)
{
    std::vector<std::string> guide_rows, table_rows;
    std::istringstream guide(contents(GUIDE));
    bool in_steps = false;
    for (std::string line; std::getline(guide, line);) {
        if (line == "### The steps") in_steps = true;
        else if (in_steps && line.compare(0, 3, "###") == 0) break;
        else if (in_steps && line.compare(0, 3, "| `") == 0) guide_rows.push_back(line);
    }
    scratch_dir dir;
    const std::string help_file = dir / "help.txt";
    ASSERT_EQ(
        genv_test::run_program({"sh", "-c", "exec \"$0\" --help >\"$1\"", GENV_RUN_BINARY, help_file}, bound),
        std::optional<int>(0));
    // Its lines joined and its spaces single, so that wrapped help compares with the table's.
    const auto single_spaced = [](const std::string& text) {
        std::string out;
        for (const char c : text)
            if (!(c == ' ' || c == '\n') || (!out.empty() && out.back() != ' ')) out += c == '\n' ? ' ' : c;
        return out;
    };
    const std::string help = single_spaced(contents(help_file));
    for (const genv_run::step_form& f : genv_run::step_forms) {
        const std::string form = std::string(f.name) + (f.args[0] != '\0' ? " " : "") + f.args;
        const auto cell = [](std::string text) {
            for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
                text.insert(at, "\\");
            return text;
        };
        table_rows.push_back("| `" + cell(form) + "` | " + cell(f.help) + " |");
        EXPECT_NE(help.find(" " + form + " " + f.help), std::string::npos)
            << form << " is not in --help with its help";
    }
    EXPECT_EQ(guide_rows, table_rows) << "docs/guide.md's steps are not genv-run's";

    std::ofstream(dir / "script.txt") << "\xEF\xBB\xBF# a comment\nkey Escape quotedbl\n"
                                         "type \"say \\\"hi\\\" \\\\ # not a comment\"\n"
                                         "shot start 2\nend 0\n";
    ASSERT_EQ(genv_test::run_program({"sh", "-c", "exec \"$0\" --print-steps --script \"$1\" >\"$2\"",
                                      GENV_RUN_BINARY, dir / "script.txt", dir / "steps.json"}, bound),
              std::optional<int>(0));
    EXPECT_EQ(contents(dir / "steps.json"),
              "[{\"line\": 2, \"step\": \"key\", \"args\": [\"Escape\", \"quotedbl\"]},\n"
              " {\"line\": 3, \"step\": \"type\", \"args\": [\"say \\\"hi\\\" \\\\ # not a comment\"]},\n"
              " {\"line\": 4, \"step\": \"shot\", \"args\": [\"start\", \"2\"]},\n"
              " {\"line\": 5, \"step\": \"end\", \"args\": [\"0\"]}]\n");

    ASSERT_EQ(genv_test::run_program({"sh", "-c", "exec \"$0\" --print-steps >\"$1\"", GENV_RUN_BINARY,
                                      dir / "forms.json"}, bound),
              std::optional<int>(0));
    std::string forms = "[";
    for (const genv_run::step_form& f : genv_run::step_forms)
        forms += (forms.size() == 1 ? "" : ",\n ") + std::string("{\"step\": \"") + f.name + "\", \"args\": "
                 + genv_run::json_string(f.args) + "}";
    EXPECT_EQ(contents(dir / "forms.json"), forms + "]\n") << "--print-steps without a script";
}

// The GIF's options, and a frame of 65,536 colours reduced at least as well as
// ImageMagick reduces it (its PSNR against the PNG shot, without dithering).
TEST_F(Hostile, GifsForSlides)
{
    scratch_dir dir;
    const outcome o = genv_run_test::genv_run(dir, "shot grad\nkey Escape\nend 0\n",
                               {"--size", "256x256", "--out", dir.path, "--gif", dir / "grad.gif"},
                               {HOSTILE, "gradient"});
    ASSERT_EQ(o.status, std::optional<int>(0)) << o;
    const picture shot = png(dir / "grad.png");
    const auto psnr = [&](const picture& p) {
        double sum = 0;
        for (std::size_t i = 0; i < p.pixels.size(); ++i)
            for (int s = 0; s <= 16; s += 8) {
                const double d = double((p.pixels[i] >> s) & 255) - double((shot.pixels[i] >> s) & 255);
                sum += d * d;
            }
        return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * p.pixels.size())));
    };
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir / "grad.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    const SavedImage& im = gif->SavedImages[0];
    ASSERT_EQ(im.ImageDesc.Width, 256);
    picture frame{256, 256, std::vector<std::uint32_t>(256 * 256)};
    const ColorMapObject* map = im.ImageDesc.ColorMap != nullptr ? im.ImageDesc.ColorMap : gif->SColorMap;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const GifColorType c = map->Colors[im.RasterBits[i]];
        frame.pixels[i] = std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    DGifCloseFile(gif, &error);
    const std::vector<std::string> convert = {"convert", dir / "grad.png", "+dither", "-colors", "256",
                                              dir / "im.png"};
    ASSERT_EQ(genv_test::run_program(convert, bound), std::optional<int>(0));
    const double ours = psnr(frame), theirs = psnr(png(dir / "im.png"));
    std::printf("PSNR of a 65,536-colour frame: genv-run's GIF %.1f dB, "
                "ImageMagick's -colors 256 +dither %.1f dB\n",
                ours, theirs);
#ifdef GENV_RUN_IMAGEQUANT
    EXPECT_GE(ours, theirs);
#else
    EXPECT_GT(ours, 20.0);  // giflib's quantiser: banded, but the picture
#endif

    // Scaled by 3, to 20 pixels wide, 7 hundredths a frame, at most 2 frames.
    struct scaled {
        std::vector<std::string> options;
        int width, height, delay, frames;
    };
    for (const scaled& s : {scaled{{"--gif-scale", "3"}, 183, 129, 0, 0},
                            scaled{{"--gif-scale", "20px", "--gif-delay", "7"}, 20, 14, 7, 0},
                            scaled{{"--gif-frames", "2"}, 61, 43, 0, 2}}) {
        std::vector<std::string> args = {"--size", size, "--out", dir / "anim", "--gif", dir / "anim.gif"};
        args.insert(args.end(), s.options.begin(), s.options.end());
        const outcome a =
            genv_run_test::genv_run(dir, "ticks 5\n", args, {HOSTILE, "timer", dir / "pid.txt"});
        ASSERT_EQ(a.status, std::optional<int>(0)) << a;
        gif = DGifOpenFileName((dir / "anim.gif").c_str(), &error);
        ASSERT_NE(gif, nullptr);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK);
        EXPECT_EQ(gif->SWidth, s.width);
        EXPECT_EQ(gif->SHeight, s.height);
        GraphicsControlBlock gcb{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &gcb), GIF_OK);
        if (s.delay > 0) {
            EXPECT_EQ(gcb.DelayTime, s.delay);
        }
        if (s.frames > 0) {
            EXPECT_EQ(gif->ImageCount, s.frames);
            EXPECT_NE(a.messages.find("the GIF has its 2 frames (--gif-frames); it stops there"),
                      std::string::npos)
                << a;
        }
        DGifCloseFile(gif, &error);
    }
}

}  // namespace
