// xserver.hpp - looks at and pokes the test's private X server: the screen's pixels,
// the windows of the program under test, WM_DELETE_WINDOW, xdotool input.
//
// Every test program runs on an Xvfb of its own without a window manager, so the
// mapped top-level windows on it are those of the program under test. An SDL 1.2
// program has one managed top-level window (WM_CLASS from its executable's name,
// _NET_WM_PID, WM_PROTOCOLS with WM_DELETE_WINDOW). In full-screen mode the classic
// SDL 1.2 also maps an override-redirect window over the whole screen that holds the
// drawing area; sdl12-compat puts the managed window itself over the screen.
//
// SPDX-License-Identifier: Zlib
#ifndef GENV_TESTS_XSERVER_HPP
#define GENV_TESTS_XSERVER_HPP

#include <sys/types.h>  // pid_t

#include <chrono>    // std::chrono::milliseconds
#include <cstdint>   // std::uint32_t
#include <optional>  // std::optional
#include <string>    // std::string
#include <utility>   // std::pair
#include <vector>    // std::vector

struct _XDisplay;

namespace genv_test {

// A screen capture: width x height pixels 0x00RRGGBB, row by row from the top.
struct screen_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A top-level window as the X server sees it.
struct window_info {
    unsigned long id = 0;            // X window id
    int x = 0, y = 0;                // top-left corner on the screen, pixels
    int width = 0, height = 0;       // inside size, pixels
    bool viewable = false;           // mapped (and so are its ancestors)
    bool override_redirect = false;  // bypasses the window manager (SDL's full-screen window)
    bool accepts_delete = false;     // WM_PROTOCOLS lists WM_DELETE_WINDOW
    long pid = 0;                    // _NET_WM_PID, 0 when not set
    std::string wm_class;            // WM_CLASS class part, empty when not set
    std::string name;                // WM_NAME, the caption
};

// A connection to the X server named by $DISPLAY.
class xserver {
public:
    // Connects to $DISPLAY; throws std::runtime_error when that fails.
    xserver();
    ~xserver();
    xserver(const xserver&) = delete;
    xserver& operator=(const xserver&) = delete;

    // Size of the default screen in pixels.
    int screen_width() const;
    int screen_height() const;

    // The root window's pixels: what the screen shows.
    screen_image root_pixels();

    // The children of the root window, bottom to top of the stacking order.
    std::vector<window_info> top_level_windows();
    // The viewable ones among them, bottom to top.
    std::vector<window_info> mapped_windows();
    // The program's managed window: a viewable top-level window that accepts
    // WM_DELETE_WINDOW, with _NET_WM_PID == pid unless pid is 0. Polls until one
    // appears or `bound` passes (then std::nullopt).
    std::optional<window_info> wait_for_client_window(pid_t pid, std::chrono::milliseconds bound);
    // Polls until no viewable top-level window is left; false when `bound` passes first.
    bool wait_until_no_window(std::chrono::milliseconds bound);

    // Asks the window to close as a window manager does: a WM_PROTOCOLS ClientMessage
    // carrying WM_DELETE_WINDOW. False when it could not be sent (the window is gone).
    bool send_delete_window(unsigned long window);
    // Moves a top-level window so that its top-left corner is at (x, y) on the screen,
    // as a user dragging it would; false when the window is gone.
    bool move_window(unsigned long window, int x, int y);
    // True when another client holds the keyboard grabbed (as an SDL full-screen window does).
    bool keyboard_grabbed_elsewhere();

    // Binds each (lower, upper) pair of keysym names, e.g. {"odoubleacute", "Odoubleacute"},
    // to a keycode, as a national layout would, so that xdotool types them without
    // rebinding a keycode for every press (a press can race that change). The i-th pair
    // goes to the key that types keysym onto[i] (e.g. "KP_1": a key every keyboard
    // table knows), or, without `onto`, to a keycode that has no symbols. False when
    // there are not enough keycodes or a name is unknown.
    bool bind_keysym_pairs(const std::vector<std::pair<std::string, std::string>>& pairs,
                           const std::vector<std::string>& onto = {});

    _XDisplay* display() const { return dpy_; }

private:
    window_info describe(unsigned long window);
    _XDisplay* dpy_;
};

// Runs `xdotool args...` on $DISPLAY, e.g. {"key", "shift+w"} or
// {"mousemove", "10", "20", "click", "1"}; returns its exit status (-1 if it hung).
int xdotool(const std::vector<std::string>& args);

}  // namespace genv_test

#endif
