// scripted.cpp - a scripted run: the program's screen and events when genv-run runs it.
//
// genv-run names two pipes in the environment (channel.hpp). The screen is then a
// plain surface, no window is opened (SDL's dummy video driver, which both SDL 1.2
// libraries have, starts the video service), each `refresh` sends the frame through
// one pipe (or keeps it until genv-run asks for it), and each wait for an event writes
// a wait message and reads one event from the other. Ticks are counted, not timed: one comes only when
// genv-run sends it, and its time is the sum of the timer periods so far, so a run is the same on any
// machine. Only standard C++ file I/O is used, so the same code serves every platform.
//
// SPDX-License-Identifier: Zlib
#include "scripted.hpp"

#include <algorithm>  // std::copy
#include <cstdint>    // std::uint32_t
#include <cstdio>     // std::fopen, std::fread, std::fwrite, std::fprintf
#include <cstdlib>    // std::getenv, std::exit, std::strtol
#include <string>     // std::string
#include <vector>     // std::vector

#include "channel.hpp"
#include "core/surface.hpp"  // new_surface, pixel_access, max_width, max_height

namespace genv::scripted {

namespace {

namespace channel = genv::run_channel;

std::FILE* events = nullptr;  // from genv-run
std::FILE* frames = nullptr;  // to genv-run
screen_size size = {0, 0};
bool send_all = false;                  // every frame goes to genv-run at once
std::vector<std::uint32_t> last_shown;  // else the last frame shown, kept until asked for
int last_width = 0, last_height = 0;
bool moved = false;  // a pointer move by the program waits to be read
Uint16 moved_x = 0, moved_y = 0;
int period = 0;        // the timer's period, ms; 0: stopped
Uint32 ticked_ms = 0;  // the periods of the ticks delivered, ms (wraps as SDL's clock does)

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "genv: %s (%s=\"%s\"): %s\n", what, channel::variable,
                 std::getenv(channel::variable), detail.c_str());
    std::exit(1);
}

void send(const channel::message& m) { std::fwrite(&m, sizeof m, 1, frames); }

}  // namespace

bool start()
{
    const char* value = std::getenv(channel::variable);
    if (value == nullptr || *value == '\0') return false;
    char* end = nullptr;
    const long w = std::strtol(value, &end, 10);
    const long h = *end == 'x' ? std::strtol(end + 1, &end, 10) : 0;
    const std::string rest = *end == ' ' ? end + 1 : "";
    const auto space = rest.find(' ');
    const std::string frames_sent = rest.substr(0, space);
    if (w <= 0 || h <= 0 || w > long(internal::max_width) || h > long(internal::max_height)
        || space == std::string::npos
        || (frames_sent != channel::all_frames && frames_sent != channel::asked_frames))
        fail("malformed scripted run", "expected WIDTHxHEIGHT all|asked PREFIX");
    send_all = frames_sent == channel::all_frames;
    const std::string prefix = rest.substr(space + 1);
    events = std::fopen((prefix + channel::events_name).c_str(), "rb");
    frames = std::fopen((prefix + channel::frames_name).c_str(), "wb");
    if (events == nullptr || frames == nullptr)
        fail("cannot connect to genv-run", "the pipes cannot be opened");
    // Nothing waits in a buffer: a child the program forks, ending, would write it a
    // second time into the pipe.
    std::setvbuf(frames, nullptr, _IONBF, 0);
    size = {int(w), int(h)};
    // No window; and a genv program this one starts runs on its own display again.
    SDL_putenv(const_cast<char*>("SDL_VIDEODRIVER=dummy"));
    SDL_putenv(const_cast<char*>("GENV_RUN="));
    return true;
}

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
    const auto width = static_cast<std::size_t>(px.width());
    if (send_all) {
        send({channel::frame, px.width(), px.height(), 0});
        if (px.contiguous()) std::fwrite(px.row(0), width * 4, static_cast<std::size_t>(px.height()), frames);
        else
            for (int y = 0; y < px.height(); ++y) std::fwrite(px.row(y), width * 4, 1, frames);
        return;
    }
    // Kept: a copy costs far less than sending each frame.
    last_width = px.width();
    last_height = px.height();
    last_shown.resize(width * static_cast<std::size_t>(px.height()));
    for (int y = 0; y < px.height(); ++y)
        std::copy(px.row(y), px.row(y) + width, last_shown.begin() + static_cast<std::ptrdiff_t>(y * width));
}

bool next_event(SDL_Event& e)
{
    e = SDL_Event{};
    if (moved) {
        moved = false;
        e.type = SDL_MOUSEMOTION;
        e.motion.x = moved_x;
        e.motion.y = moved_y;
        return true;
    }
    channel::message m{};
    for (;;) {
        send({channel::wait, period, 0, 0});
        std::fflush(frames);
        if (std::fread(&m, sizeof m, 1, events) != 1) return false;
        if (m.type != channel::send_frame) break;
        send({channel::frame, last_width, last_height, 0});
        if (!last_shown.empty())
            std::fwrite(last_shown.data(), sizeof(std::uint32_t), last_shown.size(), frames);
    }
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
    case channel::quit: e.type = SDL_QUIT; break;
    default: fail("a message genv does not know from genv-run", std::to_string(m.type));
    }
    return true;
}

void move_pointer(int x, int y)
{
    // Window pixels as SDL 1.2 takes them, 16 bits each.
    moved_x = static_cast<Uint16>(x);
    moved_y = static_cast<Uint16>(y);
    moved = true;
    send({channel::pointer, moved_x, moved_y, 0});
}

void set_timer(int ms) { period = ms > 0 ? ms : 0; }

}  // namespace genv::scripted
