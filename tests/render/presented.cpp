#include "presented.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fvtest {

Image presented(int width, int height)
{
    Display* dpy = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    // The swap's image is queued on GLUT's connection; make the server take it.
    XSync(dpy, False);

    XWindowAttributes a;
    XGetWindowAttributes(dpy, window, &a);
    Image image;
    XImage* x = XGetImage(dpy, window, 0, a.height - height, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (x == nullptr) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int xx = 0; xx < width; ++xx) {
            // A 24-bit TrueColor visual: 0xRRGGBB.
            const unsigned long p = XGetPixel(x, xx, y);
            image.rgb.push_back(static_cast<std::uint8_t>(p >> 16));
            image.rgb.push_back(static_cast<std::uint8_t>(p >> 8));
            image.rgb.push_back(static_cast<std::uint8_t>(p));
        }
    }
    XDestroyImage(x);
    return image;
}

} // namespace fvtest
