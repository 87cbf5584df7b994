// channel.hpp - the messages between genv-run and the genv program it runs
// (library-internal; genv-run includes it too).
//
// genv-run starts the program with GENV_RUN="WIDTHxHEIGHT FRAMES PREFIX" in its
// environment. FRAMES is "all" when every frame shown is to be sent (for an animation),
// "asked" when only the last one shown is, when genv-run asks for it. PREFIX + "events"
// is a pipe the program reads its events from, PREFIX + "frames" one it writes to
// (named pipes that genv-run makes: FIFOs on Linux, \\.\pipe\genv-run-... on
// Windows; the program opens them as plain files). Every message is one `message`,
// in the byte order of the machine both run on; a frame message is followed by its
// pixels.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_RUN_CHANNEL_HPP
#define GENV_RUN_CHANNEL_HPP

#include <cstdint>  // std::int32_t

namespace genv::run_channel {

// The environment variable that makes genv run scripted.
inline constexpr const char* variable = "GENV_RUN";
// FRAMES, the two ways frames are sent.
inline constexpr const char* all_frames = "all";
inline constexpr const char* asked_frames = "asked";
// The names of the two pipes after the prefix.
inline constexpr const char* events_name = "events";
inline constexpr const char* frames_name = "frames";

enum kind : std::int32_t {
    // Program to genv-run.
    wait = 'w',     // it has handled everything sent so far and waits; a = the timer period, ms (0: none)
    frame = 'f',    // a frame it showed: a = width, b = height; width x height pixels
                    // (std::uint32_t 0x00RRGGBB, row by row from the top) follow; 0 x 0
                    // (no pixels) when it has shown none yet
    pointer = 'p',  // it moved the mouse pointer (movemouse) to (a, b)
    // genv-run to the program, one per wait.
    key = 'k',         // a = 1 press, 0 release; b = SDL 1.2 key symbol; c = the Unicode typed (0: none)
    motion = 'm',      // the pointer moved to (a, b)
    button = 'b',      // a = button (1 left, 2 middle, 3 right, 4/5 wheel), negated on release; at (b, c)
    tick = 't',        // one timer tick
    quit = 'q',        // the window-close request
    send_frame = 's',  // not an event: send the last frame shown, then wait again
};

struct message {
    std::int32_t type;  // a kind
    std::int32_t a, b, c;
};
static_assert(sizeof(message) == 16, "four 32-bit words, no padding");

}  // namespace genv::run_channel

#endif
