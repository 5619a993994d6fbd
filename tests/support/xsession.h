// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Test support: a private X server, the program under test on it, its window's
// pixels, and input sent through XTest as a real mouse and keyboard would.
// Each part has a header of its own; this one brings them all.
#pragma once

#include "grab.h"
#include "program.h"
#include "timing.h"
#include "windows.h"
#include "x_locks.h"
#include "x_resources.h"
#include "x_types.h"
#include "xserver.h"
#include "xtest_input.h"
