// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the harness header declares its types without it.
#include "key_events.h"

#include <X11/XKBlib.h>

namespace fvtest {

void setAutoRepeat(Display* dpy, unsigned delayMs, unsigned intervalMs)
{
    XAutoRepeatOn(dpy);
    XkbSetAutoRepeatRate(dpy, XkbUseCoreKbd, delayMs, intervalMs);
    XSync(dpy, False);
}

KeyPressCounter::KeyPressCounter(Display* dpy, Window w) : dpy_(dpy), window_(w)
{
    // KeyPress, unlike ButtonPress, may be selected by any number of clients,
    // so this takes nothing from the viewer.
    XSelectInput(dpy_, window_, KeyPressMask);
    XSync(dpy_, False);
}

int KeyPressCounter::presses(unsigned long keysym)
{
    XSync(dpy_, False);
    XEvent e;
    while (XCheckWindowEvent(dpy_, window_, KeyPressMask, &e) != 0) {
        ++byKeycode_[e.xkey.keycode];
    }
    const auto it = byKeycode_.find(XKeysymToKeycode(dpy_, keysym));
    return it == byKeycode_.end() ? 0 : it->second;
}

} // namespace fvtest
