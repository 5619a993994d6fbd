// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Input sent through XTest, as a real mouse and keyboard would send it.
#pragma once

#include "x_types.h"

namespace fvtest {

// Positions are in the window's own pixels.
void movePointer(Display* dpy, Window w, int x, int y);
void pressButton(Display* dpy, unsigned button);
void releaseButton(Display* dpy, unsigned button);
void pressKey(Display* dpy, unsigned long keysym);
void releaseKey(Display* dpy, unsigned long keysym);
void tapKey(Display* dpy, unsigned long keysym);

} // namespace fvtest
