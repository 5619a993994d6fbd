// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "scene.h"

#include "glut_wrap.h"
#include "state.h"

#include <cmath>

void init()
{
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();

    // The angles are worked in double precision from the single-precision PI,
    // and each coordinate is rounded to float as it is stored.
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * i * PI / sides;
        pts[i].x = static_cast<float>(radius * std::cos(a));
        pts[i].y = static_cast<float>(radius * std::sin(a));
    }
}

void displayFcn()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Rx * Ry: the flag turns about its own vertical axis, then about the
    // screen's horizontal one.
    glRotatef(static_cast<float>(angToX), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(angToY), 0.0f, 1.0f, 0.0f);
    showFlag();
    glutSwapBuffers();
}

void showFlag()
{
    glPushMatrix();

    glBegin(GL_QUADS);
    glColor3f(fieldColour[0], fieldColour[1], fieldColour[2]);
    for (const auto& c : fieldCorners) {
        glVertex3f(c[0], c[1], 0.0f);
    }
    glColor3f(cantonColour[0], cantonColour[1], cantonColour[2]);
    for (const auto& c : cantonCorners) {
        glVertex3f(c[0], c[1], 0.0f);
    }
    glEnd();

    glTranslatef(sunCentre[0], sunCentre[1], 0.0f);

    glColor3f(sunColour[0], sunColour[1], sunColour[2]);
    glBegin(GL_POLYGON);
    for (int i = 0; i < sides; ++i) {
        glVertex3f(pts[i].x, pts[i].y, 0.0f);
    }
    glEnd();

    // The turns accumulate: the first ray points at 30 degrees, the last
    // at 360.
    for (int i = 0; i < rayCount; ++i) {
        glRotatef(rayStepDegrees, 0.0f, 0.0f, 1.0f);
        glBegin(GL_TRIANGLE_FAN);
        for (const auto& v : rayFan) {
            glVertex3f(v[0], v[1], 0.0f);
        }
        glEnd();
    }

    glPopMatrix();
    glFlush();
}

void winReshapeFcn(int width, int height)
{
    // A fixed cube with no aspect correction: the flag stretches with the
    // window and, at most sqrt(2) from the origin, is never clipped.
    // The bound is worked in single precision and handed to GL as a double.
    const double bound = static_cast<double>(static_cast<float>(range) * 1.5f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-bound, bound, -bound, bound, -bound, bound);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);

    winWidth = width;
    winHeight = height;
    glutPostRedisplay();
}
