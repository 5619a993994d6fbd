// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// What a viewer that has just started must show, whatever GLUT's command line
// said: its window at (100, 100) with a 300 x 266 client area, and the flag
// face-on. For GoogleTest tests.
//
// (100, 100) is the window's outer top-left corner, as GLUT places it. On X11
// with no window manager that is the client area's own corner; freeglut on
// Windows puts the frame's corner there, and under Wine that frame is the
// top-level X window when Wine draws it itself.
#pragma once

#include "flag_model.h"
#include "xsession.h"

#include <gtest/gtest.h>

namespace fvtest {

inline void expectStartWindow(Display* dpy, Window w)
{
    const Geometry outer = topLevelGeometry(dpy, w);
    EXPECT_EQ(outer.x, 100);
    EXPECT_EQ(outer.y, 100);
    const Geometry g = windowGeometry(dpy, w);
    EXPECT_EQ(g.width, 300);
    EXPECT_EQ(g.height, 266);

    Image last;
    EXPECT_TRUE(waitForPicture(
        dpy, w, [](const Image& i) { return showsView(i, View{}); }, milliseconds(10000), &last))
        << probeFlag(last, View{}).firstMismatch;
}

} // namespace fvtest
