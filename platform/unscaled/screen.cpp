// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The screen's scale where the platform scales the program's pixels itself:
// the web page, whose canvas is sized in CSS pixels with a drawing buffer at
// the screen's density (web/), and macOS, whose GLUT works in points.
#include "screen.h"

void noteScreenOptions(int /*argc*/, char** /*argv*/)
{
}

// The page and the desktop outlive the program.
void endWithScreen()
{
}

double screenScale()
{
    return 1.0;
}

void followScreenScale()
{
}
