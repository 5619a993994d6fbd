// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Test support: a private X server, the program under test on it, its window's
// pixels, and input sent through XTest as a real mouse and keyboard would.
//
// Every end-to-end test makes its own XServer, so no window of an earlier test
// is ever found and the user's display is never touched.
#pragma once

#include "image.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Xlib's own types, declared without its header: Xlib's macros (None, Bool,
// Status, ...) clash with test frameworks. Key symbols come from
// <X11/keysym.h>, which defines nothing else. The reserved name is Xlib's.
struct _XDisplay; // NOLINT(bugprone-reserved-identifier)
using Display = _XDisplay;
using Window = unsigned long;

namespace fvtest {

using std::chrono::milliseconds;

// No window: what findWindow gives when none appeared in time.
constexpr Window noWindow = 0;

// The viewer's executable: $FLAG_VIEWER_BIN if set, else the one this build made.
std::string viewerPath();

// A wait for the viewer, stretched by $FLAG_VIEWER_TEST_TIME_SCALE (a whole
// number; 1 when unset) where it runs slower than natively, under an
// emulator. The waits below stretch theirs themselves.
milliseconds patience(milliseconds wait);

// The program of this name on the PATH, or the name itself when none is found.
std::string which(const std::string& name);

// Xvfb on a free display number, with one screen of the given size.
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
    // abstract name (xsession.cpp): closed once the server has ended, or when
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
    pid_t pid_ = -1;
};

// What an X server leaves in /tmp when it is killed before it can clear up:
// its lock file, /tmp/.X<n>-lock, which names its process, and its socket,
// /tmp/.X11-unix/X<n>. Both keep display n taken for every other user, who
// cannot remove them, and compositors try only the first few dozen numbers
// for their Xwayland.
//
// The lock files in /tmp that name one of these processes.
std::vector<std::string> xLocksOf(const std::vector<pid_t>& processes);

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

struct Geometry {
    int x = 0; // client area's top-left corner, in root coordinates
    int y = 0;
    int width = 0;
    int height = 0;
};

// The client area of the top-level window with this title, once it is mapped;
// noWindow on time-out. That is the top-level window itself, or the one window
// it holds: Wine draws into a child window, inside a frame of its own when it
// manages its windows itself.
Window findWindow(Display* dpy, const std::string& title, milliseconds timeout = milliseconds(10000));
// The window's children that are mapped and viewable.
std::vector<Window> viewableChildren(Display* dpy, Window w);
// The title of the top-level window that w is, or is in.
std::string windowTitle(Display* dpy, Window w);
Geometry windowGeometry(Display* dpy, Window w);
// The geometry of that top-level window: the client area's own, or its frame's.
Geometry topLevelGeometry(Display* dpy, Window w);

// The window's current pixels, top row first.
Image grab(Display* dpy, Window w);

// The width x height rectangle of a window's pixels at (x, y), top row first;
// an empty image when it does not lie wholly on the window.
Image grabRect(Display* dpy, Window w, int x, int y, int width, int height);

// Grabs until done(image) holds or the timeout passes; the last image grabbed
// is left in *last. Pictures change only when the program has drawn, so tests
// poll instead of sleeping.
bool waitForPicture(Display* dpy, Window w, const std::function<bool(const Image&)>& done,
                    milliseconds timeout = milliseconds(5000), Image* last = nullptr);
// The same, for a picture read some other way: a window as a compositor
// shows it, say.
bool waitForPicture(const std::function<Image()>& grabPicture, const std::function<bool(const Image&)>& done,
                    milliseconds timeout = milliseconds(5000), Image* last = nullptr);

// Input through XTest. Positions are in the window's own pixels.
void movePointer(Display* dpy, Window w, int x, int y);
void pressButton(Display* dpy, unsigned button);
void releaseButton(Display* dpy, unsigned button);
void pressKey(Display* dpy, unsigned long keysym);
void releaseKey(Display* dpy, unsigned long keysym);
void tapKey(Display* dpy, unsigned long keysym);

// The part of a program's standard error that a sanitizer wrote (AddressSanitizer,
// LeakSanitizer, UndefinedBehaviorSanitizer), or "" when there is none. Tests
// of a sanitized build fail on any.
std::string sanitizerReport(const std::string& stderrText);

// Window manager's part, done by hand: there is no window manager. Both act on
// the top-level window, as a window manager does; the size is the client area's.
void closeWindow(Display* dpy, Window w); // WM_DELETE_WINDOW, as a close button sends
void resizeWindow(Display* dpy, Window w, int width, int height);

// The screen's X resources, as a desktop or xrdb sets them: the root window's
// RESOURCE_MANAGER property, as text. Set before a program starts, it is what
// the program reads.
void setResources(Display* dpy, const std::string& text);
// The same property holding integers instead, which no desktop writes.
void setResourcesAsIntegers(Display* dpy);

} // namespace fvtest
