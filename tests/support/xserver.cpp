// xserver.cpp - Xlib helpers for tests: screen capture, window lookup, close requests.
// SPDX-License-Identifier: Zlib
#include "xserver.hpp"

#include <X11/Xatom.h>  // XA_CARDINAL, XA_ATOM
#include <X11/Xlib.h>   // XOpenDisplay, XGetImage, XQueryTree, XSendEvent
#include <X11/Xutil.h>  // XGetClassHint, XGetPixel, XDestroyImage

#include <stdexcept>  // std::runtime_error
#include <thread>     // std::this_thread::sleep_for

#include "process.hpp"  // run_program

namespace genv_test {

namespace {

// Pause between two looks in the polling waits below; a wait can overrun its bound by about this
// long plus one window listing.
constexpr std::chrono::milliseconds poll_step(20);

// Number of trailing zero bits of a channel mask and the channel's top value.
struct channel {
    int shift = 0;
    unsigned long max = 0;
    // Shifts the mask down until its lowest set bit is bit 0. Mask 0xf800 takes 11 steps, giving
    // shift 11 and max 31.
    explicit channel(unsigned long mask)
    {
        // A zero mask has no set bit to stop the loop below, which would spin for ever. With max
        // left at 0, to8 returns 0 rather than dividing by it.
        if (mask == 0) return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        max = mask;
    }
    std::uint32_t to8(unsigned long pixel, unsigned long mask) const
    {
        if (max == 0) return 0;
        // Multiplies before dividing to keep precision, and rounds down: with max 31, a field of
        // 31 becomes 255 and one of 16 becomes 16 * 255 / 31 = 131.
        return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
    }
};

// Reads a 32-bit-format window property with one or more items; empty when unset.
std::vector<long> long_property(Display* dpy, Window w, Atom prop, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    // Reads at most 64 items from the start of the property. The call also succeeds when the
    // property is unset or has another type, so the type and format it reports decide whether the
    // items are used.
    if (XGetWindowProperty(dpy, w, prop, 0, 64, False, type, &actual, &format, &count, &after, &data)
            == Success
        && data != nullptr && actual == type && format == 32) {
        // Xlib hands format-32 items over as longs, whatever their wire size.
        const long* items = reinterpret_cast<const long*>(data);
        out.assign(items, items + count);
    }
    // Xlib allocated the data, so it is released even when its type or format was turned down.
    if (data) XFree(data);
    return out;
}

// Silences errors from windows that disappear between the listing and the query.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// Notes an error (a request naming a window that no longer exists) instead of ending the test.
bool window_error = false;
// Xlib passes no user pointer to an error handler, so the result travels through window_error.
// Returning lets the program go on, where Xlib's default handler would exit.
int note_window_error(Display*, XErrorEvent*)
{
    window_error = true;
    return 0;
}

// Runs the requests that `send` makes and waits for the server to take them; false when
// one of them failed (its window is gone).
template <class Requests>
bool without_window_errors(Display* dpy, Requests send)
{
    // Errors of earlier requests arrive here, while the former handler is still set, and so are
    // not blamed on `send`.
    XSync(dpy, False);
    window_error = false;
    auto* previous = XSetErrorHandler(note_window_error);
    const bool sent = send();
    // Xlib requests are buffered and their errors come back later. This round trip brings them in
    // before the flag is read and the former handler returns.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return sent && !window_error;
}

}  // namespace

xserver::xserver() : dpy_(XOpenDisplay(nullptr))
{
    if (!dpy_) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
}

xserver::~xserver() { XCloseDisplay(dpy_); }

int xserver::screen_width() const { return DisplayWidth(dpy_, DefaultScreen(dpy_)); }
int xserver::screen_height() const { return DisplayHeight(dpy_, DefaultScreen(dpy_)); }

screen_image xserver::root_pixels()
{
    screen_image img;
    const Window root = DefaultRootWindow(dpy_);
    XWindowAttributes attr;
    // On failure the caller gets an image of 0 x 0 with no pixels.
    if (!XGetWindowAttributes(dpy_, root, &attr)) return img;
    XImage* xi = XGetImage(dpy_, root, 0, 0, attr.width, attr.height, AllPlanes, ZPixmap);
    if (!xi) return img;
    img.width = xi->width;
    img.height = xi->height;
    img.pixels.resize(static_cast<std::size_t>(img.width) * img.height);
    const channel r(xi->red_mask), g(xi->green_mask), b(xi->blue_mask);
    // The direct copy needs 32-bit pixels whose channels already sit where 0x00RRGGBB wants them,
    // stored lowest byte first as on a little-endian host. Other layouts go through XGetPixel and
    // to8.
    const bool plain = xi->bits_per_pixel == 32 && xi->red_mask == 0xff0000 && xi->green_mask == 0xff00
                       && xi->blue_mask == 0xff && xi->byte_order == LSBFirst;
    for (int y = 0; y < img.height; ++y) {
        std::uint32_t* out = &img.pixels[static_cast<std::size_t>(y) * img.width];
        if (plain) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                xi->data + static_cast<std::size_t>(y) * xi->bytes_per_line);
            // The top byte belongs to no channel and may hold anything, so it is cleared to let
            // pixels compare equal.
            for (int x = 0; x < img.width; ++x) out[x] = row[x] & 0xffffff;
        } else {
            for (int x = 0; x < img.width; ++x) {
                const unsigned long p = XGetPixel(xi, x, y);
                out[x] = (r.to8(p, xi->red_mask) << 16) | (g.to8(p, xi->green_mask) << 8)
                         | b.to8(p, xi->blue_mask);
            }
        }
    }
    XDestroyImage(xi);
    return img;
}

bool xserver::bind_keysym_pairs(const std::vector<std::pair<std::string, std::string>>& pairs,
                                const std::vector<std::string>& onto)
{
    // Refused before any key is changed; names in `onto` beyond the number of pairs are allowed
    // and go unused.
    if (!onto.empty() && onto.size() < pairs.size()) return false;
    int lo = 0, hi = 0, per = 0;
    XDisplayKeycodes(dpy_, &lo, &hi);
    KeySym* map = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(lo), hi - lo + 1, &per);
    // The keycodes to take: those of the `onto` keys, or the free ones from the top.
    std::vector<int> codes;
    // All keycodes are looked up before the first rebinding, so a changed key cannot alter a later
    // lookup. A keysym that no key types gives 0, which the binding loop rejects.
    for (const std::string& name : onto)
        codes.push_back(XKeysymToKeycode(dpy_, XStringToKeysym(name.c_str())));
    for (int code = hi; onto.empty() && code >= lo && codes.size() < pairs.size(); --code) {
        bool empty = true;
        // The table holds `per` keysyms for each keycode, starting at lo: with lo 8 and per 4,
        // keycode 10 has entries 8 to 11.
        for (int i = 0; i < per; ++i) empty = empty && map[(code - lo) * per + i] == NoSymbol;
        if (empty) codes.push_back(code);
    }
    XFree(map);
    bool ok = codes.size() >= pairs.size();
    for (std::size_t i = 0; ok && i < pairs.size(); ++i) {
        KeySym syms[2] = {XStringToKeysym(pairs[i].first.c_str()), XStringToKeysym(pairs[i].second.c_str())};
        // The first bad keycode or name ends the loop; pairs bound before it stay bound.
        ok = codes[i] != 0 && syms[0] != NoSymbol && syms[1] != NoSymbol;
        // Of the two keysyms on the key, the first is typed plain and the second with Shift.
        if (ok) XChangeKeyboardMapping(dpy_, codes[i], 2, syms, 1);
    }
    // The server has taken the new mapping by the time this returns, so keys sent afterwards find
    // it.
    XSync(dpy_, False);
    return ok;
}

// Runs under the error handler that top_level_windows installs, since the window may vanish
// between any two queries. What cannot be read keeps its default from window_info.
window_info xserver::describe(unsigned long window)
{
    window_info info;
    info.id = window;
    XWindowAttributes attr;
    // If this fails, viewable stays false, and mapped_windows then drops the entry.
    if (XGetWindowAttributes(dpy_, window, &attr)) {
        Window child;
        // Translates the window's own inner corner (0, 0), so the position leaves out any border
        // and is relative to the screen.
        XTranslateCoordinates(dpy_, window, DefaultRootWindow(dpy_), 0, 0, &info.x, &info.y, &child);
        info.width = attr.width;
        info.height = attr.height;
        info.viewable = attr.map_state == IsViewable;
        info.override_redirect = attr.override_redirect;
    }
    const Atom wm_protocols = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    const Atom wm_delete = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    for (long a : long_property(dpy_, window, wm_protocols, XA_ATOM))
        if (static_cast<Atom>(a) == wm_delete) info.accepts_delete = true;
    const std::vector<long> pid =
        long_property(dpy_, window, XInternAtom(dpy_, "_NET_WM_PID", False), XA_CARDINAL);
    if (!pid.empty()) info.pid = pid[0];
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(dpy_, window, &hint)) {
        if (hint.res_class) info.wm_class = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    char* name = nullptr;
    if (XFetchName(dpy_, window, &name) && name) {
        info.name = name;
        XFree(name);
    }
    return info;
}

std::vector<window_info> xserver::top_level_windows()
{
    std::vector<window_info> out;
    XGrabServer(dpy_);  // a consistent picture while the windows are read
    Window root_ret, parent_ret, *children = nullptr;
    unsigned int count = 0;
    auto* previous = XSetErrorHandler(ignore_errors);
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root_ret, &parent_ret, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) out.push_back(describe(children[i]));
        if (children) XFree(children);
    }
    // The sync after it also sends the ungrab out; until the server gets it, other clients stay
    // blocked. The former handler comes back last, once late errors have been swallowed.
    XUngrabServer(dpy_);
    XSync(dpy_, False);
    XSetErrorHandler(previous);
    return out;
}

std::vector<window_info> xserver::mapped_windows()
{
    std::vector<window_info> out;
    for (window_info& w : top_level_windows())
        if (w.viewable) out.push_back(std::move(w));
    return out;
}

std::optional<window_info> xserver::wait_for_client_window(pid_t pid, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        for (window_info& w : mapped_windows())
            if (w.accepts_delete && (pid == 0 || w.pid == pid)) return std::move(w);
        // Tested after a look, so even a zero bound examines the windows once.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(poll_step);
    }
}

bool xserver::wait_until_no_window(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!mapped_windows().empty()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll_step);
    }
    return true;
}

bool xserver::send_delete_window(unsigned long window)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    // For this protocol the first data item names the request and the second is its timestamp.
    ev.xclient.data.l[1] = CurrentTime;
    // An empty event mask delivers the message to the window's owner. A window that is
    // gone by now gives an X error, which would end the test: it is caught and reported.
    return without_window_errors(dpy_,
                                 [&] { return XSendEvent(dpy_, window, False, NoEventMask, &ev) != 0; });
}

bool xserver::move_window(unsigned long window, int x, int y)
{
    // XMoveWindow's return value does not tell whether the window exists, so the lambda reports
    // true and failure shows only through the X error.
    return without_window_errors(dpy_, [&] {
        XMoveWindow(dpy_, window, x, y);
        return true;
    });
}

bool xserver::keyboard_grabbed_elsewhere()
{
    // Tries to take the grab in order to learn who has it. A grab this connection already holds
    // would not count, as the server lets the same client grab again; other refusals also give
    // false.
    const int r =
        XGrabKeyboard(dpy_, DefaultRootWindow(dpy_), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // A grab that succeeded is given back at once, or the program under test would get no key
    // presses.
    if (r == GrabSuccess) XUngrabKeyboard(dpy_, CurrentTime);
    XSync(dpy_, False);
    return r == AlreadyGrabbed;
}

int xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Returns after xdotool has ended. A run longer than 30 seconds is killed and gives -1;
    // failing to start it throws from run_program.
    return run_program(argv, std::chrono::seconds(30)).value_or(-1);
}

}  // namespace genv_test
