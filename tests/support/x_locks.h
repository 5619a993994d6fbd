// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// What an X server leaves in /tmp when it is killed before it can clear up:
// its lock file, /tmp/.X<n>-lock, which names its process, and its socket,
// /tmp/.X11-unix/X<n>. Both keep display n taken for every other user, who
// cannot remove them, and compositors try only the first few dozen numbers
// for their Xwayland.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace fvtest {

// The lock files in /tmp that name one of these processes, each as
// "PATH (process PID)", read by the tests' one reader of them, x-locks.sh.
std::vector<std::string> xLocksOf(const std::vector<pid_t>& processes);

} // namespace fvtest
