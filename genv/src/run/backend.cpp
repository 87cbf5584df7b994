// backend.cpp - the scripted run as a backend: when genv-run starts the program, the
// screen's frames go to genv-run and the events come from it (scripted.cpp).
//
// SPDX-License-Identifier: Zlib
#include "platform/platform.hpp"

#include "scripted.hpp"

namespace genv {

namespace {

class scripted_run final : public platform::backend {
public:
    screen_size screen(screen_size) const override { return scripted::screen(); }
    SDL_Surface* open(SDL_Surface* old, unsigned width, unsigned height, bool) override
    {
        return scripted::open_screen(old, width, height);
    }
    void show(SDL_Surface* screen) override { scripted::show(screen); }
    void move_pointer(int x, int y) override { scripted::move_pointer(x, y); }
    bool next_event(SDL_Event& e) override { return scripted::next_event(e); }
    void set_timer(int ms) override { scripted::set_timer(ms); }
    bool sdl_crash_handler() const override { return false; }
};

}  // namespace

platform::backend* platform::scripted_backend()
{
    static scripted_run single;
    static const bool started = scripted::start();
    return started ? &single : nullptr;
}

}  // namespace genv
