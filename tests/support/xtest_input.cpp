// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "xtest_input.h"

#include "windows.h"

#include <X11/extensions/XTest.h>

namespace fvtest {

void movePointer(Display* dpy, Window w, int x, int y)
{
    const Geometry g = windowGeometry(dpy, w);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), g.x + x, g.y + y, CurrentTime);
    XSync(dpy, False);
}

void pressButton(Display* dpy, unsigned button)
{
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XSync(dpy, False);
}

void releaseButton(Display* dpy, unsigned button)
{
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XSync(dpy, False);
}

void pressKey(Display* dpy, unsigned long keysym)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keysym), True, CurrentTime);
    XSync(dpy, False);
}

void releaseKey(Display* dpy, unsigned long keysym)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keysym), False, CurrentTime);
    XSync(dpy, False);
}

void tapKey(Display* dpy, unsigned long keysym)
{
    pressKey(dpy, keysym);
    releaseKey(dpy, keysym);
}

} // namespace fvtest
