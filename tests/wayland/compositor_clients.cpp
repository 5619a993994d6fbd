// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The session's client windows as the compositor manages and shows them,
// and the input sent to them through it.

#include <X11/Xlib.h>
// Xlib first: the harness header declares its types without it.
#include "compositor.h"

#include "session_parts.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <sstream>

namespace fvtest {

using namespace session;

void Compositor::requestSize(Window client, int newWidth, int newHeight) const
{
    XResizeWindow(xwayland_, client, static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight));
    XSync(xwayland_, False);
}

std::unique_ptr<Program> Compositor::start(const std::string& path,
                                           const std::vector<std::string>& args) const
{
    const std::vector<std::string> argv = asUser(path, args);
    return std::make_unique<Program>(clientEnv_, argv.front(),
                                     std::vector<std::string>(argv.begin() + 1, argv.end()));
}

Window Compositor::findClient(const std::string& title, milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    do {
        for (const unsigned long w :
             cardinals(xwayland_, DefaultRootWindow(xwayland_), "_NET_CLIENT_LIST", XA_WINDOW)) {
            XWindowAttributes a;
            char* name = nullptr;
            const bool titled = XFetchName(xwayland_, w, &name) != 0 && name != nullptr && title == name;
            XFree(name);
            if (titled && XGetWindowAttributes(xwayland_, w, &a) != 0 && a.map_state == IsViewable) {
                return w;
            }
        }
        waitBriefly();
    } while (Clock::now() < deadline);
    return noWindow;
}

Frame Compositor::frame(Window client) const
{
    const std::vector<unsigned long> e = cardinals(xwayland_, client, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() != 4) {
        return {};
    }
    return {static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]), static_cast<int>(e[3])};
}

Geometry Compositor::geometry(Window client) const
{
    return windowGeometry(xwayland_, client);
}

Display* Compositor::input() const
{
    return nested() ? outer_.display() : xwayland_;
}

Image Compositor::grab(Window client) const
{
    const Geometry g = geometry(client);
    if (!nested()) {
        // The window's own pixels, as the Xwayland keeps them for the
        // compositor to show.
        return grabRect(xwayland_, client, 0, 0, g.width, g.height);
    }
    return grabRect(outer_.display(), output_, g.x, g.y, g.width, g.height);
}

void Compositor::movePointer(Window client, int x, int y) const
{
    const Geometry g = geometry(client);
    const Window output = nested() ? output_ : DefaultRootWindow(xwayland_);
    fvtest::movePointer(input(), output, g.x + x, g.y + y);
}

bool Compositor::waitForPointer(Window client, int x, int y, unsigned held, milliseconds timeout) const
{
    constexpr unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    const unsigned want = held == 0 ? 0 : Button1Mask << (held - 1);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int winX = 0;
        int winY = 0;
        unsigned mask = 0;
        if (XQueryPointer(xwayland_, client, &root, &child, &rootX, &rootY, &winX, &winY, &mask) != 0 &&
            winX == x && winY == y && (mask & buttons) == want) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        waitBriefly();
    }
}

void Compositor::parkPointer() const
{
    // A little in from the corner: a pointer pushed against a screen edge
    // may set off the compositor's edge actions.
    const Window output = nested() ? output_ : DefaultRootWindow(xwayland_);
    fvtest::movePointer(input(), output, width_ - 8, height_ - 8);
}

void Compositor::closeWindow(Window client)
{
    if (shell_ == Shell::Sway) {
        const std::vector<std::string> argv =
            asUser(which("swaymsg"), {"-s", swaySocket_, "[id=" + std::to_string(client) + "] kill"});
        Program swaymsg(clientEnv_, argv.front(), {argv.begin() + 1, argv.end()});
        swaymsg.waitExit(milliseconds(10000));
        return;
    }
    if (!nested()) {
        // As a pager asks the window manager, which then asks the window.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = client;
        e.xclient.message_type = XInternAtom(xwayland_, "_NET_CLOSE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2; // from a pager
        XSendEvent(xwayland_, DefaultRootWindow(xwayland_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(xwayland_, False);
        return;
    }
    // The keyboard goes to the outer server's window under the pointer: the
    // compositor's.
    parkPointer();
    Display* dpy = outer_.display();
    pressKey(dpy, XK_Alt_L);
    tapKey(dpy, XK_F4);
    releaseKey(dpy, XK_Alt_L);
}

void Compositor::setXftDpi(int dpi) const
{
    const Window root = DefaultRootWindow(xwayland_);
    std::istringstream kept(textProperty(xwayland_, root, XA_RESOURCE_MANAGER));
    std::string database;
    for (std::string line; std::getline(kept, line);) {
        if (line.rfind("Xft.dpi:", 0) != 0) {
            database += line + "\n";
        }
    }
    database += "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(xwayland_, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(database.data()),
                    static_cast<int>(database.size()));
    XSync(xwayland_, False);
}

} // namespace fvtest
