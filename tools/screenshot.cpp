// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Takes the README's pictures of the real viewer: starts it on a private X
// server, waits for the face-on flag, then drags it round as a user would and
// waits for the turned flag. Each picture is checked against the flag's
// geometry before it is written, so a picture of a broken build is never kept.
//
//   flag_viewer_screenshot FACE_ON.png TURNED.png
#include "flag_model.h"
#include "xsession.h"

#include <X11/keysym.h>
#include <cstdio>
#include <png.h>

namespace {

using namespace fvtest;

bool writePng(const Image& image, const char* path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&png, path, 0, image.rgb.data(), image.width * 3, nullptr) != 0;
}

bool capture(Display* dpy, Window w, const View& view, const char* path)
{
    Image image;
    if (!waitForPicture(
            dpy, w, [&](const Image& i) { return showsView(i, view); }, milliseconds(10000), &image)) {
        std::fprintf(stderr, "%s: the window never showed the expected flag: %s\n", path,
                     probeFlag(image, view).firstMismatch.c_str());
        return false;
    }
    if (!writePng(image, path)) {
        std::fprintf(stderr, "%s: cannot write\n", path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FACE_ON.png TURNED.png\n", argv[0]);
        return 2;
    }
    XServer x;
    Program viewer(x, viewerPath());
    Display* dpy = x.display();
    const Window w = findWindow(dpy, "Showing National Flag");
    if (w == noWindow) {
        std::fprintf(stderr, "no window appeared:\n%s", viewer.stderrText().c_str());
        return 1;
    }
    if (!capture(dpy, w, View{}, argv[1])) {
        return 1;
    }

    // Drag 35 pixels right and 25 down: 35 degrees about Y, 25 about X.
    movePointer(dpy, w, 150, 133);
    pressButton(dpy, 1);
    for (int step = 1; step <= 5; ++step) {
        movePointer(dpy, w, 150 + 7 * step, 133 + 5 * step);
    }
    releaseButton(dpy, 1);
    return capture(dpy, w, View{300, 266, 25, 35}, argv[2]) ? 0 : 1;
}
