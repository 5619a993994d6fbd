// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// flag-viewer-baseline is the viewer's own main() (src/main.cpp) built with
// these in place of the flag scene (src/scene.cpp): the scene's entry points
// that main() calls, drawing the baseline's frame. So the baseline starts up,
// opens its window and wires its handlers by the viewer's own code, and cannot
// drift from it. Should main() come to call more of the scene, the link fails
// on the scene's definitions meeting these.
#include "baseline.h"
#include "scene.h"

void init()
{
    baseline::init();
}

void displayFcn()
{
    baseline::display();
}

void winReshapeFcn(int width, int height)
{
    baseline::reshape(width, height);
}
