// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// A window's pixels, read from its X server.
#pragma once

#include "image.h"
#include "timing.h"
#include "x_types.h"

#include <functional>

namespace fvtest {

// The window's current pixels, top row first.
Image grab(Display* dpy, Window w);

// The width x height rectangle of a window's pixels at (x, y), top row first;
// an empty image when it does not lie wholly on the window.
Image grabRect(Display* dpy, Window w, int x, int y, int width, int height);

// Grabs until done(image) holds or the timeout passes; the last image grabbed
// is left in *last. Pictures change only when the program has drawn, so tests
// poll instead of sleeping.
bool waitForPicture(Display* dpy, Window w, const std::function<bool(const Image&)>& done,
                    milliseconds timeout = milliseconds(5000), Image* last = nullptr);
// The same, for a picture read some other way: a window as a compositor
// shows it, say.
bool waitForPicture(const std::function<Image()>& grabPicture, const std::function<bool(const Image&)>& done,
                    milliseconds timeout = milliseconds(5000), Image* last = nullptr);

} // namespace fvtest
