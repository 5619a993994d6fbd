// What a viewer that has just started must show, whatever GLUT's command line
// said: its window at (100, 100) with a 300 x 266 client area, and the flag
// face-on. For GoogleTest tests.
#pragma once

#include "flag_model.h"
#include "xsession.h"

#include <gtest/gtest.h>

namespace fvtest {

inline void expectStartWindow(Display* dpy, Window w)
{
    const Geometry g = windowGeometry(dpy, w);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 100);
    EXPECT_EQ(g.width, 300);
    EXPECT_EQ(g.height, 266);

    Image last;
    EXPECT_TRUE(waitForPicture(
        dpy, w, [](const Image& i) { return showsView(i, View{}); }, milliseconds(10000), &last))
        << probeFlag(last, View{}).firstMismatch;
}

} // namespace fvtest
