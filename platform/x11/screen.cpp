// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The screen's scale on X11: Xft.dpi / 96, from the X server's resource
// database (the root window's RESOURCE_MANAGER property), where GNOME, KDE,
// Xfce and xrdb put the density the user chose for the screen. KWin's Xwayland
// gives its clients the same. A value the desktop cannot have meant (none,
// 96 or less, text, not a finite number, more than 960) leaves the screen
// unscaled, without a word: it is not the program's to report.
#include "screen.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The display GLUT opens: DISPLAY, or the last -display on the command line.
const char* displayName = nullptr;

// The scale an Xft.dpi value gives, or 1.
double scaleOf(std::string_view dpi)
{
    while (!dpi.empty() && (dpi.back() == ' ' || dpi.back() == '\t')) {
        dpi.remove_suffix(1);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(dpi.data(), dpi.data() + dpi.size(), value);
    if (error != std::errc() || end != dpi.data() + dpi.size()) {
        return 1.0;
    }
    return scaleOfDpi(value);
}

// The connection to the X server is lost. Xlib's own handler calls exit(), and
// GLUT's clean-up at exit then calls into GLX, which may still hold its lock
// from the call that failed (a server gone while the window is being made):
// the program would wait on that lock for good. With the server gone there is
// nothing left to clear up, so the program ends here.
[[noreturn]] int displayLost(Display* dpy)
{
    std::fprintf(stderr, "flag-viewer: lost the connection to the X server %s\n", DisplayString(dpy));
    std::_Exit(1);
}

} // namespace

void noteScreenOptions(int argc, char** argv)
{
    // GLUT's own reading of its two options that take a value, which it
    // skips as it goes; the last -display wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0) {
            if (++i < argc) {
                displayName = argv[i];
            }
        } else if (std::strcmp(argv[i], "-geometry") == 0) {
            ++i;
        }
    }
}

void endWithScreen()
{
    XSetIOErrorHandler(displayLost);
}

double screenScale()
{
    // A connection of its own to the server GLUT has just opened, so it
    // opens too, with the same authority; GLUT keeps its own to itself.
    Display* dpy = XOpenDisplay(displayName);
    if (dpy == nullptr) {
        return 1.0;
    }
    double result = 1.0;
    // Xlib read the property as text when it connected, or not at all when
    // it is not text.
    if (const char* resources = XResourceManagerString(dpy)) {
        XrmInitialize();
        if (XrmDatabase db = XrmGetStringDatabase(resources)) {
            char* type = nullptr;
            XrmValue value{};
            if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) == True && value.addr != nullptr) {
                result = scaleOf(value.addr);
            }
            XrmDestroyDatabase(db);
        }
    }
    XCloseDisplay(dpy);
    return result;
}

// A change of Xft.dpi while the program runs is for the programs started
// after it, as in the desktops that set it.
void followScreenScale()
{
}
