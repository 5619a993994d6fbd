// flag-viewer-baseline: the viewer's start-up, event wiring and input handlers
// around a frame of one quad, for the benchmarks to compare the viewer with.
#include "baseline.h"
#include "controls.h"
#include "glut_wrap.h"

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
    glutKeyboardFunc(keyboardFcn);
    glutSpecialFunc(specialKeyFcn);
    glutMouseFunc(mouseFcn);
    glutMotionFunc(mouseMoving);

    glutMainLoop();
    return 0;
}
