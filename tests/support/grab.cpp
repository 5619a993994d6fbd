// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "grab.h"

#include "windows.h"

#include <X11/Xutil.h>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace fvtest {

Image grabRect(Display* dpy, Window w, int x, int y, int width, int height)
{
    Image image;
    if (width <= 0 || height <= 0) {
        return image;
    }
    XImage* xi = XGetImage(dpy, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                           AllPlanes, ZPixmap);
    if (xi == nullptr) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* out = image.rgb.data();
    if (xi->bits_per_pixel == 32 && xi->red_mask == 0xff0000 && xi->green_mask == 0xff00 &&
        xi->blue_mask == 0xff) {
        // Xvfb's 24-bit TrueColor: unpacked by shifts, fast enough to poll
        // for a frame.
        for (int row = 0; row < height; ++row) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(
                xi->data + static_cast<std::ptrdiff_t>(row) * xi->bytes_per_line);
            for (int col = 0; col < width; ++col) {
                const std::uint32_t p = pixels[col];
                *out++ = static_cast<std::uint8_t>(p >> 16);
                *out++ = static_cast<std::uint8_t>(p >> 8);
                *out++ = static_cast<std::uint8_t>(p);
            }
        }
    } else {
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0) {
                mask >>= 1;
                ++shift;
            }
            const unsigned long v = (pixel >> shift) & mask;
            return static_cast<std::uint8_t>(mask == 0 ? 0 : v * 255 / mask);
        };
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const unsigned long p = XGetPixel(xi, col, row);
                *out++ = channel(p, xi->red_mask);
                *out++ = channel(p, xi->green_mask);
                *out++ = channel(p, xi->blue_mask);
            }
        }
    }
    XDestroyImage(xi);
    return image;
}

Image grab(Display* dpy, Window w)
{
    const Geometry g = windowGeometry(dpy, w);
    return grabRect(dpy, w, 0, 0, g.width, g.height);
}

bool waitForPicture(Display* dpy, Window w, const std::function<bool(const Image&)>& done,
                    milliseconds timeout, Image* last)
{
    return waitForPicture([dpy, w] { return grab(dpy, w); }, done, timeout, last);
}

bool waitForPicture(const std::function<Image()>& grabPicture, const std::function<bool(const Image&)>& done,
                    milliseconds timeout, Image* last)
{
    const auto deadline = Clock::now() + patience(timeout);
    for (;;) {
        Image image = grabPicture();
        const bool ok = image.width > 0 && done(image);
        if (last != nullptr) {
            *last = std::move(image);
        }
        if (ok) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pollPause();
    }
}

} // namespace fvtest
