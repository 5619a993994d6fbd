// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The windows on a test's X server: found by title, measured, and handled as
// a window manager would. There is no window manager: its part is done by
// hand.
#pragma once

#include "timing.h"
#include "x_types.h"

#include <string>
#include <vector>

namespace fvtest {

struct Geometry {
    int x = 0; // client area's top-left corner, in root coordinates
    int y = 0;
    int width = 0;
    int height = 0;
};

// The client area of the top-level window with this title, once it is mapped;
// noWindow on time-out. That is the top-level window itself, or the one window
// it holds: Wine draws into a child window, inside a frame of its own when it
// manages its windows itself.
Window findWindow(Display* dpy, const std::string& title, milliseconds timeout = milliseconds(10000));
// The window's children that are mapped and viewable.
std::vector<Window> viewableChildren(Display* dpy, Window w);
// The title of the top-level window that w is, or is in.
std::string windowTitle(Display* dpy, Window w);
Geometry windowGeometry(Display* dpy, Window w);
// The geometry of that top-level window: the client area's own, or its frame's.
Geometry topLevelGeometry(Display* dpy, Window w);

// Both act on the top-level window, as a window manager does; the size is the
// client area's.
void closeWindow(Display* dpy, Window w); // WM_DELETE_WINDOW, as a close button sends
void resizeWindow(Display* dpy, Window w, int width, int height);

} // namespace fvtest
