// tick_shim.cpp - makes a genv program's timer count ticks instead of time, for tests
// that compare its frames exactly. Loaded with LD_PRELOAD; it wraps three libSDL calls.
//
// With GENV_TICK_DIR set to a directory, SDL_AddTimer starts no timer thread: the
// program's timer callback runs on the program's own thread, inside SDL_WaitEvent,
// once each time the event queue is empty, until as many ticks have run as the
// number in GENV_TICK_DIR/budget (0 when that file is missing; the test raises it).
// A press of the Pause key is swallowed and counted as a mark. Whenever the program
// waits with nothing left to do (queue empty, budget spent), GENV_TICK_DIR/state
// holds "TICKS MARKS": everything sent before the last mark has been handled and
// the frame after the last tick has been flipped. Without GENV_TICK_DIR the calls
// pass straight through.
//
// With GENV_NO_FONTS set, TTF_OpenFont (libSDL_ttf) opens no font, as on a machine
// without the font files, so that a program's fallback to the built-in font shows.
#include <SDL.h>      // SDL_Event, SDL_TimerID, SDL_NewTimerCallback, SDLK_PAUSE
#include <dlfcn.h>    // dlsym, RTLD_NEXT
#include <unistd.h>   // usleep

#include <cstdio>     // std::fopen, std::fscanf, std::fprintf, std::rename
#include <cstdlib>    // std::getenv
#include <string>     // std::string

struct _TTF_Font;

namespace {

template <typename F>
F next_symbol(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const char* tick_dir() { return std::getenv("GENV_TICK_DIR"); }

// The one counted timer; its id is the address of `fake_id`.
int fake_id;
SDL_NewTimerCallback callback = nullptr;
void* callback_param = nullptr;
Uint32 interval = 0;

long ticks = 0;          // callback runs so far
long marks = 0;          // Pause presses swallowed so far
long reported_ticks = -1, reported_marks = -1;

long read_budget()
{
    const std::string path = std::string(tick_dir()) + "/budget";
    long n = 0;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &n) != 1) n = 0;
        std::fclose(f);
    }
    return n;
}

// Writes the state file whole (through a rename) when it changed.
void report_idle()
{
    if (ticks == reported_ticks && marks == reported_marks) return;
    const std::string path = std::string(tick_dir()) + "/state";
    const std::string tmp = path + ".tmp";
    if (FILE* f = std::fopen(tmp.c_str(), "w")) {
        std::fprintf(f, "%ld %ld\n", ticks, marks);
        std::fclose(f);
        std::rename(tmp.c_str(), path.c_str());
        reported_ticks = ticks;
        reported_marks = marks;
    }
}

bool is_mark(const SDL_Event& e)
{
    return (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.keysym.sym == SDLK_PAUSE;
}

}  // namespace

extern "C" {

SDL_TimerID SDL_AddTimer(Uint32 ms, SDL_NewTimerCallback cb, void* param)
{
    if (tick_dir() == nullptr)
        return next_symbol<SDL_TimerID (*)(Uint32, SDL_NewTimerCallback, void*)>("SDL_AddTimer")(ms, cb, param);
    callback = cb;
    callback_param = param;
    interval = ms;
    return reinterpret_cast<SDL_TimerID>(&fake_id);
}

SDL_bool SDL_RemoveTimer(SDL_TimerID id)
{
    if (id == reinterpret_cast<SDL_TimerID>(&fake_id)) {
        callback = nullptr;
        return SDL_TRUE;
    }
    return next_symbol<SDL_bool (*)(SDL_TimerID)>("SDL_RemoveTimer")(id);
}

int SDL_WaitEvent(SDL_Event* ev)
{
    static auto real_wait = next_symbol<int (*)(SDL_Event*)>("SDL_WaitEvent");
    static auto poll = next_symbol<int (*)(SDL_Event*)>("SDL_PollEvent");
    if (tick_dir() == nullptr || ev == nullptr) return real_wait(ev);
    for (;;) {
        if (poll(ev) == 1) {
            if (!is_mark(*ev)) return 1;
            if (ev->type == SDL_KEYDOWN) ++marks;
            continue;
        }
        if (callback != nullptr && ticks < read_budget()) {
            ++ticks;
            interval = callback(interval, callback_param);
            continue;
        }
        report_idle();
        usleep(5000);
    }
}

_TTF_Font* TTF_OpenFont(const char* file, int size)
{
    if (std::getenv("GENV_NO_FONTS") != nullptr) return nullptr;
    return next_symbol<_TTF_Font* (*)(const char*, int)>("TTF_OpenFont")(file, size);
}

}  // extern "C"
