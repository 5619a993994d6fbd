// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Rotation controls: GLUT input handlers that turn the flag.
//
//   drag with any button   one degree per logical pixel: right turns about Y,
//                          down about X
//   arrow keys             one degree per press
//   space                  back to face-on
#pragma once

// Any button pressed starts a drag from the press point; any release ends it.
void mouseFcn(int button, int state, int x, int y);

// Pointer motion with a button held.
void mouseMoving(int x, int y);

// Ordinary keys: space resets the view; every key redraws.
void keyboardFcn(unsigned char key, int x, int y);

// Special keys: the arrows turn the flag; every special key redraws.
void specialKeyFcn(int key, int x, int y);
