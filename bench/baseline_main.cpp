// flag-viewer-baseline: the viewer's start-up and event wiring around a frame
// of one quad, for the benchmarks to compare the viewer with.
#include "baseline.h"

#include <GL/glut.h>

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(baseline::initialWidth, baseline::initialHeight);
    glutCreateWindow(baseline::title);

    baseline::init();

    glutDisplayFunc(baseline::display);
    glutReshapeFunc(baseline::reshape);
    glutKeyboardFunc(baseline::keyboard);
    glutSpecialFunc(baseline::special);
    glutMouseFunc(baseline::mouse);
    glutMotionFunc(baseline::motion);

    glutMainLoop();
    return 0;
}
