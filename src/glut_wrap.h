// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// One place that knows where the platform keeps the GLUT header.
#pragma once

#ifdef __APPLE__
#include <GLUT/glut.h>
#else
#include <GL/glut.h>
#endif
