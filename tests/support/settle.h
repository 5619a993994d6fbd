// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The wait before a program's idleness is measured. For GoogleTest tests.
#pragma once

#include "xsession.h"

#include <chrono>
#include <thread>

namespace fvtest {

// Lets start-up's last work settle: late events, and Mesa's threads storing
// the first frame's shaders, come later on a busy machine. Settled is 300 ms
// without a run or a nanosecond on a CPU; a program that never settles (an
// idle callback) is measured all the same once the limit has passed.
// Returns the activity to measure from.
inline Program::Activity settledActivity(const Program& program, milliseconds limit = milliseconds(5000))
{
    const auto settleBy = std::chrono::steady_clock::now() + patience(limit);
    Program::Activity before = program.activity();
    for (;;) {
        std::this_thread::sleep_for(milliseconds(300));
        const Program::Activity now = program.activity();
        const bool settled = now.runs == before.runs && now.cpuNs == before.cpuNs;
        if (settled || std::chrono::steady_clock::now() > settleBy) {
            return now;
        }
        before = now;
    }
}

} // namespace fvtest
