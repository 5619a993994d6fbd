// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// How long the tests wait. Tests poll with a deadline rather than sleep.
#pragma once

#include <chrono>

namespace fvtest {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A wait for the viewer, stretched by $FLAG_VIEWER_TEST_TIME_SCALE (a whole
// number; 1 when unset) where it runs slower than natively, under an
// emulator. The waits of the harness stretch theirs themselves.
milliseconds patience(milliseconds wait);

// The pause between two looks of a poll.
void pollPause();

} // namespace fvtest
