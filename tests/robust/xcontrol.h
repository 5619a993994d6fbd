// Display faults a test causes on purpose, done through Xlib. Kept apart from
// the tests because Xlib's header, which they need, clashes with the test
// framework's macros.
#pragma once

#include "xsession.h"

namespace fvtest {

// What `xkill` does: XKillClient on the window's resource, so that the server
// closes the connection of the client that made the window. Returns after a
// round trip, when the server has acted on it.
void killClientOf(Display* dpy, Window w);

// Lets the test's own connection outlive its server. Without this, the first
// use of the dead connection (at the latest XCloseDisplay, when the XServer
// goes away) ends the whole test process through Xlib's I/O error handling.
// Call it before killing the server.
void outliveServer(Display* dpy);

} // namespace fvtest
