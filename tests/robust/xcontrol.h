// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// What the robustness tests do to the X server directly through Xlib: faults
// caused on purpose, and server settings. Kept apart from the tests because
// Xlib's header, which this needs, clashes with the test framework's macros.
#pragma once

#include "xsession.h"

namespace fvtest {

// What `xkill` does: XKillClient on the window's resource, so that the server
// closes the connection of the client that made the window. Returns after a
// round trip, when the server has acted on it.
void killClientOf(Display* dpy, Window w);

// Turns the server's key auto-repeat off, so that only the key events a test
// sends arrive: a test stalled between a press and its release (the machine
// busy) would otherwise get repeats from the server, and count them.
void autoRepeatOff(Display* dpy);

} // namespace fvtest
