// bmp_fuzzer.cpp - libFuzzer target: every input is a file handed to canvas::load.
//
// A load that fails must leave the canvas exactly as it was (pixels, size, pen,
// colour, transparency); one that succeeds must give a canvas of at most the
// largest size, the pen in its centre, colour and transparency kept, and a picture
// that comes back pixel for pixel after save and load. Seeds: fuzz/bmp_corpus.
//
// SPDX-License-Identifier: Zlib
#include <unistd.h>    // mkdtemp
#include <cstdint>     // std::uint8_t
#include <cstdio>      // std::fprintf, std::perror
#include <cstdlib>     // std::abort, std::atexit
#include <filesystem>  // std::filesystem::remove_all, temp_directory_path
#include <fstream>     // std::ofstream
#include <string>      // std::string

#include "graphics.hpp"
#include "probe.hpp"

namespace {

using genv_test::probe;

std::string folder;

void finish()
{
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

[[noreturn]] void broken(const char* what, const std::string& detail = "")
{
    std::fprintf(stderr, "bmp_fuzzer: check failed: %s %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string name = std::filesystem::temp_directory_path().string() + "/genv_bmp_fuzz.XXXXXX";
    if (mkdtemp(&name[0]) == nullptr) {
        std::perror("bmp_fuzzer: mkdtemp");
        std::abort();
    }
    folder = name;
    std::atexit(finish);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = folder + "/input.bmp", again = folder + "/again.bmp";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    genv::canvas c(7, 5);
    genv_test::fill(c, 0x0000ff);
    probe::set_pixel(c, 6, 4, 0xff0000);
    c.set_color(9, 8, 7);
    c.set_transparent(true);
    probe::set_pen(c, 1, 3);
    const genv::canvas before(c);

    if (!c.load(file)) {
        const std::string diff = genv_test::first_difference(before, c);
        if (!diff.empty()) broken("a failed load changed the canvas:", diff);
        if (c.x() != 1 || c.y() != 3) broken("a failed load moved the pen");
    } else {
        const int w = c.width(), h = c.height();
        if (w < 1 || h < 1 || w > 16383 || h > 32767) broken("loaded a picture of a size no canvas has");
        if (c.x() != w / 2 || c.y() != h / 2) broken("the pen is not in the centre");
        if (probe::colour(c) != 0x090807 || !c.transparent()) broken("colour or transparency changed");
        genv::canvas copy;
        if (!c.save(again) || !copy.load(again)) broken("the loaded picture did not save and load again");
        const std::string diff = genv_test::first_difference(c, copy);
        if (!diff.empty()) broken("save and load changed the picture:", diff);
    }
    return 0;
}
