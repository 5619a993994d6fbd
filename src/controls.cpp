// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "controls.h"

#include "glut_wrap.h"
#include "screen.h"
#include "state.h"

void mouseFcn(int /*button*/, int state, int x, int y)
{
    if (state == GLUT_DOWN) {
        // A press re-anchors the drag, even during one.
        rotating = true;
        prevX = toLogicalPixels(x);
        prevY = toLogicalPixels(y);
    } else if (state == GLUT_UP) {
        // A release ends the drag even if another button is still held.
        rotating = false;
    }
}

void mouseMoving(int x, int y)
{
    if (!rotating) {
        return;
    }
    // A degree a logical pixel. Each step is measured from the last one's
    // rounded position, so the steps add up to the whole drag's movement and
    // no fraction of a degree is lost or gained, however many steps it takes.
    const int lx = toLogicalPixels(x);
    const int ly = toLogicalPixels(y);
    const int dx = lx - prevX;
    const int dy = ly - prevY;
    prevX = lx;
    prevY = ly;
    angToY += dx;
    angToX += dy;
    glutPostRedisplay();
}

void keyboardFcn(unsigned char key, int /*x*/, int /*y*/)
{
    if (key == ' ') {
        angToY = 0;
        angToX = 0;
    }
    glutPostRedisplay();
}

void specialKeyFcn(int key, int /*x*/, int /*y*/)
{
    switch (key) {
    case GLUT_KEY_LEFT:
        --angToY;
        break;
    case GLUT_KEY_UP:
        --angToX;
        break;
    case GLUT_KEY_RIGHT:
        ++angToY;
        break;
    case GLUT_KEY_DOWN:
        ++angToX;
        break;
    default:
        break;
    }
    glutPostRedisplay();
}
