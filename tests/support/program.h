// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The programs a test starts: the viewer and the tools around it, with their
// output collected and their use of the machine read.
#pragma once

#include "timing.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fvtest {

class XServer;

// The viewer's executable: $FLAG_VIEWER_BIN if set, else the one this build made.
std::string viewerPath();

// The program of this name on the PATH, or the name itself when none is found.
std::string which(const std::string& name);

// A process started with DISPLAY set to a server; standard output and error
// are collected. The destructor kills it if it still runs. Its argv[0] is the
// path, or argv0 when one is given.
class Program {
  public:
    Program(const XServer& x, const std::string& path, const std::vector<std::string>& args = {},
            const std::string& argv0 = {});
    // Started with these additions to the test's environment ("NAME=value"),
    // for a server the test did not start itself: DISPLAY and what else its
    // clients need. Its standard input is /dev/null, or the descriptor input.
    Program(const std::vector<std::string>& env, const std::string& path,
            const std::vector<std::string>& args = {}, const std::string& argv0 = {}, int input = -1);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const
    {
        return pid_;
    }
    bool running();
    // The wait status once the process has ended within the timeout.
    std::optional<int> waitExit(milliseconds timeout);
    std::string stderrText();
    std::string stdoutText();
    // CPU ticks (user + system) the process has used so far.
    long cpuTicks() const;
    // What the scheduler has given all the process's threads so far: time on
    // a CPU, and how many times one was put on a CPU. A thread asleep gets
    // neither, so any timer, idle callback or polling loop shows in both.
    // Throws, naming the file, when the kernel's account cannot be read.
    struct Activity {
        long long cpuNs = 0;
        long long runs = 0;
    };
    Activity activity() const;
    // Resident set size in kB.
    long residentKb() const;

  private:
    void drain();
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::string out_;
    std::string err_;
    std::optional<int> status_;
};

// The part of a program's standard error that a sanitizer wrote (AddressSanitizer,
// LeakSanitizer, UndefinedBehaviorSanitizer), or "" when there is none. Tests
// of a sanitized build fail on any.
std::string sanitizerReport(const std::string& stderrText);

} // namespace fvtest
