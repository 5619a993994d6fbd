// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "xserver.h"

#include "program.h"
#include "timing.h"

#include <X11/extensions/XTest.h>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef FLAG_VIEWER_XVFB_LAUNCHER
#define FLAG_VIEWER_XVFB_LAUNCHER "tests/support/xvfb.sh"
#endif

namespace fvtest {

namespace {

// X errors are expected in tests that break the display on purpose (a window
// that has gone, a grab of a window larger than the screen); they must not
// end the test process the way Xlib's default handler does.
int ignoreXError(Display* /*dpy*/, XErrorEvent* /*error*/)
{
    return 0;
}

int ignoreIOError(Display* /*dpy*/)
{
    // Xlib exits after this returns; a test whose server died is over anyway.
    std::fprintf(stderr, "fvtest: the test's own X connection was lost\n");
    std::_Exit(3);
}

// The launcher's status when the server ended at once, as it does when
// another server holds the display's lock file in /tmp (xvfb.sh).
constexpr int endedAtOnce = 3;

// Xvfb, through the launcher, on the given display or on one it picks
// itself, with a screen of the given size, once it is ready: the launcher,
// the server's process and its display number; nothing when it ended at
// once. With abstract false it listens on no abstract socket. Throws, with
// what the launcher said, when it has not started.
struct Started {
    std::unique_ptr<Program> launcher;
    pid_t pid = -1;
    std::string number;
};
std::optional<Started> startXvfb(const std::string& display, const std::string& screen, bool abstract)
{
    std::vector<std::string> args{FLAG_VIEWER_XVFB_LAUNCHER, "--screen", screen, "--log", "/dev/null"};
    if (!display.empty()) {
        args.insert(args.end(), {"--display", display});
    }
    if (!abstract) {
        args.emplace_back("--no-abstract");
    }
    Started started;
    started.launcher = std::make_unique<Program>(std::vector<std::string>{}, which("bash"), args);
    Program& launcher = *started.launcher;
    // The launcher gives up after 20 s itself.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (launcher.stdoutText().find('\n') == std::string::npos && launcher.running() &&
           Clock::now() < deadline) {
        pollPause();
    }
    std::istringstream line(launcher.stdoutText());
    long pid = 0;
    if (line >> started.number >> pid && pid > 0) {
        started.pid = static_cast<pid_t>(pid);
        return started;
    }
    const std::optional<int> status = launcher.waitExit(milliseconds(0));
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == endedAtOnce) {
        return std::nullopt;
    }
    throw std::runtime_error("Xvfb did not start: " + launcher.stderrText());
}

// Linux's X clients try a display's abstract socket, @/tmp/.X11-unix/X<n>,
// before its socket file in /tmp, and an abstract name is one for every
// process in a network namespace, whatever /tmp each sees. Where the tests
// share their network namespace with X servers whose /tmp is another
// ($FLAG_VIEWER_TEST_SHARED_NETWORK set: autopkgtest's unshare testbed
// shares its host's), a test's clients would reach another server of their
// display's number through that name, and other servers' clients the
// test's. There the test's Xvfb listens on no abstract socket, and its name
// is held instead by a socket bound to it that never listens: a client is
// refused there and goes on to the socket file of its own /tmp, and no
// other X server can take the number. The socket, or -1 when the name is
// taken.
int holdDisplayName(int display)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A leading NUL makes the name abstract; it has no NUL of its own at the end.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

XServer::HeldName::~HeldName()
{
    if (fd >= 0) {
        close(fd);
    }
}

XServer::XServer(int width, int height)
{
    const std::string screen = std::to_string(width) + "x" + std::to_string(height);
    std::optional<Started> started;
    const char* shared = std::getenv("FLAG_VIEWER_TEST_SHARED_NETWORK");
    if (shared == nullptr || *shared == '\0') {
        // Xvfb picks a free display number itself, so that tests running side
        // by side never share a server.
        started = startXvfb("", screen, true);
        if (!started) {
            throw std::runtime_error("Xvfb did not start");
        }
        name_ = ":" + started->number;
    } else {
        // The first display whose name this test can hold and whose lock file
        // no running server holds.
        constexpr int displays = 200;
        for (int number = 0; number < displays && !started; ++number) {
            held_.fd = holdDisplayName(number);
            if (held_.fd < 0) {
                continue;
            }
            started = startXvfb(":" + std::to_string(number), screen, false);
            if (!started) {
                close(held_.fd);
                held_.fd = -1;
            }
            name_ = ":" + std::to_string(number);
        }
        if (!started) {
            throw std::runtime_error("Xvfb did not start on any display from :0 to :" +
                                     std::to_string(displays - 1));
        }
    }
    launcher_ = std::move(started->launcher);
    pid_ = started->pid;

    XSetErrorHandler(ignoreXError);
    XSetIOErrorHandler(ignoreIOError);
    dpy_ = XOpenDisplay(name_.c_str());
    if (dpy_ == nullptr) {
        kill();
        throw std::runtime_error("cannot connect to " + name_);
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(dpy_, &event, &error, &major, &minor) == 0) {
        kill();
        throw std::runtime_error("no XTest on " + name_);
    }
}

XServer::~XServer()
{
    // Ended as a session ends, so that it removes its lock file and socket:
    // a server killed leaves them for the next server on that number to
    // clear, and one not run as root (sway's Xwayland, say) cannot. The
    // launcher ends it so, and exits once it has.
    if (dpy_ != nullptr) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    if (launcher_ && launcher_->running()) {
        ::kill(launcher_->pid(), SIGTERM);
        if (!launcher_->waitExit(milliseconds(5000))) {
            kill();
        }
    }
}

void XServer::kill()
{
    // The test's own connection goes first: used after its server has gone,
    // Xlib would end the whole test process.
    if (dpy_ != nullptr) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        pid_ = -1;
        // The launcher has the server's status, and ends with it.
        launcher_->waitExit(milliseconds(5000));
    }
}

} // namespace fvtest
