// sdl_web.cpp - the SDL 1.2 calls genv makes, for the browser: 32-bit surfaces in
// memory, blits, writing BMP files, the display as the page's canvas, input from the
// page and timers run by genv itself while it waits (library-internal, built for
// WebAssembly, run in the page's worker). Only what genv calls is here: an SDL call
// genv starts to make without a counterpart here fails the link.
//
// The declarations are SDL 1.2's own headers, so genv's sources compile unchanged.
// Everything a pixel depends on is computed here, in the same integer arithmetic as
// on the desktop; the page only receives finished frames (genv_web.js).
//
// SPDX-License-Identifier: Zlib
#include <SDL.h>         // the SDL 1.2 types and declarations implemented here
#include <emscripten.h>  // emscripten_get_now

#include <algorithm>       // std::min, std::max
#include <cmath>           // std::floor
#include <cstdarg>         // va_list for SDL_SetError
#include <cstdio>          // FILE, std::fopen, std::vsnprintf
#include <cstdlib>         // std::calloc, std::free
#include <cstring>         // std::memcpy, std::memset
#include <cxxabi.h>        // __cxa_rethrow_primary_exception, __cxa_demangle: an uncaught exception
#include <deque>           // the event queue
#include <exception>       // std::exception
#include <new>             // std::bad_alloc
#include <string>          // the exception's type name
#include <typeinfo>        // std::type_info
#include <vector>          // timers, the copy of the frame shown
#include <wasm_simd128.h>  // wasm_v128_load and the like: comparing frames 16 bytes at a time

// The page's side (genv_web.js).
extern "C" {
int genv_web_screen_width();
int genv_web_screen_height();
int genv_web_open(int width, int height);      // 0: cannot; 1: shows the screen's words; 2: rgba's bytes
void genv_web_refused(int width, int height);  // a screen asked for could not be had
void genv_web_present(const void* pixels, int pitch, int x, int y, int width, int height, double since,
                      double compare_ms, double copy_ms, const void* rgba);
int genv_web_visible();
int genv_web_poll(int* out);
int genv_web_take_tick();
void genv_web_timer_fired();
void genv_web_wait(int ms);  // ms >= 0: at most that long; wait_for_input; yield_after_frame; wait_for_paint
void genv_web_cursor(int on);
void genv_web_caption(const char* title);
}

namespace {

char error_text[256] = "";

// genv_web_wait's special durations: until input (or a test's step) arrives; only as
// long as the browser needs to show the frame just presented and take input; until the
// browser has had a chance to show the last frame (at once when it has).
constexpr int wait_for_input = -1;
constexpr int yield_after_frame = -2;
constexpr int wait_for_paint = -3;

// The page's clock when the program last came back from yielding to the browser.
double resumed_ms = 0;

// Yields to the browser, as genv_web_wait does, and notes when the program resumed.
void wait(int ms)
{
    genv_web_wait(ms);
    resumed_ms = emscripten_get_now();
}

// ---------------------------------------------------------------------------
// Surfaces
// ---------------------------------------------------------------------------

// The mask's lowest set bit and how many bits of an 8-bit channel it drops.
void channel(Uint32 mask, Uint8& shift, Uint8& loss)
{
    shift = 0;
    loss = 8;
    if (mask == 0) return;
    while (((mask >> shift) & 1u) == 0) ++shift;
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
    loss = static_cast<Uint8>(8 - std::min(bits, 8));
}

SDL_PixelFormat* new_format(Uint32 rmask, Uint32 gmask, Uint32 bmask, Uint32 amask)
{
    auto* f = static_cast<SDL_PixelFormat*>(std::calloc(1, sizeof(SDL_PixelFormat)));
    if (f == nullptr) return nullptr;
    if (rmask == 0 && gmask == 0 && bmask == 0) {  // SDL's default 32-bit layout
        rmask = 0x00ff0000u;
        gmask = 0x0000ff00u;
        bmask = 0x000000ffu;
    }
    f->BitsPerPixel = 32;
    f->BytesPerPixel = 4;
    f->Rmask = rmask;
    f->Gmask = gmask;
    f->Bmask = bmask;
    f->Amask = amask;
    channel(rmask, f->Rshift, f->Rloss);
    channel(gmask, f->Gshift, f->Gloss);
    channel(bmask, f->Bshift, f->Bloss);
    channel(amask, f->Ashift, f->Aloss);
    f->alpha = 255;
    return f;
}

// A 32-bit surface in memory, all zeros. Hardware surfaces do not exist here, so no
// surface needs locking.
SDL_Surface* new_surface(int width, int height, Uint32 rmask, Uint32 gmask, Uint32 bmask, Uint32 amask)
{
    if (width < 0 || height < 0 || width > 16383 || height > 65535) {
        SDL_SetError("Out of memory");
        return nullptr;
    }
    auto* s = static_cast<SDL_Surface*>(std::calloc(1, sizeof(SDL_Surface)));
    if (s == nullptr) return nullptr;
    s->format = new_format(rmask, gmask, bmask, amask);
    s->w = width;
    s->h = height;
    s->pitch = static_cast<Uint16>(4 * width);
    const std::size_t bytes = static_cast<std::size_t>(s->pitch) * static_cast<std::size_t>(height);
    s->pixels = bytes != 0 ? std::calloc(bytes, 1) : nullptr;
    if (s->format == nullptr || (bytes != 0 && s->pixels == nullptr)) {
        std::free(s->pixels);
        std::free(s->format);
        std::free(s);
        SDL_SetError("Out of memory");
        return nullptr;
    }
    // As in SDL 1.2 an alpha mask means alpha blits; a colour key only comes with
    // SDL_SetColorKey, whatever flags the surface was asked for with.
    s->flags = amask != 0 ? SDL_SRCALPHA : 0;
    s->clip_rect = {0, 0, static_cast<Uint16>(width), static_cast<Uint16>(height)};
    s->refcount = 1;
    return s;
}

// Drops a reference to a surface and frees it with the last.
void release(SDL_Surface* s)
{
    if (s == nullptr || --s->refcount > 0) return;
    std::free(s->pixels);
    std::free(s->format);
    std::free(s);
}

// One channel of a pixel, widened to 8 bits as SDL does (the lost low bits are 0).
inline Uint32 get_channel(Uint32 px, Uint32 mask, Uint8 shift, Uint8 loss)
{
    return ((px & mask) >> shift) << loss;
}

inline Uint32 map_rgba(const SDL_PixelFormat* f, Uint32 r, Uint32 g, Uint32 b, Uint32 a)
{
    return ((r >> f->Rloss) << f->Rshift) | ((g >> f->Gloss) << f->Gshift) | ((b >> f->Bloss) << f->Bshift)
           | (((a >> f->Aloss) << f->Ashift) & f->Amask);
}

// The screen: one surface, shown on the page's canvas by SDL_Flip.
SDL_Surface* screen = nullptr;

// What the page shows: a copy of the screen as last presented, 0x00RRGGBB words, made
// with the screen; false until the first frame has been presented whole.
std::vector<Uint32> shown;
bool shown_valid = false;

// What of the screen may differ from the frame the page shows: columns [l, r] of each
// row (none when l > r). SDL_UpdateRects adds to it, SDL_Flip makes it all of the
// screen, and a frame shown empties it; while the page is hidden it grows.
struct columns {
    int l, r;
};
std::vector<columns> pending;

// The same as bytes R, G, B, 255, for a page that shows those (a 2D canvas takes them as
// they are); empty for one that takes the screen's words.
std::vector<Uint32> rgba;

// True when the n words at a and b are equal: 64 bytes at a time in SIMD registers,
// their differences gathered before they are looked at (the C library's memcmp
// compares byte by byte).
bool same_words(const Uint32* a, const Uint32* b, std::size_t n)
{
    std::size_t i = 0;
    const auto differ = [&](std::size_t k) {
        return wasm_v128_xor(wasm_v128_load(a + k), wasm_v128_load(b + k));
    };
    for (; i + 16 <= n; i += 16) {
        if (wasm_v128_any_true(wasm_v128_or(wasm_v128_or(differ(i), differ(i + 4)),
                                            wasm_v128_or(differ(i + 8), differ(i + 12)))))
            return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The rectangle of the screen that differs from what the page shows: {x, y, w, h},
// w == 0 when nothing does. Only the pending columns of each row are looked at (the
// rest cannot differ): whole first, then narrowed.
SDL_Rect changed_rect(const SDL_Surface* s)
{
    const int w = s->w, h = s->h;
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        const columns p = pending[static_cast<std::size_t>(y)];
        if (p.l > p.r) continue;
        const Uint32* now =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        const Uint32* was = shown.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        if (same_words(now + p.l, was + p.l, static_cast<std::size_t>(p.r - p.l + 1))) continue;
        top = std::min(top, y);
        bottom = y;
        // Only a difference outside the columns found so far widens them.
        const int before = std::min(left, p.r + 1);
        if (p.l < before && !same_words(now + p.l, was + p.l, static_cast<std::size_t>(before - p.l))) {
            int l = p.l;
            while (now[l] == was[l]) ++l;
            left = l;
        }
        const int from = std::max({right + 1, left, p.l});
        if (from <= p.r && !same_words(now + from, was + from, static_cast<std::size_t>(p.r - from + 1))) {
            int r = p.r;
            while (now[r] == was[r]) --r;
            right = r;
        }
    }
    if (bottom < 0) return {0, 0, 0, 0};
    return {Sint16(left), Sint16(top), Uint16(right - left + 1), Uint16(bottom - top + 1)};
}

SDL_VideoInfo video_info;
SDL_PixelFormat* video_format = nullptr;

// ---------------------------------------------------------------------------
// Events and timers
// ---------------------------------------------------------------------------

// SDL 1.2 keeps at most 127 events waiting.
constexpr std::size_t max_events = 127;
std::deque<SDL_Event> events;

struct web_timer {
    Uint32 interval;
    SDL_NewTimerCallback callback;
    void* param;
    double due;  // ms on the page's clock
    bool alive;
};
std::vector<web_timer*> timers;

double start_ms = 0;

// Moves what the page has seen into the queue, oldest first, while there is room.
void take_page_input()
{
    int in[8];
    while (events.size() < max_events && genv_web_poll(in) != 0) {
        SDL_Event e{};
        switch (in[0]) {
        case 1:
        case 2:
            e.type = in[0] == 1 ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = in[0] == 1 ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = static_cast<SDLKey>(in[1]);
            e.key.keysym.unicode = static_cast<Uint16>(in[2]);
            e.key.keysym.mod = static_cast<SDLMod>(in[6]);
            break;
        case 3:
            e.type = SDL_MOUSEMOTION;
            e.motion.x = static_cast<Uint16>(in[3]);
            e.motion.y = static_cast<Uint16>(in[4]);
            break;
        case 4:
        case 5:
            e.type = in[0] == 4 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.state = in[0] == 4 ? SDL_PRESSED : SDL_RELEASED;
            e.button.button = static_cast<Uint8>(in[5]);
            e.button.x = static_cast<Uint16>(in[3]);
            e.button.y = static_cast<Uint16>(in[4]);
            break;
        case 6:  // the page's end button: the window-close request
            e.type = SDL_QUIT;
            break;
        default: continue;
        }
        events.push_back(e);
    }
}

// SDL 1.2 runs timers in steps of 10 ms: a period is rounded up to a multiple of 10.
Uint32 resolution(Uint32 ms) { return ms > 0xffffffffu - 9 ? 0xfffffff6u : (ms + 9) / 10 * 10; }

// Runs one timer's callback: the callback decides the next period (0 stops it).
//
// A timer that fell behind - the program was busy past its due time - fires once for
// all the ticks it missed and keeps its beat: the next is due at the first multiple of
// the period after now. So however long a frame takes, it leaves at most one tick of
// each timer behind it, and a key pressed during it is read after at most that tick.
void fire(web_timer* t, double now)
{
    const Uint32 next = resolution(t->callback(t->interval, t->param));
    genv_web_timer_fired();
    if (next == 0) {
        t->alive = false;
        return;
    }
    t->interval = next;
    t->due += next;
    if (t->due <= now) t->due += next * (std::floor((now - t->due) / next) + 1);
}

void drop_dead_timers()
{
    for (auto it = timers.begin(); it != timers.end();) {
        if (!(*it)->alive) {
            delete *it;
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
}

// Fires the timers that are due. In the page's stepping mode (tests) the clock does
// not matter: every granted step fires each timer once. Returns the ms until the
// next timer is due, or -1 when only input (or a step) can wake the program.
int run_timers()
{
    const double now = emscripten_get_now();
    const int stepping = genv_web_take_tick();  // -1: real time; 1: a step; 0: none
    double next = -1;
    for (std::size_t i = 0; i < timers.size(); ++i) {
        web_timer* t = timers[i];
        if (!t->alive) continue;
        if (stepping == 1 || (stepping < 0 && t->due <= now)) fire(t, now);
        if (t->alive && stepping < 0 && (next < 0 || t->due < next)) next = t->due;
    }
    drop_dead_timers();
    if (stepping >= 0 || next < 0) return wait_for_input;
    return static_cast<int>(std::min(std::max(0.0, next - now), 1e9)) + 1;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

int file_seek(SDL_RWops* rw, int offset, int whence)
{
    if (std::fseek(rw->hidden.stdio.fp, offset, whence) != 0) return -1;
    return static_cast<int>(std::ftell(rw->hidden.stdio.fp));
}
int file_read(SDL_RWops* rw, void* ptr, int size, int n)
{
    return static_cast<int>(
        std::fread(ptr, static_cast<std::size_t>(size), static_cast<std::size_t>(n), rw->hidden.stdio.fp));
}
int file_write(SDL_RWops* rw, const void* ptr, int size, int n)
{
    const std::size_t done =
        std::fwrite(ptr, static_cast<std::size_t>(size), static_cast<std::size_t>(n), rw->hidden.stdio.fp);
    return done == static_cast<std::size_t>(n) ? n : -1;
}
int file_close(SDL_RWops* rw)
{
    const int status = std::fclose(rw->hidden.stdio.fp) == 0 ? 0 : -1;
    std::free(rw);
    return status;
}

void put16(Uint8* p, Uint32 v)
{
    p[0] = Uint8(v);
    p[1] = Uint8(v >> 8);
}
void put32(Uint8* p, Uint32 v)
{
    put16(p, v);
    put16(p + 2, v >> 16);
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Start-up, errors
// ---------------------------------------------------------------------------

int SDL_Init(Uint32)
{
    start_ms = emscripten_get_now();
    return 0;
}

int SDL_InitSubSystem(Uint32) { return 0; }

void SDL_Quit()
{
    for (web_timer* t : timers) delete t;
    timers.clear();
    events.clear();
    release(screen);
    screen = nullptr;
    std::free(video_format);
    video_format = nullptr;
}

void SDL_SetError(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(error_text, sizeof error_text, fmt, args);
    va_end(args);
}

char* SDL_GetError() { return error_text; }

// ---------------------------------------------------------------------------
// Video
// ---------------------------------------------------------------------------

const SDL_VideoInfo* SDL_GetVideoInfo()
{
    if (video_format == nullptr) video_format = new_format(0, 0, 0, 0);
    video_info = SDL_VideoInfo{};
    video_info.vfmt = video_format;
    if (screen != nullptr) {
        video_info.current_w = screen->w;
        video_info.current_h = screen->h;
    } else {
        video_info.current_w = genv_web_screen_width();
        video_info.current_h = genv_web_screen_height();
    }
    return &video_info;
}

SDL_Surface* SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags)
{
    if (width <= 0 || height <= 0 || (bpp != 0 && bpp != 32)) {
        SDL_SetError("Unsupported video mode");
        return nullptr;
    }
    // The screen and the copy of what the page shows, in the program's memory; as in
    // SDL 1.2 a new mode ends the old screen, whether or not the new one can be had.
    release(screen);
    screen = nullptr;
    std::vector<Uint32>().swap(shown);
    std::vector<Uint32>().swap(rgba);
    std::vector<columns>().swap(pending);
    shown_valid = false;
    // More pixels than a page shows (its canvas's limit, genv-page.js's largestPixels)
    // are refused before the memory for them is asked for, which takes long to be refused.
    if (static_cast<long long>(width) * height > 8192LL * 8192LL) {
        SDL_SetError("The page cannot show a %dx%d screen", width, height);
        genv_web_refused(width, height);
        return nullptr;
    }
    SDL_Surface* s = new_surface(width, height, 0, 0, 0, 0);
    if (s == nullptr) {
        genv_web_refused(width, height);
        return nullptr;
    }
    const std::size_t words = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        shown.resize(words);
        pending.assign(static_cast<std::size_t>(height), columns{0, width - 1});
    } catch (const std::bad_alloc&) {
        release(s);
        SDL_SetError("Out of memory");
        genv_web_refused(width, height);
        return nullptr;
    }
    // The page shows the screen on a canvas, whose size the browser limits.
    const int shows = genv_web_open(width, height);
    bool ok = shows != 0;
    if (shows == 2) {
        try {
            rgba.resize(words);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        release(s);
        std::vector<Uint32>().swap(shown);
        SDL_SetError("The page cannot show a %dx%d screen", width, height);
        genv_web_refused(width, height);
        return nullptr;
    }
    s->flags |= flags & (SDL_FULLSCREEN | SDL_DOUBLEBUF);
    screen = s;
    return screen;
}

void genv_web_show_screen();  // below, beside the page's other entry points

// Hands the page the part of the screen that changed since the frame it shows (perhaps
// none), as its 0x00RRGGBB words where they are, then lets the browser show it and take
// input before the program goes on. The first frame is all of it; a frame does not take
// the place of one the browser has not had a chance to show yet. While the page is
// hidden nothing is compared or shown: the first frame after shows all that changed.
void show_frame()
{
    if (genv_web_visible() != 0) wait(wait_for_paint);
    if (genv_web_visible() != 0) genv_web_show_screen();  // not hidden meanwhile
    wait(yield_after_frame);
}

// The whole screen may have changed.
int SDL_Flip(SDL_Surface* s)
{
    if (s == nullptr || s != screen) return -1;
    for (columns& p : pending) p = columns{0, s->w - 1};
    show_frame();
    return 0;
}

// Only the rectangles may have changed (clipped to the screen); no rectangle at all
// still shows a frame, with nothing changed. Unlike SDL's own, it shows the frame as
// SDL_Flip does, and waits as long.
void SDL_UpdateRects(SDL_Surface* s, int n, SDL_Rect* rects)
{
    if (s == nullptr || s != screen) return;
    for (int i = 0; i < n; ++i) {
        const int l = std::max<int>(rects[i].x, 0), r = std::min<int>(rects[i].x + rects[i].w, s->w) - 1;
        const int t = std::max<int>(rects[i].y, 0), b = std::min<int>(rects[i].y + rects[i].h, s->h) - 1;
        if (l > r) continue;
        for (int y = t; y <= b; ++y) {
            columns& p = pending[static_cast<std::size_t>(y)];
            p = p.l > p.r ? columns{l, r} : columns{std::min(p.l, l), std::max(p.r, r)};
        }
    }
    show_frame();
}

int SDL_ShowCursor(int toggle)
{
    static int visible = 1;
    if (toggle >= 0) {
        visible = toggle != 0;
        genv_web_cursor(visible);
    }
    return visible;
}

// The page cannot move the pointer; as with X11, the program is told it moved.
void SDL_WarpMouse(Uint16 x, Uint16 y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void SDL_WM_SetCaption(const char* title, const char*)
{
    if (title != nullptr) genv_web_caption(title);
}

int SDL_EnableUNICODE(int enable)
{
    static int on = 0;
    const int was = on;
    if (enable >= 0) on = enable;
    return was;
}

// ---------------------------------------------------------------------------
// Surfaces and blits
// ---------------------------------------------------------------------------

SDL_Surface* SDL_CreateRGBSurface(Uint32, int width, int height, int depth, Uint32 rmask, Uint32 gmask,
                                  Uint32 bmask, Uint32 amask)
{
    if (depth != 32) {
        SDL_SetError("Only 32-bit surfaces here");
        return nullptr;
    }
    return new_surface(width, height, rmask, gmask, bmask, amask);
}

// As in SDL 1.2, the screen is not freed here: SDL_SetVideoMode and SDL_Quit free it.
void SDL_FreeSurface(SDL_Surface* s)
{
    if (s != screen) release(s);
}

int SDL_LockSurface(SDL_Surface* s)
{
    ++s->locked;
    return 0;
}

void SDL_UnlockSurface(SDL_Surface* s)
{
    if (s->locked > 0) --s->locked;
}

Uint32 SDL_MapRGB(const SDL_PixelFormat* f, Uint8 r, Uint8 g, Uint8 b) { return map_rgba(f, r, g, b, 255); }

void SDL_GetRGBA(Uint32 p, const SDL_PixelFormat* f, Uint8* r, Uint8* g, Uint8* b, Uint8* a)
{
    *r = Uint8(get_channel(p, f->Rmask, f->Rshift, f->Rloss));
    *g = Uint8(get_channel(p, f->Gmask, f->Gshift, f->Gloss));
    *b = Uint8(get_channel(p, f->Bmask, f->Bshift, f->Bloss));
    *a = f->Amask != 0 ? Uint8(get_channel(p, f->Amask, f->Ashift, f->Aloss)) : 255;
}

void SDL_GetRGB(Uint32 p, const SDL_PixelFormat* f, Uint8* r, Uint8* g, Uint8* b)
{
    Uint8 a;
    SDL_GetRGBA(p, f, r, g, b, &a);
}

int SDL_SetColorKey(SDL_Surface* s, Uint32 flag, Uint32 key)
{
    if (s == nullptr) return -1;
    if (flag & SDL_SRCCOLORKEY) {
        s->flags |= SDL_SRCCOLORKEY;
        s->format->colorkey = key;
    } else {
        s->flags &= ~SDL_SRCCOLORKEY;
        s->format->colorkey = 0;
    }
    return 0;
}

// SDL 1.2's blit: the source rectangle (all of it when null) clipped to the source,
// the destination to its clip rectangle; dst_rect receives what was drawn. A colour
// key leaves out source pixels equal to the key (alpha bits ignored); per-pixel alpha
// (SDL_SRCALPHA with an alpha mask) copies opaque pixels, skips clear ones and blends
// the rest as d + (s - d) * a / 256 per channel, the destination's alpha bits kept;
// otherwise pixels are copied.
int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* src_rect, SDL_Surface* dst, SDL_Rect* dst_rect)
{
    if (src == nullptr || dst == nullptr) {
        SDL_SetError("SDL_UpperBlit: passed a NULL surface");
        return -1;
    }
    int sx = 0, sy = 0, w = src->w, h = src->h;
    if (src_rect != nullptr) {
        sx = src_rect->x;
        sy = src_rect->y;
        w = src_rect->w;
        h = src_rect->h;
        if (sx < 0) {
            w += sx;
            sx = 0;
        }
        if (sy < 0) {
            h += sy;
            sy = 0;
        }
        w = std::min(w, src->w - sx);
        h = std::min(h, src->h - sy);
    }
    int dx = dst_rect != nullptr ? dst_rect->x : 0, dy = dst_rect != nullptr ? dst_rect->y : 0;
    const SDL_Rect& clip = dst->clip_rect;
    if (dx < clip.x) {
        const int cut = clip.x - dx;
        w -= cut;
        sx += cut;
        dx = clip.x;
    }
    if (dy < clip.y) {
        const int cut = clip.y - dy;
        h -= cut;
        sy += cut;
        dy = clip.y;
    }
    w = std::min(w, clip.x + int(clip.w) - dx);
    h = std::min(h, clip.y + int(clip.h) - dy);
    if (w <= 0 || h <= 0) {
        if (dst_rect != nullptr) dst_rect->w = dst_rect->h = 0;
        return 0;
    }
    if (dst_rect != nullptr) *dst_rect = {Sint16(dx), Sint16(dy), Uint16(w), Uint16(h)};

    const SDL_PixelFormat* sf = src->format;
    const SDL_PixelFormat* df = dst->format;
    const bool keyed = (src->flags & SDL_SRCCOLORKEY) != 0;
    const bool blended = (src->flags & SDL_SRCALPHA) != 0 && sf->Amask != 0;
    const bool same = sf->Rmask == df->Rmask && sf->Gmask == df->Gmask && sf->Bmask == df->Bmask;
    const Uint32 rgb_mask = ~sf->Amask;
    const Uint32 key = sf->colorkey & rgb_mask;
    // Rows may overlap when a surface is blitted onto itself: go the safe way round.
    const bool upwards = src == dst && dy > sy;
    for (int i = 0; i < h; ++i) {
        const int row = upwards ? h - 1 - i : i;
        const Uint32* s =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + (sy + row) * src->pitch)
            + sx;
        Uint32* d =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + (dy + row) * dst->pitch) + dx;
        if (!keyed && !blended && same) {
            std::memmove(d, s, 4 * static_cast<std::size_t>(w));
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const Uint32 p = s[x];
            if (keyed && (p & rgb_mask) == key) continue;
            Uint8 r, g, b, a;
            SDL_GetRGBA(p, sf, &r, &g, &b, &a);
            if (blended) {
                if (a == 0) continue;
                if (a != 255) {
                    Uint8 dr, dg, db, da;
                    SDL_GetRGBA(d[x], df, &dr, &dg, &db, &da);
                    r = Uint8(dr + (((int(r) - dr) * a) >> 8));
                    g = Uint8(dg + (((int(g) - dg) * a) >> 8));
                    b = Uint8(db + (((int(b) - db) * a) >> 8));
                }
                d[x] = map_rgba(df, r, g, b, 0) | (d[x] & df->Amask);
            } else {
                d[x] = map_rgba(df, r, g, b, a);
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Files and BMP pictures
// ---------------------------------------------------------------------------

SDL_RWops* SDL_RWFromFile(const char* file, const char* mode)
{
    FILE* fp = file != nullptr && mode != nullptr ? std::fopen(file, mode) : nullptr;
    if (fp == nullptr) {
        SDL_SetError("Couldn't open %s", file != nullptr ? file : "(null)");
        return nullptr;
    }
    auto* rw = static_cast<SDL_RWops*>(std::calloc(1, sizeof(SDL_RWops)));
    if (rw == nullptr) {
        std::fclose(fp);
        return nullptr;
    }
    rw->seek = file_seek;
    rw->read = file_read;
    rw->write = file_write;
    rw->close = file_close;
    rw->hidden.stdio.autoclose = 1;
    rw->hidden.stdio.fp = fp;
    return rw;
}

// As SDL 1.2 writes a surface of more than 8 bits per pixel: 24-bit, bottom-up rows
// padded to 4 bytes, a 54-byte header.
int SDL_SaveBMP_RW(SDL_Surface* s, SDL_RWops* dst, int freedst)
{
    int status = -1;
    if (s != nullptr && dst != nullptr) {
        const int row_bytes = (3 * s->w + 3) & ~3;
        const Uint32 image = static_cast<Uint32>(row_bytes) * static_cast<Uint32>(s->h);
        Uint8 head[54] = {'B', 'M'};
        put32(head + 2, 54 + image);
        put32(head + 10, 54);
        put32(head + 14, 40);
        put32(head + 18, static_cast<Uint32>(s->w));
        put32(head + 22, static_cast<Uint32>(s->h));
        put16(head + 26, 1);
        put16(head + 28, 24);
        put32(head + 34, image);
        bool ok = dst->write(dst, head, sizeof head, 1) == 1;
        std::vector<Uint8> row(static_cast<std::size_t>(row_bytes), 0);
        for (int y = s->h - 1; ok && y >= 0; --y) {
            const Uint32* p =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < s->w; ++x) {
                Uint8 r, g, b;
                SDL_GetRGB(p[x], s->format, &r, &g, &b);
                row[3 * x] = b;
                row[3 * x + 1] = g;
                row[3 * x + 2] = r;
            }
            ok = row_bytes == 0 || dst->write(dst, row.data(), row_bytes, 1) == 1;
        }
        status = ok ? 0 : -1;
    }
    if (dst != nullptr && freedst) {
        if (dst->close(dst) != 0) status = -1;
    }
    return status;
}

// ---------------------------------------------------------------------------
// Events, timers, time
// ---------------------------------------------------------------------------

Uint32 SDL_GetTicks() { return static_cast<Uint32>(emscripten_get_now() - start_ms); }

int SDL_PushEvent(SDL_Event* e)
{
    if (e == nullptr || events.size() >= max_events) return -1;
    events.push_back(*e);
    return 0;
}

int SDL_PeepEvents(SDL_Event* out, int n, SDL_eventaction action, Uint32 mask)
{
    int found = 0;
    if (action == SDL_ADDEVENT) {
        for (; found < n && SDL_PushEvent(&out[found]) == 0; ++found) {}
        return found;
    }
    for (auto it = events.begin(); it != events.end() && found < n;) {
        if ((SDL_EVENTMASK(it->type) & mask) == 0) {
            ++it;
            continue;
        }
        if (out != nullptr) out[found] = *it;
        ++found;
        it = action == SDL_GETEVENT ? events.erase(it) : it + 1;
    }
    return found;
}

// Waits for the next event, yielding to the browser meanwhile: it sleeps until the
// next timer is due, and the page wakes it at once when input arrives. Input and due
// ticks join the queue in the order they came; a program that has kept the browser
// waiting for long (events that each take long and show no frame) yields briefly
// before it takes the next.
int SDL_WaitEvent(SDL_Event* e)
{
    constexpr double longest_busy_ms = 50;
    if (emscripten_get_now() - resumed_ms > longest_busy_ms) wait(yield_after_frame);
    for (;;) {
        take_page_input();
        const int wait_ms = run_timers();
        if (!events.empty()) {
            if (e != nullptr) {
                *e = events.front();
                events.pop_front();
            }
            return 1;
        }
        wait(wait_ms);
    }
}

SDL_TimerID SDL_AddTimer(Uint32 interval, SDL_NewTimerCallback callback, void* param)
{
    if (callback == nullptr) return nullptr;
    const Uint32 period = std::max<Uint32>(resolution(interval), 10);
    auto* t = new web_timer{period, callback, param, emscripten_get_now() + period, true};
    timers.push_back(t);
    return reinterpret_cast<SDL_TimerID>(t);
}

SDL_bool SDL_RemoveTimer(SDL_TimerID id)
{
    for (web_timer* t : timers) {
        if (reinterpret_cast<SDL_TimerID>(t) == id && t->alive) {
            t->alive = false;
            return SDL_TRUE;
        }
    }
    return SDL_FALSE;
}

// Shows the screen on the page: the part that changed since the frame shown (perhaps
// none; all of it at first), timing the compare and the copy for the page's figures.
EMSCRIPTEN_KEEPALIVE void genv_web_show_screen()
{
    SDL_Surface* s = screen;
    if (s == nullptr) return;
    const double since = emscripten_get_now();
    const SDL_Rect r = shown_valid ? changed_rect(s) : SDL_Rect{0, 0, Uint16(s->w), Uint16(s->h)};
    shown_valid = true;
    for (columns& p : pending) p = columns{1, 0};
    const double compared = emscripten_get_now();
    for (int y = r.y; y < r.y + r.h; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w) + r.x;
        const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        const Uint32* from = reinterpret_cast<const Uint32*>(row) + r.x;
        std::memcpy(shown.data() + at, from, 4 * static_cast<std::size_t>(r.w));
        if (rgba.empty()) continue;
        Uint32* to = rgba.data() + at;
        for (int i = 0; i < r.w; ++i) {  // 0x00RRGGBB -> bytes R, G, B, 255
            const Uint32 p = from[i];
            to[i] = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
        }
    }
    const double copied = emscripten_get_now();
    genv_web_present(s->pixels, s->pitch, r.x, r.y, r.w, r.h, since, compared - since, copied - compared,
                     rgba.data());
}

// The text of an uncaught C++ exception the page has caught (`thrown` is the object
// thrown, `type` its type as thrown, or null): "TYPE, what(): WHAT" for a std::exception,
// "TYPE" for anything else, in C++'s own spelling (std::out_of_range, int); a type not
// known is std::exception for a std::exception, else empty. For the page's message.
EMSCRIPTEN_KEEPALIVE const char* genv_web_exception_text(void* thrown, const std::type_info* type)
{
    static char text[512];
    std::string name;
    if (type != nullptr) {
        int status = 0;
        char* readable = __cxxabiv1::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        name = readable != nullptr ? readable : type->name();
        std::free(readable);
        // The library's inline namespace (std::__2::) is no part of the name a program uses.
        for (std::size_t at; (at = name.find("std::__2::")) != std::string::npos;) name.erase(at + 5, 5);
    }
    std::snprintf(text, sizeof text, "%s", name.c_str());
    try {
        __cxxabiv1::__cxa_rethrow_primary_exception(thrown);
    } catch (const std::exception& e) {
        const char* shown = name.empty() ? "std::exception" : name.c_str();
        std::snprintf(text, sizeof text, "%s, what(): %s", shown, e.what());
    } catch (...) {}
    return text;
}

}  // extern "C"
