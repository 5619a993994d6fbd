// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The server's key auto-repeat, and the key presses a window is sent, seen
// from the test's own connection. The server sends a window's key events to
// every client that selects them, so the test sees exactly what the viewer
// was sent.
#pragma once

#include "xsession.h"

#include <map>

namespace fvtest {

// Makes every key that repeats start repeating after delayMs held, then
// repeat every intervalMs, for the whole server.
void setAutoRepeat(Display* dpy, unsigned delayMs, unsigned intervalMs);

class KeyPressCounter {
  public:
    // Counts from now on the key presses sent to w.
    KeyPressCounter(Display* dpy, Window w);
    KeyPressCounter(const KeyPressCounter&) = delete;
    KeyPressCounter& operator=(const KeyPressCounter&) = delete;

    // Presses of the key sent to the window so far, up to the last request
    // this connection made: events the server made before handling a request
    // reach the connection before that request's reply.
    int presses(unsigned long keysym);

  private:
    Display* dpy_;
    Window window_;
    std::map<unsigned, int> byKeycode_;
};

} // namespace fvtest
