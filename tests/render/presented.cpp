// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <GL/glx.h>
#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "presented.h"
#include "xsession.h"

namespace fvtest {

Image presented(int width, int height)
{
    Display* dpy = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    // The swap's image is queued on GLUT's connection; make the server take it.
    XSync(dpy, False);

    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    return grabRect(dpy, window, 0, a.height - height, width, height);
}

} // namespace fvtest
