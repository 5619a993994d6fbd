// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// What the current GLUT window shows on the X server, read back through X
// rather than GL, so that the check sees the frame that was presented.
#pragma once

#include "image.h"

namespace fvtest {

// The width x height rectangle at the window's lower-left corner, where a
// viewport of that size at (0, 0) draws; top row first.
Image presented(int width, int height);

} // namespace fvtest
