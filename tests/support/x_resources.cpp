// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "x_resources.h"

#include <X11/Xatom.h>

namespace fvtest {

void setResources(Display* dpy, const std::string& text)
{
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(dpy, False);
}

void setResourcesAsIntegers(Display* dpy)
{
    const long dpi[] = {192, 192};
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(dpi), 2);
    XSync(dpy, False);
}

} // namespace fvtest
