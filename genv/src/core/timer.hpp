// timer.hpp - the longest interval genv hands to SDL's timer at once (library-internal).
// SPDX-License-Identifier: Zlib
#ifndef GENV_TIMER_HPP
#define GENV_TIMER_HPP

#include <atomic>   // std::atomic
#include <cstdint>  // std::uint32_t

namespace genv::internal {

// Milliseconds, 2^30 (about 12 days). A longer timer period is counted down in pieces
// of at most this: sdl12-compat rounds an interval up to a multiple of 10 ms, and SDL 2
// takes one that then no longer fits a signed 32-bit number as due at once, so
// timer(INT_MAX) would tick without pause. Read when a timer is started and in its
// callback; tests lower it to see the countdown at work.
extern std::atomic<std::uint32_t> longest_timer_interval;

}  // namespace genv::internal

#endif
