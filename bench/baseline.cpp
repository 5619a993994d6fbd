// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "baseline.h"

#include "glut_wrap.h"
#include "state.h"

namespace baseline {

void init()
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The viewer's turns, so that input changes the picture as it does the
    // viewer's; the quad is what the viewer draws first.
    glRotatef(static_cast<float>(angToX), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(angToY), 0.0f, 1.0f, 0.0f);
    glBegin(GL_QUADS);
    glColor3f(quadColour[0], quadColour[1], quadColour[2]);
    glVertex3f(-1.0f, 1.0f, 0.0f);
    glVertex3f(-1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, -1.0f, 0.0f);
    glVertex3f(1.0f, 1.0f, 0.0f);
    glEnd();
    glutSwapBuffers();
}

void reshape(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.5, 1.5, -1.5, 1.5, -1.5, 1.5);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);
    glutPostRedisplay();
}

} // namespace baseline
