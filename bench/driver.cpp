// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Measures the viewer and the baseline from outside, as a user's desktop would
// see them: each on a private Xvfb of the same size, input through XTest, and
// pictures read back from the window. Runs are interleaved, the order turned
// round every round, so that the machine's noise falls on both alike.
//
//   flag-viewer-bench-driver --viewer PATH --baseline PATH --swap-counter LIB
//                            [--rounds N] [--idle-rounds N] [--out DIR]
//
// Prints the table's header and its rows; DIR gets the samples of start-up and
// input latency for the plot.
//
// When a picture shows is taken from XDamage: the server reports each change
// to the window's pixels as it makes it, and the picture read back right after
// tells whether that change completed what was waited for. The driver never
// sleeps to wait for the program, so its resolution is the event's round trip,
// not a polling interval.
#include <X11/Xlib.h>
// Xlib first: the harness declares its types without it.
#include "flag_model.h"
#include "report.h"
#include "state.h"
#include "xsession.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using fvtest::Image;
using fvtest::View;
using std::chrono::milliseconds;

constexpr int screenWidth = 1280;
constexpr int screenHeight = 1024;

// Per round: arrow keys and drag steps, each timed on its own.
constexpr int keySteps = 20;
constexpr int dragSteps = 20;
constexpr int burstEvents = 1000;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The pixels a picture must have: every pixel a pixel away from any edge of
// the flag's regions, with its colour.
struct Expected {
    int width = 0;
    int height = 0;
    std::vector<std::pair<std::size_t, fvtest::Rgb>> pixels;
};

// The viewer draws the flag; the baseline the flag's field alone, so every
// region but the background is its quad's red.
Expected expect(bool flag, const View& view)
{
    Expected e;
    e.width = view.width;
    e.height = view.height;
    const fvtest::Rgb red = fvtest::expectedColour(fvtest::Region::Field);
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            const auto r = fvtest::judgedRegion(view, x, y);
            if (!r) {
                continue;
            }
            const fvtest::Rgb want =
                flag || *r == fvtest::Region::Background ? fvtest::expectedColour(*r) : red;
            e.pixels.emplace_back(static_cast<std::size_t>(y) * view.width + x, want);
        }
    }
    return e;
}

bool shows(const Image& image, const Expected& e, int tolerance = 3)
{
    if (image.width != e.width || image.height != e.height) {
        return false;
    }
    return std::all_of(e.pixels.begin(), e.pixels.end(), [&](const auto& pixel) {
        const std::uint8_t* p = &image.rgb[pixel.first * 3];
        const fvtest::Rgb& want = pixel.second;
        return std::abs(p[0] - want.r) <= tolerance && std::abs(p[1] - want.g) <= tolerance &&
               std::abs(p[2] - want.b) <= tolerance;
    });
}

// The file the preloaded counter adds each glXSwapBuffers to.
class SwapCounter {
  public:
    SwapCounter()
    {
        char name[] = "/tmp/flag-viewer-swaps-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0 || ftruncate(fd, sizeof(std::uint64_t)) != 0) {
            throw std::runtime_error("cannot make the swap counter's file");
        }
        path_ = name;
        void* p = mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (p == MAP_FAILED) {
            throw std::runtime_error("cannot map the swap counter");
        }
        count_ = static_cast<std::uint64_t*>(p);
    }
    ~SwapCounter()
    {
        munmap(count_, sizeof(std::uint64_t));
        unlink(path_.c_str());
    }
    SwapCounter(const SwapCounter&) = delete;
    SwapCounter& operator=(const SwapCounter&) = delete;

    const std::string& path() const
    {
        return path_;
    }
    void reset()
    {
        __atomic_store_n(count_, 0, __ATOMIC_SEQ_CST);
    }
    std::uint64_t value() const
    {
        return __atomic_load_n(count_, __ATOMIC_SEQ_CST);
    }

  private:
    std::string path_;
    std::uint64_t* count_ = nullptr;
};

struct Options {
    std::string viewer;
    std::string baseline;
    std::string swapCounterLib;
    std::string out;
    int rounds = 15;
    int idleRounds = 3;
};

// One program on a server, from its start: its window, a damage report on it,
// and the time its pictures show.
class Session {
  public:
    // The program's window is width x height: the size it opens at on the
    // server's screen, by default the size both programs ask for (state.h).
    Session(const fvtest::XServer& x, const Options& o, const SwapCounter& swaps, bool viewer,
            int width = winWidth, int height = winHeight)
        : dpy_(x.display()), viewer_(viewer), width_(width), height_(height)
    {
        int error = 0;
        if (XDamageQueryExtension(dpy_, &damageEvent_, &error) == False) {
            throw std::runtime_error("no XDamage on " + x.name());
        }
        // Every window the program creates is announced, so that the damage
        // report is in place before anything is drawn.
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, False);

        // The counter is preloaded into the program only, not the server.
        setenv("LD_PRELOAD", o.swapCounterLib.c_str(), 1);
        setenv("FLAG_VIEWER_SWAP_COUNTER", swaps.path().c_str(), 1);
        started_ = Clock::now();
        program_ = std::make_unique<fvtest::Program>(x, viewer ? o.viewer : o.baseline);
        unsetenv("LD_PRELOAD");
        unsetenv("FLAG_VIEWER_SWAP_COUNTER");

        const auto deadline = started_ + std::chrono::seconds(20);
        while (window_ == 0) {
            XEvent e;
            if (!nextEvent(deadline, &e)) {
                throw std::runtime_error("no window appeared: " + program_->stderrText());
            }
            if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(dpy_) &&
                e.xcreatewindow.override_redirect == False) {
                window_ = e.xcreatewindow.window;
            }
        }
        damage_ = XDamageCreate(dpy_, window_, XDamageReportNonEmpty);
        XSelectInput(dpy_, DefaultRootWindow(dpy_), NoEventMask);
        XSync(dpy_, False);
    }

    ~Session()
    {
        if (damage_ != 0) {
            XDamageDestroy(dpy_, damage_);
        }
        program_.reset();
        XSync(dpy_, False);
        // Drop whatever the ended program's window still reported.
        while (XPending(dpy_) > 0) {
            XEvent e;
            XNextEvent(dpy_, &e);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Clock::time_point started() const
    {
        return started_;
    }
    fvtest::Program& program()
    {
        return *program_;
    }
    Window window() const
    {
        return window_;
    }
    bool viewer() const
    {
        return viewer_;
    }

    // Clears the damage seen so far, before sending input, so that the
    // first report after it is the input's frame.
    void arm()
    {
        XDamageSubtract(dpy_, damage_, 0, 0);
        XSync(dpy_, False);
        XEvent e;
        while (XCheckTypedEvent(dpy_, damageEvent_ + XDamageNotify, &e) == True) {
        }
        armed_ = true;
    }

    // Waits until the window's picture passes done, and gives the time it
    // showed: when the damage report that came before the passing read-back
    // arrived. Once armed, nothing is read back before the first report, so
    // that the wait adds no work of its own to the server's while the
    // program answers.
    template <class Done> Clock::time_point waitFor(const Done& done, const char* what)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        if (armed_) {
            armed_ = false;
            awaitDamage(deadline, what);
        }
        Clock::time_point mark = Clock::now();
        for (;;) {
            XDamageSubtract(dpy_, damage_, 0, 0);
            const Clock::time_point before = Clock::now();
            last_ = fvtest::grabRect(dpy_, window_, 0, 0, width_, height_);
            if (done(last_)) {
                // A report already queued behind the read-back means a frame
                // landed while it was being made; the picture may be that
                // one, which showed no earlier than the read-back began.
                if (damageQueued()) {
                    mark = before;
                }
                return mark;
            }
            awaitDamage(deadline, what);
            mark = Clock::now();
        }
    }

    Clock::time_point waitForView(const View& view, const char* what)
    {
        const Expected e = expect(viewer_, view);
        return waitFor([&](const Image& i) { return shows(i, e); }, what);
    }

    // Waits for any change from the last picture read back.
    Clock::time_point waitForChange(const char* what)
    {
        const Image before = last_;
        return waitFor([&](const Image& i) { return i.width > 0 && i.rgb != before.rgb; }, what);
    }

    const Image& last() const
    {
        return last_;
    }

    // Whether any damage arrives within the time; for checking that a burst's
    // frames have all come.
    bool quietFor(milliseconds time)
    {
        arm();
        armed_ = false;
        return !nextDamage(Clock::now() + time);
    }

  private:
    bool nextEvent(Clock::time_point deadline, XEvent* e)
    {
        for (;;) {
            if (XPending(dpy_) > 0) {
                XNextEvent(dpy_, e);
                return true;
            }
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return false;
            }
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
        }
    }

    bool nextDamage(Clock::time_point deadline)
    {
        XEvent e;
        while (nextEvent(deadline, &e)) {
            if (e.type == damageEvent_ + XDamageNotify) {
                return true;
            }
        }
        return false;
    }

    void awaitDamage(Clock::time_point deadline, const char* what)
    {
        if (!nextDamage(deadline)) {
            throw std::runtime_error(std::string("timed out waiting for ") + what + " of the " +
                                     (viewer_ ? "viewer" : "baseline"));
        }
    }

    bool damageQueued()
    {
        XEvent e;
        return XCheckTypedEvent(dpy_, damageEvent_ + XDamageNotify, &e) == True;
    }

    Display* dpy_;
    bool viewer_;
    int width_;
    int height_;
    int damageEvent_ = 0;
    Clock::time_point started_;
    std::unique_ptr<fvtest::Program> program_;
    Window window_ = 0;
    Damage damage_ = 0;
    bool armed_ = false;
    Image last_;
};

struct Samples {
    std::vector<double> startup;
    std::vector<double> key;
    std::vector<double> scaledStartup;
    std::vector<double> scaledKey;
    std::vector<double> drag;
    std::vector<double> burst;
    std::vector<double> frames;
    std::vector<double> rss;
    std::vector<double> idle;
};

// Root coordinates of a point of the window: the window stays where it
// opened, so input needs no query of its place on the way.
struct Origin {
    int x = 0;
    int y = 0;
};

void moveTo(Display* dpy, Origin o, int x, int y)
{
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), o.x + x, o.y + y, CurrentTime);
    XFlush(dpy);
}

// The right arrow, keySteps times, each press timed to the picture it makes;
// the view turns with them.
void timeArrowKeys(Display* dpy, Session& session, View& view, std::vector<double>& samples)
{
    const KeyCode right = XKeysymToKeycode(dpy, XK_Right);
    for (int i = 0; i < keySteps; ++i) {
        session.arm();
        const auto sent = Clock::now();
        XTestFakeKeyEvent(dpy, right, True, CurrentTime);
        XFlush(dpy);
        view.angToY += 1;
        samples.push_back(msBetween(sent, session.waitForChange("an arrow key's picture")));
        XTestFakeKeyEvent(dpy, right, False, CurrentTime);
        XFlush(dpy);
    }
    session.waitForView(view, "the view after the arrow keys");
}

void measureRound(const fvtest::XServer& x, const Options& o, SwapCounter& swaps, bool viewer, Samples& s)
{
    Display* dpy = x.display();
    swaps.reset();
    Session session(x, o, swaps, viewer);

    View view;
    const auto shown = session.waitForView(view, "the first frame");
    s.startup.push_back(msBetween(session.started(), shown));
    s.rss.push_back(static_cast<double>(session.program().residentKb()) / 1024.0);

    const fvtest::Geometry g = fvtest::windowGeometry(dpy, session.window());
    const Origin origin{g.x, g.y};

    // A drag turns the flag away from face-on first: there a turn of one
    // degree moves its edges by less than a pixel.
    int px = 150;
    int py = 133;
    moveTo(dpy, origin, px, py);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XFlush(dpy);
    px += 40;
    py += 20;
    moveTo(dpy, origin, px, py);
    view.angToY += 40;
    view.angToX += 20;
    session.waitForView(view, "the drag's picture");

    for (int i = 0; i < dragSteps; ++i) {
        const int dx = i % 2 == 0 ? 3 : -2;
        session.arm();
        const auto sent = Clock::now();
        px += dx;
        moveTo(dpy, origin, px, py);
        view.angToY += dx;
        s.drag.push_back(msBetween(sent, session.waitForChange("a drag step's picture")));
    }
    session.waitForView(view, "the view after the drag");
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);

    timeArrowKeys(dpy, session, view, s.key);

    // The burst: a fast sweep to the right, one pixel per event, and a last
    // event that also moves down far enough that no picture of the sweep can
    // pass for the final one.
    px = 20;
    moveTo(dpy, origin, px, py);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XSync(dpy, False);
    session.quietFor(milliseconds(20));
    session.arm();
    const std::uint64_t before = swaps.value();
    const auto sent = Clock::now();
    for (int i = 1; i < burstEvents; ++i) {
        XTestFakeMotionEvent(dpy, DefaultScreen(dpy), origin.x + px + i, origin.y + py, CurrentTime);
    }
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), origin.x + px + burstEvents, origin.y + py + 25,
                         CurrentTime);
    XFlush(dpy);
    view.angToY += burstEvents;
    view.angToX += 25;
    s.burst.push_back(msBetween(sent, session.waitForView(view, "the burst's final picture")));
    if (!session.quietFor(milliseconds(100))) {
        throw std::runtime_error("frames still came after the burst's final picture");
    }
    // The preloaded counter in the viewer's process has moved on since
    // `before`; cppcheck takes the two reads for the same value.
    // cppcheck-suppress duplicateExpression
    s.frames.push_back(static_cast<double>(swaps.value() - before));
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
}

// On a screen at 200 % (Xft.dpi 192), where both programs open at 600 x 532:
// start-up, and arrow keys once the flag is turned from face-on.
void measureScaledRound(const Options& o, SwapCounter& swaps, bool viewer, Samples& s)
{
    fvtest::XServer x(screenWidth, screenHeight);
    Display* dpy = x.display();
    fvtest::setResources(dpy, "Xft.dpi:\t192\n");
    swaps.reset();
    Session session(x, o, swaps, viewer, 2 * winWidth, 2 * winHeight);
    View view{2 * winWidth, 2 * winHeight};
    s.scaledStartup.push_back(
        msBetween(session.started(), session.waitForView(view, "the first frame at 200 %")));

    const fvtest::Geometry g = fvtest::windowGeometry(dpy, session.window());
    moveTo(dpy, Origin{g.x, g.y}, view.width / 2, view.height / 2);
    const KeyCode down = XKeysymToKeycode(dpy, XK_Down);
    for (int i = 0; i < 20; ++i) {
        XTestFakeKeyEvent(dpy, down, True, CurrentTime);
        XTestFakeKeyEvent(dpy, down, False, CurrentTime);
    }
    XFlush(dpy);
    view.angToX = 20;
    session.waitForView(view, "the view turned by the arrow keys at 200 %");
    timeArrowKeys(dpy, session, view, s.scaledKey);
}

// Both programs idle side by side, each on a server of its own, for the same
// five seconds.
void measureIdle(const Options& o, const SwapCounter& viewerSwaps, const SwapCounter& baselineSwaps, Samples& viewer,
                 Samples& base)
{
    fvtest::XServer xv(screenWidth, screenHeight);
    fvtest::XServer xb(screenWidth, screenHeight);
    Session v(xv, o, viewerSwaps, true);
    Session b(xb, o, baselineSwaps, false);
    v.waitForView(View{}, "the first frame");
    b.waitForView(View{}, "the first frame");
    const long v0 = v.program().cpuTicks();
    const long b0 = b.program().cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    viewer.idle.push_back(static_cast<double>(v.program().cpuTicks() - v0));
    base.idle.push_back(static_cast<double>(b.program().cpuTicks() - b0));
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--viewer") {
            o.viewer = value;
        } else if (name == "--baseline") {
            o.baseline = value;
        } else if (name == "--swap-counter") {
            o.swapCounterLib = value;
        } else if (name == "--rounds") {
            o.rounds = std::max(1, std::atoi(value.c_str()));
        } else if (name == "--idle-rounds") {
            o.idleRounds = std::max(0, std::atoi(value.c_str()));
        } else if (name == "--out") {
            o.out = value;
        } else {
            throw std::runtime_error("unknown option " + name);
        }
    }
    if (o.viewer.empty() || o.baseline.empty() || o.swapCounterLib.empty()) {
        throw std::runtime_error("--viewer, --baseline and --swap-counter are needed");
    }
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options o = parse(argc, argv);
        SwapCounter swaps;
        SwapCounter otherSwaps;
        Samples viewer;
        Samples base;
        {
            // A round that counts for nothing first: the very first start
            // fills Mesa's shader cache, which every later one reads.
            fvtest::XServer x(screenWidth, screenHeight);
            Samples scratch;
            measureRound(x, o, swaps, true, scratch);
            measureRound(x, o, swaps, false, scratch);
        }
        for (int round = 0; round < o.rounds; ++round) {
            fvtest::XServer x(screenWidth, screenHeight);
            const bool viewerFirst = round % 2 == 0;
            measureRound(x, o, swaps, viewerFirst, viewerFirst ? viewer : base);
            measureRound(x, o, swaps, !viewerFirst, viewerFirst ? base : viewer);
            measureScaledRound(o, swaps, viewerFirst, viewerFirst ? viewer : base);
            measureScaledRound(o, swaps, !viewerFirst, viewerFirst ? base : viewer);
        }
        for (int round = 0; round < o.idleRounds; ++round) {
            measureIdle(o, swaps, otherSwaps, viewer, base);
        }

        using fvbench::Row;
        fvbench::printHeader(std::cout);
        fvbench::printRow(std::cout,
                          Row{"start-up to the first frame (ms)", "<= 1.05", viewer.startup, base.startup});
        fvbench::printRow(std::cout, Row{"arrow key to picture (ms)", "<= 1.05", viewer.key, base.key, 3});
        fvbench::printRow(std::cout, Row{"start-up to the first frame at 200 %, 600 x 532 (ms)", "<= 1.05",
                                         viewer.scaledStartup, base.scaledStartup});
        fvbench::printRow(std::cout, Row{"arrow key to picture at 200 %, 600 x 532 (ms)", "<= 1.05",
                                         viewer.scaledKey, base.scaledKey, 3});
        fvbench::printRow(std::cout, Row{"drag step to picture (ms)", "<= 1.05", viewer.drag, base.drag, 3});
        fvbench::printRow(std::cout,
                          Row{"1000 motion events to the final picture (ms)", "", viewer.burst, base.burst});
        fvbench::printRow(std::cout, Row{"frames drawn for 1000 motion events", "well below 1000",
                                         viewer.frames, base.frames, 0, false});
        fvbench::printRow(
            std::cout, Row{"resident memory after the first frame (MiB)", "<= 1.02", viewer.rss, base.rss});
        fvbench::printRow(std::cout,
                          Row{"CPU ticks while idle for 5 s", "0", viewer.idle, base.idle, 0, false});

        if (!o.out.empty()) {
            fvbench::writeDistribution(o.out + "/startup.dat", viewer.startup, base.startup);
            fvbench::writeDistribution(o.out + "/key.dat", viewer.key, base.key);
            fvbench::writeDistribution(o.out + "/drag.dat", viewer.drag, base.drag);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "flag-viewer-bench-driver: " << e.what() << "\n";
        return 1;
    }
}
