// scripted.cpp - a scripted run: the program's screen and events when genv-run runs it.
//
// genv-run names two pipes in the environment (run_channel.hpp). The screen is then a
// plain surface, no window is opened (SDL's dummy video driver, which both SDL 1.2
// libraries have, starts the video service), each `refresh` writes the frame to one
// pipe, and each wait for an event writes a wait message and reads one event from the
// other. Ticks are counted, not timed: one comes only when genv-run sends it, and its
// time is the sum of the timer periods so far, so a run is the same on any machine.
// Only standard C++ file I/O is used, so the same code serves every platform.
#include "scripted.hpp"

#include <cstdio>   // std::fopen, std::fread, std::fwrite, std::fprintf
#include <cstdlib>  // std::getenv, std::exit, std::strtol
#include <string>   // std::string

#include "run_channel.hpp"
#include "surface.hpp"  // new_surface, pixel_access, max_width, max_height

namespace genv::scripted {

namespace {

namespace channel = genv::run_channel;

bool running = false;
std::FILE* events = nullptr;  // from genv-run
std::FILE* frames = nullptr;  // to genv-run
screen_size size = {0, 0};
int period = 0;  // the timer's period, ms; 0: stopped
Uint32 ticked_ms = 0;  // the periods of the ticks delivered, ms (wraps as SDL's clock does)

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "genv: %s (%s=\"%s\"): %s\n", what, channel::variable,
                 std::getenv(channel::variable), detail.c_str());
    std::exit(1);
}

void send(const channel::message& m)
{
    std::fwrite(&m, sizeof m, 1, frames);
}

}  // namespace

bool start()
{
    const char* value = std::getenv(channel::variable);
    if (value == nullptr || *value == '\0') return false;
    char* end = nullptr;
    const long w = std::strtol(value, &end, 10);
    const long h = *end == 'x' ? std::strtol(end + 1, &end, 10) : 0;
    if (w <= 0 || h <= 0 || w > long(internal::max_width) || h > long(internal::max_height) || *end != ' ')
        fail("malformed scripted run", "expected WIDTHxHEIGHT PREFIX");
    const std::string prefix = end + 1;
    events = std::fopen((prefix + channel::events_name).c_str(), "rb");
    frames = std::fopen((prefix + channel::frames_name).c_str(), "wb");
    if (events == nullptr || frames == nullptr) fail("cannot connect to genv-run", "the pipes cannot be opened");
    size = {int(w), int(h)};
    // No window; and a genv program this one starts runs on its own display again.
    SDL_putenv(const_cast<char*>("SDL_VIDEODRIVER=dummy"));
    SDL_putenv(const_cast<char*>("GENV_RUN="));
    running = true;
    return true;
}

bool active() { return running; }

screen_size screen() { return size; }

SDL_Surface* open_screen(SDL_Surface* old, unsigned width, unsigned height)
{
    if (old != nullptr) SDL_FreeSurface(old);
    return internal::new_surface(width, height);
}

void show(SDL_Surface* screen)
{
    const internal::pixel_access px(screen);
    if (!px.ok()) return;
    send({channel::frame, px.width(), px.height(), 0});
    const auto row_bytes = static_cast<std::size_t>(px.width()) * 4;
    if (px.contiguous()) std::fwrite(px.row(0), row_bytes, static_cast<std::size_t>(px.height()), frames);
    else
        for (int y = 0; y < px.height(); ++y) std::fwrite(px.row(y), row_bytes, 1, frames);
}

bool next_event(SDL_Event& e)
{
    send({channel::wait, period, 0, 0});
    std::fflush(frames);
    channel::message m{};
    if (std::fread(&m, sizeof m, 1, events) != 1) return false;
    e = SDL_Event{};
    switch (m.type) {
    case channel::key:
        e.type = m.a != 0 ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = m.a != 0 ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = static_cast<SDLKey>(m.b);
        e.key.keysym.unicode = static_cast<Uint16>(m.c);
        break;
    case channel::motion:
        e.type = SDL_MOUSEMOTION;
        e.motion.x = static_cast<Uint16>(m.a);
        e.motion.y = static_cast<Uint16>(m.b);
        break;
    case channel::button:
        e.type = m.a > 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.state = m.a > 0 ? SDL_PRESSED : SDL_RELEASED;
        e.button.button = static_cast<Uint8>(m.a > 0 ? m.a : -m.a);
        e.button.x = static_cast<Uint16>(m.b);
        e.button.y = static_cast<Uint16>(m.c);
        break;
    case channel::tick:
        ticked_ms += static_cast<Uint32>(period);
        e.type = SDL_USEREVENT;
        e.user.code = static_cast<int>(ticked_ms);
        break;
    case channel::quit:
        e.type = SDL_QUIT;
        break;
    default:
        fail("a message genv does not know from genv-run", std::to_string(m.type));
    }
    return true;
}

void set_timer(int ms) { period = ms > 0 ? ms : 0; }

}  // namespace genv::scripted
