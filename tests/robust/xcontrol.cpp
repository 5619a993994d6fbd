// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "xcontrol.h"

namespace fvtest {

void killClientOf(Display* dpy, Window w)
{
    XKillClient(dpy, w);
    XSync(dpy, False);
}

void autoRepeatOff(Display* dpy)
{
    XAutoRepeatOff(dpy);
    XSync(dpy, False);
}

} // namespace fvtest
