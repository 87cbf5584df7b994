// damage.cpp - the screen's changes since the frame shown last, one span a row.
// SPDX-License-Identifier: Zlib
#include "damage.hpp"

#include <algorithm>  // std::min, std::max

namespace genv::internal {

namespace {

// Columns [l, r] of a row; empty when l > r.
struct span {
    int l = 1, r = 0;
    bool empty() const { return l > r; }
    void add(int left, int right)
    {
        l = empty() ? left : std::min(l, left);
        r = empty() ? right : std::max(r, right);
    }
    void add(const span& s)
    {
        if (!s.empty()) add(s.l, s.r);
    }
};

struct tracker {
    const SDL_Surface* screen = nullptr;
    int width = 0, height = 0;
    // What may differ from the frame shown last.
    std::vector<span> since_shown;
    // While `cleared`: the screen is `colour` but for what was drawn since it was.
    bool cleared = false;
    std::uint32_t colour = 0;
    std::vector<span> since_clear;
};

tracker& state()
{
    static tracker single;
    return single;
}

}  // namespace

void track_screen(const SDL_Surface* screen)
{
    tracker& t = state();
    t.screen = screen;
    t.width = screen != nullptr ? screen->w : 0;
    t.height = screen != nullptr ? screen->h : 0;
    t.since_shown.assign(static_cast<std::size_t>(t.height), span{0, t.width - 1});
    t.since_clear.assign(static_cast<std::size_t>(t.height), span{});
    t.cleared = false;
}

void drawn(const SDL_Surface* s, int left, int top, int right, int bottom)
{
    tracker& t = state();
    if (s == nullptr || s != t.screen) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, t.width - 1);
    bottom = std::min(bottom, t.height - 1);
    if (left > right) return;
    for (int y = top; y <= bottom; ++y) {
        t.since_shown[static_cast<std::size_t>(y)].add(left, right);
        t.since_clear[static_cast<std::size_t>(y)].add(left, right);
    }
}

void cleared(const SDL_Surface* s, std::uint32_t colour)
{
    tracker& t = state();
    if (s == nullptr || s != t.screen) return;
    const bool same = t.cleared && colour == t.colour;
    for (std::size_t y = 0; y < t.since_clear.size(); ++y) {
        // The same clear again puts back only what was drawn since; another, everything.
        if (same) t.since_shown[y].add(t.since_clear[y]);
        else t.since_shown[y] = span{0, t.width - 1};
        t.since_clear[y] = span{};
    }
    t.cleared = true;
    t.colour = colour;
}

std::vector<SDL_Rect> take_damage()
{
    tracker& t = state();
    std::vector<SDL_Rect> out;
    for (int y = 0; y < t.height; ++y) {
        span& s = t.since_shown[static_cast<std::size_t>(y)];
        if (s.empty()) continue;
        const bool below = !out.empty() && out.back().y + out.back().h == y && out.back().x == s.l
                           && out.back().x + out.back().w == s.r + 1;
        if (below) ++out.back().h;
        else
            out.push_back(SDL_Rect{static_cast<Sint16>(s.l), static_cast<Sint16>(y),
                                   static_cast<Uint16>(s.r - s.l + 1), 1});
        s = span{};
    }
    return out;
}

}  // namespace genv::internal
