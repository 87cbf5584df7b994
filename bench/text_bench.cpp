// text_bench.cpp - TrueType text on genv's own FreeType text against genv built on
// SDL_ttf 2.0 (the same canvas code over SDL_ttf's calls, in namespace genv_sdl_ttf),
// in one run: draw_text blended and solid, twidth and load_font, printed at the end as
// SDL_ttf's time over genv's; and what a glyph cache miss costs against a hit.
//
// Needs an X server (the font service starts with the screen): make bench runs it on
// a virtual one.
//
// SPDX-License-Identifier: Zlib
#include <benchmark/benchmark.h>

#include <cstdio>   // std::printf
#include <map>      // std::map
#include <string>   // std::string
#include <utility>  // std::pair
#include <vector>   // std::vector

#include "graphics.hpp"
#include "graphics_sdl_ttf.hpp"
#include "text/freetype_text.hpp"

namespace {

const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string unifont = "/usr/share/fonts/opentype/unifont/unifont.otf";
// An English line and a Hungarian one (letters beyond Latin-1: SDL_ttf caches only
// the first 256 characters' glyphs, so it renders ő and ű anew each time).
const std::string lines[] = {
    "The quick brown fox jumps over the lazy dog, 0123456789",
    "\xc3\x81rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p, "
    "\xc5\x91sz\xc3\xad \xc5\xb1rhaj\xc3\xb3 \xc3\xa9s t\xc5\xb1z"};
const char* const line_names[] = {"English", "Hungarian"};

// One line drawn on a 640 x 40 canvas in DejaVu Sans 16, the pen back at the start.
template <typename Canvas, typename MoveTo>
void draw_text(benchmark::State& state, bool antialias)
{
    Canvas c(640, 40);
    if (!c.load_font(dejavu, 16, antialias)) state.SkipWithError("no DejaVu Sans");
    const std::string& line = lines[state.range(0)];
    for (auto _ : state) {
        c << MoveTo(0, 0);
        c.draw_text(line);
        benchmark::ClobberMemory();
    }
}

template <typename Canvas>
void twidth(benchmark::State& state)
{
    Canvas c(8, 8);
    if (!c.load_font(dejavu, 16)) state.SkipWithError("no DejaVu Sans");
    const std::string& line = lines[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(c.twidth(line));
}

template <typename Canvas>
void load_font(benchmark::State& state)
{
    Canvas c(8, 8);
    for (auto _ : state) benchmark::DoNotOptimize(c.load_font(dejavu, 16));
}

using sdl_ttf_canvas = genv_sdl_ttf::canvas;
using sdl_ttf_move_to = genv_sdl_ttf::move_to;
void BM_DrawTextBlended_genv(benchmark::State& s) { draw_text<genv::canvas, genv::move_to>(s, true); }
void BM_DrawTextBlended_sdl_ttf(benchmark::State& s) { draw_text<sdl_ttf_canvas, sdl_ttf_move_to>(s, true); }
void BM_DrawTextSolid_genv(benchmark::State& s) { draw_text<genv::canvas, genv::move_to>(s, false); }
void BM_DrawTextSolid_sdl_ttf(benchmark::State& s) { draw_text<sdl_ttf_canvas, sdl_ttf_move_to>(s, false); }
void BM_Twidth_genv(benchmark::State& s) { twidth<genv::canvas>(s); }
void BM_Twidth_sdl_ttf(benchmark::State& s) { twidth<genv_sdl_ttf::canvas>(s); }
void BM_LoadFont_genv(benchmark::State& s) { load_font<genv::canvas>(s); }
void BM_LoadFont_sdl_ttf(benchmark::State& s) { load_font<genv_sdl_ttf::canvas>(s); }
BENCHMARK(BM_DrawTextBlended_genv)->Arg(0)->Arg(1);
BENCHMARK(BM_DrawTextBlended_sdl_ttf)->Arg(0)->Arg(1);
BENCHMARK(BM_DrawTextSolid_genv)->Arg(0)->Arg(1);
BENCHMARK(BM_DrawTextSolid_sdl_ttf)->Arg(0)->Arg(1);
BENCHMARK(BM_Twidth_genv)->Arg(0)->Arg(1);
BENCHMARK(BM_Twidth_sdl_ttf)->Arg(0)->Arg(1);
BENCHMARK(BM_LoadFont_genv);
BENCHMARK(BM_LoadFont_sdl_ttf);

// One character of unifont at 48 px, blended: the same one again (a hit), or always
// another of 20,000 CJK characters, far more than the cache holds (a miss: the glyph
// loaded, rendered and cached, and the least recently used dropped).
void glyph(benchmark::State& state, bool miss)
{
    std::string error;
    const auto f = genv::freetype::font::open(unifont, 48, error);
    if (f == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    unsigned cp = 0x4e00;
    genv::freetype::image img;
    for (auto _ : state) {
        if (miss) cp = cp == 0x9fff ? 0x4e00 : cp + 1;
        const char text[] = {static_cast<char>(0xe0 | cp >> 12), static_cast<char>(0x80 | ((cp >> 6) & 0x3f)),
                             static_cast<char>(0x80 | (cp & 0x3f)), 0};
        benchmark::DoNotOptimize(f->render(text, false, img, error));
    }
}
void BM_GlyphCacheHit(benchmark::State& s) { glyph(s, false); }
void BM_GlyphCacheMiss(benchmark::State& s) { glyph(s, true); }
BENCHMARK(BM_GlyphCacheHit);
BENCHMARK(BM_GlyphCacheMiss);

// The console's report, and each benchmark's mean time per iteration kept for the
// ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            const bool plain = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (plain || r.aggregate_name == "mean")
                ns[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                    r.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratio_reporter console;
    benchmark::RunSpecifiedBenchmarks(&console);
    std::printf("\nTrueType text in DejaVu Sans 16, genv's own and on SDL_ttf 2.0, "
                "and SDL_ttf's time over genv's:\n");
    const std::pair<const char*, const char*> rows[] = {{"DrawTextBlended", "/0"}, {"DrawTextBlended", "/1"},
                                                        {"DrawTextSolid", "/0"},   {"DrawTextSolid", "/1"},
                                                        {"Twidth", "/0"},          {"Twidth", "/1"},
                                                        {"LoadFont", ""}};
    for (const auto& [what, arg] : rows) {
        const auto ours = console.ns.find(std::string("BM_") + what + "_genv" + arg);
        const auto theirs = console.ns.find(std::string("BM_") + what + "_sdl_ttf" + arg);
        if (ours == console.ns.end() || theirs == console.ns.end() || ours->second <= 0) continue;
        std::string name = what;
        if (*arg != 0) name += std::string(" ") + line_names[arg[1] - '0'];
        std::printf("  %-26s genv %9.1f us   SDL_ttf %9.1f us   ratio %5.2f\n", name.c_str(),
                    ours->second / 1e3, theirs->second / 1e3, theirs->second / ours->second);
    }
    const auto hit = console.ns.find("BM_GlyphCacheHit"), miss = console.ns.find("BM_GlyphCacheMiss");
    if (hit != console.ns.end() && miss != console.ns.end())
        std::printf("  glyph cache (unifont 48 px, one character): hit %.1f us, miss %.1f us\n",
                    hit->second / 1e3, miss->second / 1e3);
    benchmark::Shutdown();
    return 0;
}
