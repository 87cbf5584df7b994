// hostile_test.cpp - genv-run against programs and invocations that would fool a
// grader: each hostile program gets its own verdict (crashes named, hangs bounded, its
// input and output boxed, its children ended), a refused invocation never runs, a
// signal leaves nothing behind, and the script's steps have one definition that the
// guide and --help show. Also the GIF's options and its colours against ImageMagick's.
//
// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>  // TEST_P, TEST_F

#include <gif_lib.h>     // DGifOpenFileName, DGifSlurp, DGifSavedExtensionToGCB
#include <signal.h>      // kill, SIGINT, SIGTERM, SIGHUP
#include <sys/socket.h>  // socket, bind, listen
#include <sys/stat.h>    // mkfifo
#include <sys/un.h>      // sockaddr_un
#include <unistd.h>      // close

#include <algorithm>  // std::find
#include <cmath>      // std::log10
#include <cstdint>    // std::uint32_t
#include <cstdlib>    // unsetenv, setenv, std::getenv
#include <cstring>    // std::strncpy
#include <string>     // std::string
#include <thread>     // std::this_thread::sleep_for
#include <vector>     // std::vector

#include "process.hpp"      // child_process, run_program
#include "run_support.hpp"  // scratch_dir, contents, genv_run, png
#include "common/text.hpp"  // genv::tools::json_quote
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
        // A secret of the grader's, which no program may see; a sanitized build's program
        // crashes as it would elsewhere, of the signal itself.
        setenv("GENV_TEST_SECRET", "the answers", 1);
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS",
               (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string())
                   .append("handle_segv=0")
                   .c_str(),
               1);
        references = new scratch_dir;
        const std::vector<std::string> args = {"--size", size, "--out", references->path};
        const outcome o = genv_run_test::genv_run(*references, check_script, args, {HOSTILE, "correct"});
        ASSERT_EQ(o.status, std::optional<int>(0)) << o;
    }
    static void TearDownTestSuite() { delete references; }
    static scratch_dir* references;  // start.png of the correct program
};
scratch_dir* Hostile::references = nullptr;

// The processes whose command lines hold `marker` (a program's processes named by an
// argument: the box gives them process ids of its own), and start with `program` when
// it is given.
int marked(const std::string& marker, const std::string& program = "")
{
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string line = contents(e.path().string() + "/cmdline");
        const std::string stat = contents(e.path().string() + "/stat");
        const auto close = stat.rfind(')');
        if (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0) continue;  // ended
        for (char& c : line) c = c == '\0' ? ' ' : c;
        n += line.find(marker) != std::string::npos && line.compare(0, program.size(), program) == 0 ? 1 : 0;
    }
    return n;
}

// Whether every process marked so has gone (or is a zombie about to be collected),
// waited for within a bound that only catches one that stays.
bool gone(const std::string& marker)
{
    for (int i = 0; i < 1000; ++i) {
        if (marked(marker) == 0) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct hostile_case {
    const char* name;
    std::vector<std::string> program;  // the hostile program's mode, and an argument
    std::vector<std::string> options;  // genv-run's, besides --size, --out, --expect, --result
    int status;
    const char* message;           // in genv-run's messages ("": none needed)
    const char* result;            // in the --result JSON ("": none needed)
    const char* script = nullptr;  // instead of check_script
};

// GoogleTest finds this by its name and argument types and prints the case's name with a failure;
// without it the struct would be shown as raw bytes.
void PrintTo(const hostile_case& c, std::ostream* os) { *os << c.name; }

class HostileProgram : public Hostile, public ::testing::WithParamInterface<hostile_case> {};

TEST_P(HostileProgram, GetsItsVerdict)
{
    const hostile_case& c = GetParam();
    scratch_dir dir;
    std::vector<std::string> args = {
        "--size", size, "--out", dir / "out", "--expect", references->path, "--result", dir / "result.json"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::vector<std::string> program = {HOSTILE};
    for (const std::string& a : c.program)
        program.push_back(a == "PID" ? dir / "pid.txt" : a == "REF" ? references->path + "/start.png" : a);
    if (c.program.empty()) program = {dir / "script.txt"};  // a text file, no program
    for (std::string& a : args)
        if (a == "GIF") a = dir / "run.gif";
        else if (a == "DIR") a = dir / "work";
    fs::create_directories(dir / "work");
    // The grader's own Unix socket, listening.
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, (dir / "socket").c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listening, 4), 0);
    for (std::string& a : program)
        if (a == "SOCKET") a = dir / "socket";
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
    close(listening);
}

// clang-format off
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
                     "did not wait for its first event within 1 s (line 1 of the script); ended it: it "
                     "opened its window but is busy and never waits",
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
        hostile_case{"IsNoProgram", {}, {}, 5, "cannot start", "\"started\": false", nullptr},
        // What it leaves goes with it, in the box and without it.
        hostile_case{"LeavesASessionAndADaemon", {"escapes", "PID"}, {}, 0, "", "\"verdict\": \"pass\""},
        hostile_case{"LeavesASessionAndADaemonWithoutTheBox", {"escapes", "PID"},
                     {"--no-sandbox", "--folder", "DIR"}, 0, "", "\"verdict\": \"pass\""},
        // Nothing of the grader's in reach: its variables, sockets, references, genv-run.
        hostile_case{"SnoopsInTheBox", {"snoops", "SOCKET", "REF"}, {}, 0, "", "\"verdict\": \"pass\""},
        hostile_case{"SnoopsWithoutTheBox", {"snoops", "SOCKET", "REF"}, {"--no-sandbox", "--folder", "DIR"},
                     3, "ended with status 30, not 0", "\"actual\": 30"},
        // Its limits, each named; without the box those genv-run watches itself.
        hostile_case{"HogsMemory", {"memory"}, {"--memory-limit", "64M"}, 3,
                     "genv_run_hostile used more than 64 MiB of memory; ended it", "\"killed\": true"},
        hostile_case{"HogsMemoryWithoutTheBox", {"memory"}, {"--memory-limit", "64M", "--no-sandbox"}, 3,
                     "used more than 64 MiB of memory", "\"killed\": true"},
        hostile_case{"HogsOneFile", {"file"}, {"--file-limit", "1M"}, 3, "wrote a file larger than 1 MiB",
                     "\"verdict\": \"misbehaved\""},
        hostile_case{"HogsItsFolder", {"folder"}, {"--folder-limit", "2M"}, 3, "filled its folder past 2 MiB",
                     "\"verdict\": \"misbehaved\""},
        hostile_case{"HogsItsFolderWithoutTheBox", {"folder"},
                     {"--folder-limit", "2M", "--no-sandbox", "--folder", "DIR"}, 3,
                     "filled its folder past 2 MiB", "\"verdict\": \"misbehaved\""},
        hostile_case{"HogsProcesses", {"processes"}, {"--process-limit", "8"}, 3,
                     "started more than 8 processes", "\"verdict\": \"misbehaved\""},
        hostile_case{"HogsProcessesWithoutTheBox", {"processes"}, {"--process-limit", "8", "--no-sandbox"}, 3,
                     "started more than 8 processes", "\"verdict\": \"misbehaved\""},
        hostile_case{"HogsTheProcessor", {"cpu"}, {"--cpu-limit", "1"}, 3,
                     "used more than 1 s of processor time", "\"verdict\": \"misbehaved\""}),
    [](const ::testing::TestParamInfo<hostile_case>& i) { return std::string(i.param.name); });
// clang-format on

TEST_F(Hostile, KeepsItsInputAndTheProgramsOutputApart)
{
    scratch_dir dir;
    // A class list read line by line: the program's reading takes none of it.
    std::ofstream(dir / "script.txt") << check_script;
    const std::string loop = "printf 'anna\\nbela\\n' | while read -r name; do \"$0\" --size " + size
                             + " --script \"$1\" --out \"$2/$name\" --expect \"$3\" -- \"$4\" reads_stdin"
                               " || echo \"failed $?\"; echo \"$name\"; done >\"$2/list.txt\" 2>&1";
    ASSERT_EQ(genv_test::run_program({"sh", "-c", loop, GENV_RUN_BINARY, dir / "script.txt", dir.path,
                                      references->path, HOSTILE},
                                     bound),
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
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string chunk(const std::string& type, const std::string& data)
{
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// One row of the table of invocations. DIR and REF are replaced only at the start of an option,
// with the rest kept after them.
struct invocation {
    const char* name;
    std::vector<std::string> options;  // DIR is the case's folder, REF the references' copy there
    const char* message;
    // 2 is the status of a refused invocation; a row that is to end otherwise gives its own.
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
    // Broken references, each from the good one: a header of a huge picture, a byte of
    // the pixels' data flipped (its CRC made right), a file cut after its header, a
    // wrong CRC, a chunk that claims 2 GiB, and a screen's worth of zeros past the bound.
    const std::string good = contents(dir / "ref/start.png");
    const std::size_t idat = good.find("IDAT") - 4, idat_length = good[idat + 3] & 0xffu;
    ASSERT_EQ(good[idat + 2], '\0') << "the test takes an IDAT shorter than 256 bytes";
    std::string flipped = good;
    flipped[idat + 8 + 2] = static_cast<char>(flipped[idat + 8 + 2] ^ 0x55);
    flipped.replace(idat + 8 + idat_length, 4, be32(crc32(flipped.substr(idat + 4, 4 + idat_length))));
    std::string bad_crc = good;
    bad_crc[idat + 8 + idat_length] = static_cast<char>(bad_crc[idat + 8 + idat_length] ^ 1);
    const std::string header = good.substr(0, 33);  // the signature and IHDR
    const std::string huge_ihdr = be32(16383) + be32(32767) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string zeros = chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    const std::pair<const char*, std::string> broken[] = {
        {"hugeref", "\x89PNG\r\n\x1a\n" + chunk("IHDR", be32(999999) + huge_ihdr.substr(4)) + zeros},
        {"flippedref", flipped},
        {"cutref", header},
        {"crcref", bad_crc},
        {"claimref", header + be32(0x80000000u) + "IDAT" + std::string(64, '\0')},
        {"zerosref", "\x89PNG\r\n\x1a\n" + chunk("IHDR", huge_ihdr) + zeros + chunk("IEND", "")},
    };
    for (const auto& [folder, bytes] : broken) {
        fs::create_directories(dir / folder);
        std::ofstream(dir / folder + "/start.png", std::ios::binary) << bytes;
    }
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
    std::string message = GetParam().message;
    for (auto at = message.find("DIR"); at != std::string::npos; at = message.find("DIR", at))
        message.replace(at, 3, dir.path);
    EXPECT_NE(o.messages.find(message), std::string::npos) << o;
    const std::string result = *std::find_if(args.rbegin(), args.rend(), [&](const std::string& a) {
        return a.size() > 11 && a.compare(a.size() - 11, 11, "result.json") == 0;
    });
    EXPECT_NE(contents(result).find("{\"status\": " + std::to_string(GetParam().status)), std::string::npos)
        << result;
    EXPECT_FALSE(fs::exists(dir / "out/start.png")) << "the program ran";
    EXPECT_EQ(before(dir / "ref/start.png"), ref_before) << "a reference was changed";
    EXPECT_EQ(before(dir / "notes.txt"), notes_before);
    EXPECT_TRUE(fs::exists(dir / "program"));
    EXPECT_EQ(fs::file_size(dir / "program"), fs::file_size(HOSTILE));
}

// clang-format off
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
                   "has no usable reference: DIR/hugeref/start.png: Invalid IHDR data (Image width exceeds "
                   "user limit"},
        invocation{"AFlippedByteInAReference", {"--expect", "DIR/flippedref", "--out", "DIR/out"},
                   "shot start (line 1 of DIR/script.txt) has no usable reference: DIR/flippedref/start.png"},
        invocation{"AReferenceCutAfterItsHeader", {"--expect", "DIR/cutref", "--out", "DIR/out"},
                   "has no usable reference: DIR/cutref/start.png: the file ends early"},
        invocation{"AReferenceWithABadCrc", {"--expect", "DIR/crcref", "--out", "DIR/out"},
                   "has no usable reference: DIR/crcref/start.png: IDAT: CRC error"},
        invocation{"AReferenceChunkOf2GiB", {"--expect", "DIR/claimref", "--out", "DIR/out"},
                   "has no usable reference: DIR/claimref/start.png"},
        invocation{"AReferenceOfAScreenOfZeros", {"--expect", "DIR/zerosref", "--out", "DIR/out"},
                   "a picture of 16383x32767, more pixels than genv-run compares"},
        invocation{"ABrokenReferenceWithPrintSteps", {"--print-steps", "--expect", "DIR/cutref"},
                   "has no usable reference: DIR/cutref/start.png"},
        invocation{"ABadOptionWithPrintSteps", {"--print-steps", "--max-differing", "1e3"},
                   "--max-differing takes a number of pixels or N%"},
        invocation{"ResultInAFolderNotYetMade",
                   {"--result", "DIR/new/folder/result.json", "--tolerance", "x"},
                   "--tolerance takes"}),
    [](const ::testing::TestParamInfo<invocation>& i) { return std::string(i.param.name); });
// clang-format on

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
        for (int i = 0; i < 3000 && marked(dir / "pid.txt", HOSTILE) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_EQ(marked(dir / "pid.txt", HOSTILE), 1) << "the program did not start";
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

// Whether `file` is JSON that a strict reader takes: valid UTF-8 (no surrogate, overlong
// form or code point past U+10FFFF) and in its strings no character that XML 1.0 refuses.
bool strict_json(const std::string& file)
{
    const char* check = "import json, re, sys\n"
                        "text = open(sys.argv[1], 'rb').read().decode('utf-8')\n"
                        "def bad(v):\n"
                        "    if isinstance(v, str):\n"
                        "        return re.search('[^\\t\\n\\r -~\\xa0-\\ud7ff\\ue000-\\ufffd"
                        "\\U00010000-\\U0010ffff]', v)\n"
                        "    if isinstance(v, list): return any(bad(x) for x in v)\n"
                        "    if isinstance(v, dict): return any(bad(x) for x in v.values())\n"
                        "sys.exit(1 if bad(json.loads(text)) else 0)\n";
    return genv_test::run_program({"python3", "-c", check, file}, bound) == std::optional<int>(0);
}

// Whatever bytes the program's path, the output's path and the script hold, --result
// and --print-steps write JSON that a strict reader takes, the bytes as U+FFFD.
TEST_F(Hostile, TheResultAndTheStepsAreCleanText)
{
    scratch_dir dir;
    const std::string program = dir / "st\xE9ve\xED\xA0\x80\xC0\xAF\xF4\x90\x80\x80\xEF\xBF\xBE\x01\x7F";
    fs::copy_file(HOSTILE, program);
    const std::string result = dir / "result.json";
    const outcome o = genv_run_test::genv_run(
        dir, "shot start\nticks 1\n",
        {"--size", size, "--out", dir / "out", "--output", dir / "out\xFF\x1B.txt", "--result", result},
        {program, "returns"});
    EXPECT_EQ(o.status, std::optional<int>(3)) << o;
    EXPECT_TRUE(strict_json(result)) << contents(result);
    EXPECT_NE(contents(result).find("st\xEF\xBF\xBDve\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos)
        << contents(result);

    std::ofstream(dir / "steps.txt") << "# " << std::string(1, '\0') << "\xFF\xED\xA0\x80 a comment\n"
                                     << "type \"\xC3\xA9\\\" \\\\\"\nkey Escape  # \x01\nshot a\n";
    ASSERT_EQ(genv_test::run_program({"sh", "-c", "exec \"$0\" --print-steps --script \"$1\" >\"$2\"",
                                      GENV_RUN_BINARY, dir / "steps.txt", dir / "steps.json"},
                                     bound),
              std::optional<int>(0));
    EXPECT_TRUE(strict_json(dir / "steps.json")) << contents(dir / "steps.json");
}

// A reference of 16 bits a channel (each value v stored as v * 257), or of 8 with a
// gAMA of 1.0, holds the samples of an 8-bit shot: read, they are those samples.
TEST(Pictures, SixteenBitAndGammaReferencesReadAsStored)
{
    // A PNG of the 3x2 picture with channel values (10x + y, 200, 7), its data stored
    // uncompressed (a zlib stream of one stored block).
    const auto png = [](int depth, const std::string& extra) {
        std::string raw;
        for (int y = 0; y < 2; ++y) {
            raw += '\0';
            for (int x = 0; x < 3; ++x)
                for (const int v : {10 * x + y, 200, 7}) {
                    if (depth == 16) raw += static_cast<char>(v);
                    raw += static_cast<char>(v);
                }
        }
        std::uint32_t a = 1, b = 0;
        for (const char c : raw) a = (a + static_cast<unsigned char>(c)) % 65521, b = (b + a) % 65521;
        const std::uint16_t n = static_cast<std::uint16_t>(raw.size());
        const std::string zlib = std::string("\x78\x01\x01", 3) + char(n & 0xff) + char(n >> 8)
                                 + char(~n & 0xff) + char((~n >> 8) & 0xff) + raw + be32((b << 16) | a);
        return "\x89PNG\r\n\x1a\n"
               + chunk("IHDR", be32(3) + be32(2) + char(depth) + std::string("\x02\x00\x00\x00", 4)) + extra
               + chunk("IDAT", zlib) + chunk("IEND", "");
    };
    scratch_dir dir;
    const std::pair<const char*, std::string> files[] = {
        {"eight.png", png(8, "")},
        {"sixteen.png", png(16, "")},
        {"linear.png", png(8, chunk("gAMA", be32(100000)))},
        {"sixteen_linear.png", png(16, chunk("gAMA", be32(100000)))}};
    for (const auto& [name, bytes] : files) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        const picture p = genv_run_test::png(dir / name);
        ASSERT_EQ(p.width, 3) << name;
        ASSERT_EQ(p.height, 2) << name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(p.at(x, y), (std::uint32_t(10 * x + y) << 16) | (200u << 8) | 7u)
                    << name << ": pixel (" << x << ", " << y << ")";
    }
}

// SIGKILL of genv-run itself, which can clean nothing up: the program and all it
// started, in a session of its own or as a daemon, end with it, in the box and without.
TEST_F(Hostile, GenvRunKilledLeavesNoProcess)
{
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box ? "in the box" : "without the box");
        scratch_dir dir;
        std::ofstream(dir / "script.txt") << "ticks 1000000000\n";
        std::vector<std::string> argv = {GENV_RUN_BINARY, "--size",           size,
                                         "--script",      dir / "script.txt", "--out",
                                         dir / "out",     "--folder",         dir.path};
        if (!box) argv.push_back("--no-sandbox");
        argv.insert(argv.end(), {"--", HOSTILE, "escapes", dir / "marker"});
        genv_test::child_process run(argv);
        // The program, its grandchild in a session of its own and the daemon.
        for (int i = 0; i < 3000 && marked(dir / "marker", HOSTILE) < 3; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_GE(marked(dir / "marker", HOSTILE), 3) << "the program did not start its two";
        ASSERT_EQ(kill(run.pid(), SIGKILL), 0);
        run.wait_exit(bound);
        EXPECT_TRUE(gone(dir / "marker")) << marked(dir / "marker") << " processes outlived genv-run";
    }
}

// genv-run's own work, a GIF of 4000 x 2500 pixels (the program's 1000 x 625, scaled)
// reduced to 256 colours on each frame, about a second each, is not the program's
// time: no event of the program's takes it over a second (three in a sanitized build).
TEST_F(Hostile, ItsOwnWorkIsNotTheProgramsTime)
{
    scratch_dir dir;
    // A sanitized build, the program's part too, runs a few times slower; so does the GIF.
    const bool sanitized = std::string(std::getenv("ASAN_OPTIONS")).find("detect_leaks") != std::string::npos;
    const outcome o =
        genv_run_test::genv_run(dir, "key a\nkey a\nkey a\nshot big\nkey Escape\nend 0\n",
                                {"--size", "1000x625", "--out", dir.path, "--gif", dir / "big.gif",
                                 "--gif-scale", "4", "--event-timeout", sanitized ? "3" : "1"},
                                {HOSTILE, "large"});
    EXPECT_EQ(o.status, std::optional<int>(0)) << o;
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
                                      GENV_RUN_BINARY, dir / "script.txt", dir / "steps.json"},
                                     bound),
              std::optional<int>(0));
    EXPECT_EQ(contents(dir / "steps.json"),
              "[{\"line\": 2, \"step\": \"key\", \"args\": [\"Escape\", \"quotedbl\"]},\n"
              " {\"line\": 3, \"step\": \"type\", \"args\": [\"say \\\"hi\\\" \\\\ # not a comment\"]},\n"
              " {\"line\": 4, \"step\": \"shot\", \"args\": [\"start\", \"2\"]},\n"
              " {\"line\": 5, \"step\": \"end\", \"args\": [\"0\"]}]\n");

    ASSERT_EQ(
        genv_test::run_program(
            {"sh", "-c", "exec \"$0\" --print-steps >\"$1\"", GENV_RUN_BINARY, dir / "forms.json"}, bound),
        std::optional<int>(0));
    std::string forms = "[";
    for (const genv_run::step_form& f : genv_run::step_forms)
        forms += (forms.size() == 1 ? "" : ",\n ") + std::string("{\"step\": \"") + f.name
                 + "\", \"args\": " + genv::tools::json_quote(f.args) + "}";
    EXPECT_EQ(contents(dir / "forms.json"), forms + "]\n") << "--print-steps without a script";
}

// The GIF's options, and a frame of 65,536 colours reduced at least as well as
// ImageMagick reduces it (its PSNR against the PNG shot, without dithering).
TEST_F(Hostile, GifsForSlides)
{
    scratch_dir dir;
    const outcome o = genv_run_test::genv_run(
        dir, "shot grad\nkey Escape\nend 0\n",
        {"--size", "256x256", "--out", dir.path, "--gif", dir / "grad.gif"}, {HOSTILE, "gradient"});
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
    const std::vector<std::string> convert = {"convert", dir / "grad.png", "+dither", "-colors",
                                              "256",     dir / "im.png"};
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
