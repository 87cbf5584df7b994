// window.cpp - the window backend: the screen is a window (or the full screen) on the
// system's display through SDL's video service, its events are SDL's, and the
// periodic timer posts its ticks into SDL's event queue from SDL's timer thread.
//
// SPDX-License-Identifier: Zlib
#include "platform/platform.hpp"

#include <SDL.h>  // SDL_SetVideoMode, SDL_WarpMouse, SDL_WaitEvent, SDL_AddTimer

#include <atomic>   // std::atomic
#include <cstdint>  // std::uintptr_t, std::uint32_t

#include "damage.hpp"   // take_damage
#include "surface.hpp"  // max_width, max_height
#include "timer.hpp"    // longest_timer_interval

namespace genv {

namespace {

// With this many ticks already waiting, the timer posts none: when frames take
// longer than the period, undelivered ticks would otherwise fill SDL's 127-event
// queue, and key presses and the window-close request pushed into a full queue are
// lost. The backlog still gives one frame per tick that was delivered.
constexpr int max_queued_ticks = 32;

SDL_TimerID timer_id = nullptr;

// Posts one tick, unless the queue already holds max_queued_ticks of them. Safe from
// SDL's timer thread: it only peeks at and posts into SDL's event queue.
void post_tick()
{
    SDL_Event queued[max_queued_ticks];
    if (SDL_PeepEvents(queued, max_queued_ticks, SDL_PEEKEVENT, SDL_EVENTMASK(SDL_USEREVENT))
        < max_queued_ticks) {
        SDL_Event tick{};
        tick.type = SDL_USEREVENT;
        tick.user.code = static_cast<int>(SDL_GetTicks());
        SDL_PushEvent(&tick);
    }
}

// A period up to the longest interval is SDL's own: every call posts a tick and keeps
// the interval.
Uint32 timer_event(Uint32 interval, void*)
{
    post_tick();
    return interval;
}

// When the next tick of a longer period is due, in SDL's milliseconds (which wrap
// after 49 days; a period is under 25 days, so a signed difference tells early from
// late).
std::atomic<Uint32> long_due{0};

// The next interval to hand SDL for a longer period: what is left of it, at most the
// longest interval, and at least 1 ms (0 would stop the timer).
Uint32 piece(Sint32 left, Uint32 longest)
{
    return left <= 0 ? 1 : static_cast<Uint32>(left) < longest ? static_cast<Uint32>(left) : longest;
}

// A longer period is counted down: SDL is handed pieces of at most the longest
// interval, and the tick is posted once the period is over. The parameter holds the
// period. A stopped timer that is still in its callback finds the due time changed
// and posts nothing.
Uint32 long_timer_event(Uint32, void* param)
{
    const auto period = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(param));
    const Uint32 longest = internal::longest_timer_interval.load();
    Uint32 due = long_due.load();
    const auto left = static_cast<Sint32>(due - SDL_GetTicks());
    if (left <= 0 && long_due.compare_exchange_strong(due, due + period)) {
        post_tick();
        return piece(static_cast<Sint32>(due + period - SDL_GetTicks()), longest);
    }
    return piece(left, longest);
}

class window final : public platform::backend {
public:
    screen_size screen(screen_size system) const override { return system; }

    SDL_Surface* open(SDL_Surface*, unsigned width, unsigned height, bool fullscreen) override
    {
        // SDL frees the previous screen surface itself when it sets a mode.
        Uint32 flags = SDL_HWSURFACE | SDL_DOUBLEBUF;
        if (fullscreen) flags |= SDL_FULLSCREEN;
        return width <= internal::max_width && height <= internal::max_height
                   ? SDL_SetVideoMode(static_cast<int>(width), static_cast<int>(height), 32, flags)
                   : nullptr;
    }

    void show(SDL_Surface* screen) override
    {
        if (screen != nullptr) platform::show_frame(screen, internal::take_damage());
    }

    void move_pointer(int x, int y) override
    {
        SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
    }

    bool next_event(SDL_Event& e) override { return SDL_WaitEvent(&e) != 0; }

    void set_timer(int ms) override
    {
        if (timer_id != nullptr) {
            SDL_RemoveTimer(timer_id);
            timer_id = nullptr;
        }
        if (ms <= 0) return;
        const auto period = static_cast<Uint32>(ms);
        const Uint32 longest = internal::longest_timer_interval.load();
        if (period <= longest) {
            timer_id = SDL_AddTimer(period, timer_event, nullptr);
        } else {
            long_due = SDL_GetTicks() + period;
            timer_id = SDL_AddTimer(longest, long_timer_event,
                                    reinterpret_cast<void*>(static_cast<std::uintptr_t>(period)));
        }
    }

    bool sdl_crash_handler() const override { return true; }
};

}  // namespace

platform::backend& platform::window_backend()
{
    static window single;
    return single;
}

namespace internal {
std::atomic<std::uint32_t> longest_timer_interval{1u << 30};
}

}  // namespace genv
