/* x_close.c - asks an X window to close as a window manager does: a WM_PROTOCOLS
 * ClientMessage carrying WM_DELETE_WINDOW (xdotool's windowclose sends nothing Wine
 * listens to). Built for the machine the X server runs on.
 *
 *     x_close WINDOW_ID       status 0 when sent, 1 when not
 *
 * SPDX-License-Identifier: Zlib */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: x_close WINDOW_ID\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(NULL);
    if (dpy == NULL) {
        fprintf(stderr, "x_close: cannot open the display\n");
        return 1;
    }
    const Window w = (Window)strtoul(argv[1], NULL, 0);
    XEvent ev = {0};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    return sent != 0 ? 0 : 1;
}
