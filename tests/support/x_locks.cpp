// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "x_locks.h"

#include "program.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

#ifndef FLAG_VIEWER_X_LOCKS
#define FLAG_VIEWER_X_LOCKS "tests/support/x-locks.sh"
#endif

namespace fvtest {

std::vector<std::string> xLocksOf(const std::vector<pid_t>& processes)
{
    std::vector<std::string> args{"-c", ". \"$0\" && x_locks_of \"$@\"", FLAG_VIEWER_X_LOCKS};
    std::transform(processes.begin(), processes.end(), std::back_inserter(args),
                   [](pid_t pid) { return std::to_string(pid); });
    Program reader(std::vector<std::string>{}, which("sh"), args);
    const std::optional<int> status = reader.waitExit(milliseconds(10000));
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        throw std::runtime_error("x-locks.sh could not read the X lock files: " + reader.stderrText());
    }
    std::istringstream lines(reader.stdoutText());
    std::vector<std::string> named;
    for (std::string line; std::getline(lines, line);) {
        named.push_back(line);
    }
    return named;
}

} // namespace fvtest
