// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The test's own X server: every end-to-end test makes its own, so no window
// of an earlier test is ever found and the user's display is never touched.
#pragma once

#include "x_types.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace fvtest {

class Program;

// Xvfb on a free display number, with one screen of the given size, started
// by the tests' launcher (xvfb.sh), which ends it with the test process.
class XServer {
  public:
    explicit XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& name() const
    {
        return name_;
    } // ":N"
    Display* display() const
    {
        return dpy_;
    } // the test's own connection
    pid_t pid() const
    {
        return pid_;
    }
    void kill(); // SIGKILL, as a crash would; the test's own connection is closed first

  private:
    // Where the tests share their network namespace with other X servers
    // ($FLAG_VIEWER_TEST_SHARED_NETWORK), the socket that holds the display's
    // abstract name (xserver.cpp): closed once the server has ended, or when
    // the constructor fails.
    struct HeldName {
        int fd = -1;
        HeldName() = default;
        HeldName(const HeldName&) = delete;
        HeldName& operator=(const HeldName&) = delete;
        ~HeldName();
    };
    HeldName held_;
    std::string name_;
    Display* dpy_ = nullptr;
    std::unique_ptr<Program> launcher_; // xvfb.sh, the server's parent
    pid_t pid_ = -1;                    // the server's own process
};

} // namespace fvtest
