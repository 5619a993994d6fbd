// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// A bare GLUT program that starts up as the viewer does at 100 % on a display
// that stays: the same GLUT calls with the same values, in the same order, up
// to the event loop (without the viewer's scaling of the window to the
// screen's density, or its own handler for a lost display), and a frame that
// only clears the window. Run with a command line and the viewer's name as
// argv[0], it shows what GLUT itself makes of that line, so the command-line
// tests need not know GLUT's options or its messages.
#include "glut_wrap.h"

namespace {

void display()
{
    // Green, a colour no window shows before its first frame, so that a
    // test can see this one drawn.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(300, 266);
    glutCreateWindow("Showing National Flag");
    glutDisplayFunc(display);
    glutMainLoop();
    return 0;
}
