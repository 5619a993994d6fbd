// flag-viewer: shows a stylised national flag (a red field, a dark-blue
// upper-left quarter and a white sun of twelve rays) and lets the user turn it
// in three dimensions.
//
//   drag with any mouse button   turn the flag, one degree per pixel
//   arrow keys                   turn it one degree at a time
//   space                        put it back face-on
//
// The command line goes to GLUT, which takes the options it knows (-display,
// -sync, ...); the window's place and size are the program's own.
#include "controls.h"
#include "glut_wrap.h"
#include "scene.h"
#include "state.h"

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(winWidth, winHeight);
    glutCreateWindow("Showing National Flag");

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
