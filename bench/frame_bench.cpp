// frame_bench.cpp - what one frame of the demo costs, against the memory-bandwidth floor,
// and how the cost depends on how long the demo has run (it should not).
//
// Runs on the screen canvas of a 1920 x 1080 virtual X server (make bench starts one):
// drawing is into the display surface in memory; BM_Flip puts it on the X server.
//
// SPDX-License-Identifier: Zlib
#include <benchmark/benchmark.h>

#include <cstring>  // std::memset
#include <vector>   // std::vector

#include "graphics.hpp"
#include "spring.hpp"

namespace {

// During static initialisation the screen is reached through instance(): `gout` is
// bound by the library's own initialiser, which may not have run yet.
const genv::screen_size screen = [] {
    const genv::screen_size s = genv::primary_screen_size();
    genv::groutput::instance().open(s.width, s.height, false);
    return s;
}();

Ball start_ball() { return ::start_ball(screen.width, screen.height); }

// The ball and history as n frames of running leave them: each frame shifts the
// history (what its plots do to it) and steps the ball; nothing is drawn.
void run_frames(Ball& b, Wave& wave, long n)
{
    for (long i = 0; i < n; ++i) {
        wave.shift();
        b.moving(wave);
    }
}

void BM_Memset(benchmark::State& state)
{
    std::vector<unsigned char> frame(static_cast<std::size_t>(screen.width) * screen.height * 4);
    for (auto _ : state) {
        std::memset(frame.data(), 0, frame.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(frame.size()));
}
BENCHMARK(BM_Memset);

void BM_Clear(benchmark::State& state)
{
    for (auto _ : state) {
        blankscr();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(screen.width) * screen.height * 4);
}
BENCHMARK(BM_Clear);

void BM_Frame(benchmark::State& state)
{
    Ball b = start_ball();
    Wave wave;
    run_frames(b, wave, state.range(0));
    for (auto _ : state) {
        frame(b, wave);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(100000)->Arg(1000000);

void BM_PaintWave(benchmark::State& state)
{
    Ball b = start_ball();
    Wave wave;
    run_frames(b, wave, state.range(0));
    for (auto _ : state) {
        paint_wave(wave);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintWave)->Arg(1000)->Arg(100000)->Arg(1000000);

void BM_Ball(benchmark::State& state)
{
    Ball b = start_ball();
    Wave wave;
    run_frames(b, wave, 1000);
    for (auto _ : state) b.paint();
}
BENCHMARK(BM_Ball);

void BM_Panel(benchmark::State& state)
{
    const Ball b = start_ball();
    for (auto _ : state) b.sz_ki();
}
BENCHMARK(BM_Panel);

void BM_Flip(benchmark::State& state)
{
    for (auto _ : state) genv::gout.refresh();
}
BENCHMARK(BM_Flip);

}  // namespace

BENCHMARK_MAIN();
