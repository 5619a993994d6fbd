// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the header below declares its types without it.
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef FLAG_VIEWER_BUILD_BIN
#define FLAG_VIEWER_BUILD_BIN "flag-viewer"
#endif

namespace fvtest {

namespace {

using Clock = std::chrono::steady_clock;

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

void pause()
{
    std::this_thread::sleep_for(milliseconds(5));
}

// fork + exec of path with the given argument vector (argv[0] included) and
// environment additions; fds[i] becomes fd i in the child for i < fds.size()
// (-1: /dev/null). A child that endsWithTest is sent SIGTERM when the test
// process ends, however it ends.
pid_t spawn(const std::string& path, const std::vector<std::string>& argv,
            const std::vector<std::string>& env, const std::vector<int>& fds, bool endsWithTest = false)
{
    std::vector<char*> args(argv.size() + 1, nullptr);
    std::transform(argv.begin(), argv.end(), args.begin(),
                   [](const std::string& a) { return const_cast<char*>(a.c_str()); });

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool overridden = false;
        for (const auto& add : env) {
            if (entry.compare(0, add.find('=') + 1, add, 0, add.find('=') + 1) == 0) {
                overridden = true;
            }
        }
        if (!overridden) {
            envStrings.push_back(entry);
        }
    }
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> envp(envStrings.size() + 1, nullptr);
    // execve takes char*: the strings' own non-const data().
    std::transform(envStrings.begin(), envStrings.end(), envp.begin(),
                   // cppcheck-suppress constParameterReference
                   [](std::string& e) { return e.data(); });
    // Made before the fork, so that between fork and exec the child only
    // moves descriptors.
    std::vector<int> moved(fds.size());

    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // The test may have ended before the signal was asked for.
        if (endsWithTest && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != test)) {
            std::_Exit(127);
        }
        const int devNull = open("/dev/null", O_RDWR);
        // Move the wanted descriptors above the range first so that dup2 into
        // place cannot clobber one still to be moved.
        std::transform(fds.begin(), fds.end(), moved.begin(),
                       [devNull](int fd) { return fd < 0 ? devNull : fcntl(fd, F_DUPFD, 64); });
        for (std::size_t i = 0; i < moved.size(); ++i) {
            dup2(moved[i], static_cast<int>(i));
        }
        for (int fd = static_cast<int>(moved.size()); fd < 1024; ++fd) {
            close(fd);
        }
        execve(path.c_str(), args.data(), envp.data());
        std::_Exit(127);
    }
    return pid;
}

std::string readAvailable(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
        } else {
            break;
        }
    }
    return out;
}

} // namespace

std::vector<Window> viewableChildren(Display* dpy, Window w)
{
    std::vector<Window> viewable;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, children[i], &a) != 0 && a.map_state == IsViewable) {
                viewable.push_back(children[i]);
            }
        }
        XFree(children);
    }
    return viewable;
}

namespace {

// The child of the root window that w is, or is in.
Window topLevel(Display* dpy, Window w)
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy, w, &root, &parent, &children, &count) == 0) {
            return w;
        }
        XFree(children);
        if (parent == root || parent == None) {
            return w;
        }
        w = parent;
    }
}

// A window manager's message to a window under one of the protocols it
// lists in WM_PROTOCOLS (WM_DELETE_WINDOW, WM_TAKE_FOCUS).
void sendProtocol(Display* dpy, Window w, Atom protocol)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(protocol);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XSync(dpy, False);
}

// What a window manager does for a window it maps: if the window takes part in
// the ICCCM's focus protocol, it is offered the keyboard focus. Wine's windows
// take part, and take keyboard input only once given the focus; freeglut's own
// X11 windows do not, and keep the pointer's focus.
void offerFocus(Display* dpy, Window w)
{
    const Atom takeFocus = XInternAtom(dpy, "WM_TAKE_FOCUS", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool takesPart = false;
    if (XGetWMProtocols(dpy, w, &protocols, &count) != 0) {
        takesPart = std::find(protocols, protocols + count, takeFocus) != protocols + count;
        XFree(protocols);
    }
    if (takesPart) {
        sendProtocol(dpy, w, takeFocus);
    }
}

} // namespace

std::string which(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + '/';
        candidate += name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return name;
}

std::string viewerPath()
{
    const char* bin = std::getenv("FLAG_VIEWER_BIN");
    return bin != nullptr && *bin != '\0' ? bin : FLAG_VIEWER_BUILD_BIN;
}

milliseconds patience(milliseconds wait)
{
    static const long scale = [] {
        const char* text = std::getenv("FLAG_VIEWER_TEST_TIME_SCALE");
        if (text == nullptr || *text == '\0') {
            return 1L;
        }
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*end != '\0' || value < 1 || value > 100) {
            throw std::invalid_argument(std::string("FLAG_VIEWER_TEST_TIME_SCALE is not a whole number from 1 to 100: ") +
                                        text);
        }
        return value;
    }();
    return wait * scale;
}

namespace {

// Xvfb on the given display, or on one it picks itself (-displayfd alone),
// with a screen of the given size, once it is ready, which it says by
// writing the display's number on fd 3: its process and that number, or
// process -1 when it ended without starting, as it does at once when
// another server holds the display's lock file in /tmp. With abstract
// false it listens on no abstract socket. Throws when it has not started
// in 20 s.
struct Started {
    pid_t pid = -1;
    std::string number;
};
Started startXvfb(const std::string& display, const std::string& screen, bool abstract)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const std::string xvfb = which("Xvfb");
    std::vector<std::string> argv{xvfb};
    if (!display.empty()) {
        argv.push_back(display);
    }
    argv.insert(argv.end(), {"-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    if (!abstract) {
        argv.insert(argv.end(), {"-nolisten", "local"});
    }
    // A test killed outright would leave it running.
    Started started;
    started.pid = spawn(xvfb, argv, {}, {-1, -1, -1, fds[1]}, true);
    close(fds[1]);

    bool ended = false;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (started.number.find('\n') == std::string::npos && !ended && Clock::now() < deadline) {
        if (poll(&p, 1, 100) > 0) {
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            ended = n <= 0;
            if (!ended) {
                started.number.append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    close(fds[0]);
    const std::size_t end = started.number.find('\n');
    if (end != std::string::npos) {
        started.number.resize(end);
        return started;
    }
    if (!ended) {
        ::kill(started.pid, SIGKILL);
    }
    waitpid(started.pid, nullptr, 0);
    if (!ended) {
        throw std::runtime_error("Xvfb did not start");
    }
    return {};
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
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* shared = std::getenv("FLAG_VIEWER_TEST_SHARED_NETWORK");
    if (shared == nullptr || *shared == '\0') {
        // Xvfb picks a free display number itself, so that tests running side
        // by side never share a server.
        const Started started = startXvfb("", screen, true);
        if (started.pid < 0) {
            throw std::runtime_error("Xvfb did not start");
        }
        pid_ = started.pid;
        name_ = ":" + started.number;
    } else {
        // The first display whose name this test can hold and whose lock file
        // no running server holds.
        constexpr int displays = 200;
        for (int number = 0; number < displays && pid_ < 0; ++number) {
            held_.fd = holdDisplayName(number);
            if (held_.fd < 0) {
                continue;
            }
            pid_ = startXvfb(":" + std::to_string(number), screen, false).pid;
            if (pid_ < 0) {
                close(held_.fd);
                held_.fd = -1;
            }
            name_ = ":" + std::to_string(number);
        }
        if (pid_ < 0) {
            throw std::runtime_error("Xvfb did not start on any display from :0 to :" +
                                     std::to_string(displays - 1));
        }
    }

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
    // clear, and one not run as root (sway's Xwayland, say) cannot.
    if (dpy_ != nullptr) {
        XCloseDisplay(dpy_);
        dpy_ = nullptr;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                kill();
                return;
            }
            pause();
        }
        pid_ = -1;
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
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

namespace {

// The display number of a lock file's name, /tmp/.X<n>-lock, or -1.
int lockedDisplay(const std::string& name)
{
    const std::string prefix = ".X";
    const std::string suffix = "-lock";
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return -1;
    }
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) {
        return -1;
    }
    return std::stoi(digits);
}

struct XLock {
    pid_t pid = 0; // the process the lock file names
    std::filesystem::path path;
};

// The lock files in /tmp. One still being written, or not an X server's,
// names no process and is left out.
std::vector<XLock> xLocks()
{
    std::vector<XLock> locks;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
        const int display = lockedDisplay(entry.path().filename().string());
        struct stat st {};
        if (display < 0 || lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        // The server writes its process number, right-aligned in ten places.
        std::ifstream in(entry.path());
        long pid = 0;
        if (in >> pid && pid > 0) {
            locks.push_back({static_cast<pid_t>(pid), entry.path()});
        }
    }
    return locks;
}

} // namespace

std::vector<std::string> xLocksOf(const std::vector<pid_t>& processes)
{
    std::vector<std::string> named;
    for (const XLock& lock : xLocks()) {
        if (std::find(processes.begin(), processes.end(), lock.pid) != processes.end()) {
            named.push_back(lock.path.string() + " (process " + std::to_string(lock.pid) + ")");
        }
    }
    return named;
}


Program::Program(const XServer& x, const std::string& path, const std::vector<std::string>& args,
                 const std::string& argv0)
    : Program({"DISPLAY=" + x.name()}, path, args, argv0)
{
}

Program::Program(const std::vector<std::string>& env, const std::string& path,
                 const std::vector<std::string>& args, const std::string& argv0, int input)
{
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> argv{argv0.empty() ? path : argv0};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn(path, argv, env, {input, out[1], err[1]});
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    fcntl(outFd_, F_SETFL, O_NONBLOCK);
    fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

Program::~Program()
{
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(outFd_);
    close(errFd_);
}

void Program::drain()
{
    out_ += readAvailable(outFd_);
    err_ += readAvailable(errFd_);
}

bool Program::running()
{
    if (status_) {
        return false;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        drain();
        return false;
    }
    return true;
}

std::optional<int> Program::waitExit(milliseconds timeout)
{
    const auto deadline = Clock::now() + patience(timeout);
    while (running() && Clock::now() < deadline) {
        drain();
        pause();
    }
    return status_;
}

std::string Program::stderrText()
{
    drain();
    return err_;
}

std::string Program::stdoutText()
{
    drain();
    return out_;
}

long Program::cpuTicks() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
        }
    }
    return utime + stime;
}

Program::Activity Program::activity() const
{
    // Each thread's schedstat: nanoseconds on a CPU, nanoseconds waiting for
    // one, and the number of times it ran. A file that cannot be read throws,
    // naming it: taken as zero, it would make any program look idle.
    Activity total;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code ec;
    std::filesystem::directory_iterator it(tasks, ec);
    if (ec) {
        throw std::runtime_error("cannot read " + tasks.string() + ": " + ec.message());
    }
    int read = 0;
    for (const auto& task : it) {
        const std::filesystem::path path = task.path() / "schedstat";
        std::ifstream in(path);
        long long onCpu = 0;
        long long waiting = 0;
        long long runs = 0;
        if (!(in >> onCpu >> waiting >> runs)) {
            // A thread that has just ended takes its directory with it.
            if (!std::filesystem::exists(task.path())) {
                continue;
            }
            throw std::runtime_error("cannot read " + path.string());
        }
        total.cpuNs += onCpu;
        total.runs += runs;
        ++read;
    }
    if (read == 0) {
        throw std::runtime_error("no thread's schedstat read in " + tasks.string());
    }
    return total;
}

long Program::residentKb() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

std::string windowTitle(Display* dpy, Window w)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(dpy, topLevel(dpy, w), &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

Window findWindow(Display* dpy, const std::string& title, milliseconds timeout)
{
    const auto deadline = Clock::now() + patience(timeout);
    do {
        for (Window found : viewableChildren(dpy, DefaultRootWindow(dpy))) {
            if (windowTitle(dpy, found) != title) {
                continue;
            }
            offerFocus(dpy, found);
            for (auto inner = viewableChildren(dpy, found); inner.size() == 1;
                 inner = viewableChildren(dpy, found)) {
                found = inner.front();
            }
            return found;
        }
        pause();
    } while (Clock::now() < deadline);
    return None;
}

Geometry windowGeometry(Display* dpy, Window w)
{
    Geometry g;
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, w, &a) == 0) {
        return g;
    }
    Window child = 0;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    return g;
}

Geometry topLevelGeometry(Display* dpy, Window w)
{
    return windowGeometry(dpy, topLevel(dpy, w));
}

Image grabRect(Display* dpy, Window w, int x, int y, int width, int height)
{
    Image image;
    if (width <= 0 || height <= 0) {
        return image;
    }
    XImage* xi = XGetImage(dpy, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                           AllPlanes, ZPixmap);
    if (xi == nullptr) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    std::uint8_t* out = image.rgb.data();
    if (xi->bits_per_pixel == 32 && xi->red_mask == 0xff0000 && xi->green_mask == 0xff00 &&
        xi->blue_mask == 0xff) {
        // Xvfb's 24-bit TrueColor: unpacked by shifts, fast enough to poll
        // for a frame.
        for (int row = 0; row < height; ++row) {
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(
                xi->data + static_cast<std::ptrdiff_t>(row) * xi->bytes_per_line);
            for (int col = 0; col < width; ++col) {
                const std::uint32_t p = pixels[col];
                *out++ = static_cast<std::uint8_t>(p >> 16);
                *out++ = static_cast<std::uint8_t>(p >> 8);
                *out++ = static_cast<std::uint8_t>(p);
            }
        }
    } else {
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0) {
                mask >>= 1;
                ++shift;
            }
            const unsigned long v = (pixel >> shift) & mask;
            return static_cast<std::uint8_t>(mask == 0 ? 0 : v * 255 / mask);
        };
        for (int row = 0; row < height; ++row) {
            for (int col = 0; col < width; ++col) {
                const unsigned long p = XGetPixel(xi, col, row);
                *out++ = channel(p, xi->red_mask);
                *out++ = channel(p, xi->green_mask);
                *out++ = channel(p, xi->blue_mask);
            }
        }
    }
    XDestroyImage(xi);
    return image;
}

Image grab(Display* dpy, Window w)
{
    const Geometry g = windowGeometry(dpy, w);
    return grabRect(dpy, w, 0, 0, g.width, g.height);
}

bool waitForPicture(Display* dpy, Window w, const std::function<bool(const Image&)>& done,
                    milliseconds timeout, Image* last)
{
    return waitForPicture([dpy, w] { return grab(dpy, w); }, done, timeout, last);
}

bool waitForPicture(const std::function<Image()>& grabPicture, const std::function<bool(const Image&)>& done,
                    milliseconds timeout, Image* last)
{
    const auto deadline = Clock::now() + patience(timeout);
    for (;;) {
        Image image = grabPicture();
        const bool ok = image.width > 0 && done(image);
        if (last != nullptr) {
            *last = std::move(image);
        }
        if (ok) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pause();
    }
}

void movePointer(Display* dpy, Window w, int x, int y)
{
    const Geometry g = windowGeometry(dpy, w);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), g.x + x, g.y + y, CurrentTime);
    XSync(dpy, False);
}

void pressButton(Display* dpy, unsigned button)
{
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XSync(dpy, False);
}

void releaseButton(Display* dpy, unsigned button)
{
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XSync(dpy, False);
}

void pressKey(Display* dpy, unsigned long keysym)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keysym), True, CurrentTime);
    XSync(dpy, False);
}

void releaseKey(Display* dpy, unsigned long keysym)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, keysym), False, CurrentTime);
    XSync(dpy, False);
}

void tapKey(Display* dpy, unsigned long keysym)
{
    pressKey(dpy, keysym);
    releaseKey(dpy, keysym);
}

std::string sanitizerReport(const std::string& stderrText)
{
    std::istringstream lines(stderrText);
    std::string line;
    std::string report;
    while (std::getline(lines, line)) {
        if (line.find("Sanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos) {
            report += line + "\n";
        }
    }
    return report;
}

void closeWindow(Display* dpy, Window w)
{
    sendProtocol(dpy, topLevel(dpy, w), XInternAtom(dpy, "WM_DELETE_WINDOW", False));
}

void resizeWindow(Display* dpy, Window w, int width, int height)
{
    // A window manager has marked the window it maps as shown (WM_STATE
    // NormalState, ICCCM 4.1.3.1) before it ever resizes it; Wine 10 heeds
    // no resize of a window it leaves to one until it has seen that mark.
    const Window top = topLevel(dpy, w);
    const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, top, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
        Success) {
        XFree(data);
    }
    if (type != wmState) {
        const long normal[] = {NormalState, None};
        XChangeProperty(dpy, top, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(normal),
                        2);
    }
    // A frame around the client area keeps its own size.
    const Geometry client = windowGeometry(dpy, w);
    const Geometry outer = topLevelGeometry(dpy, w);
    XResizeWindow(dpy, top, static_cast<unsigned>(width + outer.width - client.width),
                  static_cast<unsigned>(height + outer.height - client.height));
    XSync(dpy, False);
}

void setResources(Display* dpy, const std::string& text)
{
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    XSync(dpy, False);
}

void setResourcesAsIntegers(Display* dpy)
{
    const long dpi[] = {192, 192};
    XChangeProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(dpi), 2);
    XSync(dpy, False);
}

} // namespace fvtest
