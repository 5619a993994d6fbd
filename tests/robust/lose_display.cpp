// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Preloaded into the viewer: its connection to the X server is cut as it
// makes its first GLX call of one kind, as when the server goes while the
// window is being made or a frame is being shown. FLAG_VIEWER_LOSE_DISPLAY_AT
// names the kind: "bind" (glXMakeCurrent, glXMakeContextCurrent) or "swap"
// (glXSwapBuffers). The connection is shut down both ways before the call
// passes on to GLX, which therefore fails inside, holding what it holds; a
// line on standard error says so.
#include <GL/glx.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>

namespace {

void loseDisplayAt(Display* dpy, const char* kind, const char* call)
{
    const char* at = std::getenv("FLAG_VIEWER_LOSE_DISPLAY_AT");
    if (at != nullptr && std::strcmp(at, kind) == 0) {
        std::fprintf(stderr, "fvtest: the connection to the X server cut at %s\n", call);
        shutdown(ConnectionNumber(dpy), SHUT_RDWR);
    }
}

// The definition this one stands in front of.
template <typename Function> Function realCall(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" Bool glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read, GLXContext ctx)
{
    loseDisplayAt(dpy, "bind", "glXMakeContextCurrent");
    using Call = Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext);
    return realCall<Call>("glXMakeContextCurrent")(dpy, draw, read, ctx);
}

extern "C" Bool glXMakeCurrent(Display* dpy, GLXDrawable drawable, GLXContext ctx)
{
    loseDisplayAt(dpy, "bind", "glXMakeCurrent");
    using Call = Bool (*)(Display*, GLXDrawable, GLXContext);
    return realCall<Call>("glXMakeCurrent")(dpy, drawable, ctx);
}

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable)
{
    loseDisplayAt(dpy, "swap", "glXSwapBuffers");
    using Call = void (*)(Display*, GLXDrawable);
    realCall<Call>("glXSwapBuffers")(dpy, drawable);
}
