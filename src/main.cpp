// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// flag-viewer: shows a stylised national flag (a red field, a dark-blue
// upper-left quarter and a white sun of twelve rays) and lets the user turn it
// in three dimensions.
//
//   drag with any mouse button   turn the flag, one degree per pixel
//   arrow keys                   turn it one degree at a time
//   space                        put it back face-on
//
// The command line goes to GLUT, which takes the options it knows (-display,
// -sync, ...); the window's place and size are the program's own, in logical
// pixels: on a screen scaled to 200 % the window opens twice as large.
#include "controls.h"
#include "glut_wrap.h"
#include "scene.h"
#include "screen.h"
#include "state.h"

int main(int argc, char** argv)
{
    noteScreenOptions(argc, argv);
    endWithScreen();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    scale = screenScale();
    glutInitWindowPosition(toScreenPixels(100), toScreenPixels(100));
    glutInitWindowSize(toScreenPixels(winWidth), toScreenPixels(winHeight));
    glutCreateWindow("Showing National Flag");
    followScreenScale();

    init();

    // Nothing but these wakes the program: no idle or timer callback, so it
    // sleeps between input events and redisplay requests.
    glutDisplayFunc(displayFcn);
    glutReshapeFunc(winReshapeFcn);
    glutKeyboardFunc(keyboardFcn);
    glutSpecialFunc(specialKeyFcn);
    glutMouseFunc(mouseFcn);
    glutMotionFunc(mouseMoving);

    glutMainLoop();
    return 0;
}
