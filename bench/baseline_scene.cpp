// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// flag-viewer-baseline: the viewer's start-up (at the screen's scale, as the
// viewer's), event wiring and input handlers around a frame of one quad, for
// the benchmarks to compare the viewer with.
#include "baseline.h"
#include "controls.h"
#include "glut_wrap.h"
#include "screen.h"
#include "state.h"

int main(int argc, char** argv)
{
    noteScreenOptions(argc, argv);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    scale = screenScale();
    glutInitWindowPosition(toScreenPixels(100), toScreenPixels(100));
    glutInitWindowSize(toScreenPixels(baseline::initialWidth), toScreenPixels(baseline::initialHeight));
    glutCreateWindow(baseline::title);
    followScreenScale();

    baseline::init();

    glutDisplayFunc(baseline::display);
    glutReshapeFunc(baseline::reshape);
    glutKeyboardFunc(keyboardFcn);
    glutSpecialFunc(specialKeyFcn);
    glutMouseFunc(mouseFcn);
    glutMotionFunc(mouseMoving);

    glutMainLoop();
    return 0;
}
