// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The screen's density, as the platform reports it. The window's size and
// place, and a drag's degrees, are in logical pixels, so that the viewer is
// the same size on every screen and as sharp as the screen can show it. And
// what becomes of the program when its screen goes.
//
// Each platform's glue defines the four functions, in platform/<name>/: the
// build picks one. They hand the program a number and keep their platform's
// calls to themselves.
#pragma once

#include "state.h"

#include <cmath>

// Before glutInit, which takes GLUT's options off the command line: notes
// those that name the screen the window will open on.
void noteScreenOptions(int argc, char** argv);

// Before glutInit: where the program's display can go away under it (an X
// server that ends, or drops its connection), the program then ends at once,
// with a word on standard error and status 1.
void endWithScreen();

// After glutInit: the scale of the screen the window will open on, 1 when it
// is not scaled or the platform scales the program's pixels itself.
double screenScale();

// After glutCreateWindow: keeps `scale`, and the window's size, in step with a
// change of density while the program runs.
void followScreenScale();

// The scale of a screen of this many dots per inch: 96 is 100 %. Values no
// desktop sets (96 or less, more than ten times that, not a number) give 1.
inline double scaleOfDpi(double dpi)
{
    return std::isfinite(dpi) && dpi > 96.0 && dpi <= 960.0 ? dpi / 96.0 : 1.0;
}

// Logical pixels in the screen's pixels, and back, to the nearest whole pixel.
inline int toScreenPixels(int logical)
{
    return static_cast<int>(std::lround(logical * scale));
}
inline int toLogicalPixels(int screen)
{
    return static_cast<int>(std::lround(screen / scale));
}
