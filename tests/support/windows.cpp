// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "windows.h"

#include <X11/Xutil.h>
#include <algorithm>

namespace fvtest {

std::vector<Window> viewableChildren(Display* dpy, Window w)
{
    std::vector<Window> viewable;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, children[i], &a) != 0 && a.map_state == IsViewable) {
                viewable.push_back(children[i]);
            }
        }
        XFree(children);
    }
    return viewable;
}

namespace {

// The child of the root window that w is, or is in.
Window topLevel(Display* dpy, Window w)
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy, w, &root, &parent, &children, &count) == 0) {
            return w;
        }
        XFree(children);
        if (parent == root || parent == None) {
            return w;
        }
        w = parent;
    }
}

// A window manager's message to a window under one of the protocols it
// lists in WM_PROTOCOLS (WM_DELETE_WINDOW, WM_TAKE_FOCUS).
void sendProtocol(Display* dpy, Window w, Atom protocol)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(protocol);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XSync(dpy, False);
}

// What a window manager does for a window it maps: if the window takes part in
// the ICCCM's focus protocol, it is offered the keyboard focus. Wine's windows
// take part, and take keyboard input only once given the focus; freeglut's own
// X11 windows do not, and keep the pointer's focus.
void offerFocus(Display* dpy, Window w)
{
    const Atom takeFocus = XInternAtom(dpy, "WM_TAKE_FOCUS", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool takesPart = false;
    if (XGetWMProtocols(dpy, w, &protocols, &count) != 0) {
        takesPart = std::find(protocols, protocols + count, takeFocus) != protocols + count;
        XFree(protocols);
    }
    if (takesPart) {
        sendProtocol(dpy, w, takeFocus);
    }
}

} // namespace

std::string windowTitle(Display* dpy, Window w)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(dpy, topLevel(dpy, w), &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

Window findWindow(Display* dpy, const std::string& title, milliseconds timeout)
{
    const auto deadline = Clock::now() + patience(timeout);
    do {
        for (Window found : viewableChildren(dpy, DefaultRootWindow(dpy))) {
            if (windowTitle(dpy, found) != title) {
                continue;
            }
            offerFocus(dpy, found);
            for (auto inner = viewableChildren(dpy, found); inner.size() == 1;
                 inner = viewableChildren(dpy, found)) {
                found = inner.front();
            }
            return found;
        }
        pollPause();
    } while (Clock::now() < deadline);
    return None;
}

Geometry windowGeometry(Display* dpy, Window w)
{
    Geometry g;
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, w, &a) == 0) {
        return g;
    }
    Window child = 0;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

Geometry topLevelGeometry(Display* dpy, Window w)
{
    return windowGeometry(dpy, topLevel(dpy, w));
}

void closeWindow(Display* dpy, Window w)
{
    sendProtocol(dpy, topLevel(dpy, w), XInternAtom(dpy, "WM_DELETE_WINDOW", False));
}

void resizeWindow(Display* dpy, Window w, int width, int height)
{
    // A window manager has marked the window it maps as shown (WM_STATE
    // NormalState, ICCCM 4.1.3.1) before it ever resizes it; Wine 10 heeds
    // no resize of a window it leaves to one until it has seen that mark.
    const Window top = topLevel(dpy, w);
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, top, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
        Success) {
        XFree(data);
    }
    if (type != wmState) {
        const long normal[] = {NormalState, None};
        XChangeProperty(dpy, top, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(normal),
                        2);
    }
    // A frame around the client area keeps its own size.
    const Geometry client = windowGeometry(dpy, w);
    const Geometry outer = topLevelGeometry(dpy, w);
    XResizeWindow(dpy, top, static_cast<unsigned>(width + outer.width - client.width),
                  static_cast<unsigned>(height + outer.height - client.height));
    XSync(dpy, False);
}

} // namespace fvtest
