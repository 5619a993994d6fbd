#include "baseline.h"

#include <GL/glut.h>

namespace baseline {

namespace {

// The turning state, kept like the viewer's: whole degrees and the last
// pointer position of a drag.
int angX = 0;
int angY = 0;
int prevX = 0;
int prevY = 0;
bool rotating = false;

} // namespace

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
    // The turns are kept so that input changes the picture as it does the
    // viewer's; the quad is what the viewer would draw first.
    glRotatef(static_cast<float>(angX), 1.0f, 0.0f, 0.0f);
    glRotatef(static_cast<float>(angY), 0.0f, 1.0f, 0.0f);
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

void keyboard(unsigned char key, int /*x*/, int /*y*/)
{
    if (key == ' ') {
        angX = 0;
        angY = 0;
    }
    glutPostRedisplay();
}

void special(int key, int /*x*/, int /*y*/)
{
    switch (key) {
    case GLUT_KEY_LEFT:
        --angY;
        break;
    case GLUT_KEY_UP:
        --angX;
        break;
    case GLUT_KEY_RIGHT:
        ++angY;
        break;
    case GLUT_KEY_DOWN:
        ++angX;
        break;
    default:
        break;
    }
    glutPostRedisplay();
}

void mouse(int /*button*/, int state, int x, int y)
{
    if (state == GLUT_DOWN) {
        rotating = true;
        prevX = x;
        prevY = y;
    } else if (state == GLUT_UP) {
        rotating = false;
    }
}

void motion(int x, int y)
{
    if (!rotating) {
        return;
    }
    angY += x - prevX;
    angX += y - prevY;
    prevX = x;
    prevY = y;
    glutPostRedisplay();
}

} // namespace baseline
