// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The viewer's state: every variable the handlers share, defined once here.
//
// GLUT calls the handlers one at a time on the one thread, so nothing here is
// locked. The settings are compiled-in values that never change after start-up;
// the rest is the view that input turns.
#pragma once

// A point on the flag plane, in flag units.
struct Point {
    float x;
    float y;
};

// Window client size in logical pixels as asked for at start-up, then the
// latest size in the screen's pixels that the reshape handler was given.
inline int winWidth = 300;
inline int winHeight = 266;

// The view volume spans -1.5 * range ... 1.5 * range on every axis.
inline int range = 1;

// Vertices of the sun disc's outline; at most the capacity of pts.
inline int sides = 24;

// Single-precision pi, from which the outline's angles are computed.
inline float PI = 3.1415927f;

// Radius of the sun disc, in flag units.
inline float radius = 0.125f;

// The sun disc's outline: entries 0 ... sides - 1 are filled by init(), the
// rest stay zero.
inline Point pts[50] = {};

// Pointer position at the last drag step, in the window's logical pixels
// (origin top-left, y down). Meaningful only while rotating is true.
inline int prevX = 0;
inline int prevY = 0;

// The flag's rotation about the screen's X and Y axes, in whole degrees.
// Never wrapped: 360 draws the same picture as 0.
inline int angToX = 0;
inline int angToY = 0;

// True while a mouse button is held, so that drag motion turns the flag.
inline bool rotating = false;

// The screen's pixels to one logical pixel: 1 on a screen at 96 dpi, 2 on one
// scaled to 200 %. Set from the platform at start-up (screen.h), and again
// when the window moves to a screen of another density.
inline double scale = 1.0;
