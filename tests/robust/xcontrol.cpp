#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "xcontrol.h"

namespace fvtest {

namespace {

int connectionLost(Display*)
{
    return 0;
}

void stayAlive(Display*, void*)
{
}

} // namespace

void killClientOf(Display* dpy, Window w)
{
    XKillClient(dpy, w);
    XSync(dpy, False);
}

void outliveServer(Display* dpy)
{
    // Xlib marks the display dead and returns from the failing call when the
    // exit handler returns; later calls on it, XCloseDisplay included, do nothing.
    XSetIOErrorHandler(connectionLost);
    XSetIOErrorExitHandler(dpy, stayAlive, nullptr);
}

void autoRepeatOff(Display* dpy)
{
    XAutoRepeatOff(dpy);
    XSync(dpy, False);
}

} // namespace fvtest
