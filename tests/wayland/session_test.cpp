// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The real viewer in three Wayland compositors, GNOME's mutter, KDE's KWin and
// sway, each nested on the test's own Xvfb (or headless, where the compositor
// can no longer be nested: see compositor.h). The viewer is an X client of the
// compositor's Xwayland, as on a Wayland desktop; its window is judged as the
// compositor shows it, and turned with a mouse and keyboard whose every event
// passes through the compositor (headless, through its Xwayland alone). The
// same cases run in each.
#include "compositor.h"
#include "flag_model.h"
#include "settle.h"
#include "view_checks.h"
#include "xsession.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fvtest {
namespace {

constexpr const char* title = "Showing National Flag";

// As in the X11 controls tests: at 800 x 800, with both angles some 30 to 50
// degrees from face-on, the picture gives the angles exactly.
constexpr int large = 800;

// A compositor redraws its output after the client has drawn; on a busy
// machine with two cores that takes longer than on a bare X server.
constexpr milliseconds pictureTimeout{10000};

struct Point {
    int x;
    int y;
};

class Session : public testing::TestWithParam<Shell> {
  protected:
    XServer x;
    std::unique_ptr<Compositor> compositor;
    std::unique_ptr<Program> viewer;
    Window window = noWindow;
    // The window the viewer asks for: its size and place.
    int width = 300;
    int height = 266;
    int requestedX = 100;
    int requestedY = 100;

    void SetUp() override
    {
        // A compositor that is not installed skips its cases, naming it, so
        // that they are seen not to have run (./test.sh fails on it).
        const std::string program = programOf(GetParam());
        if (which(program).find('/') == std::string::npos) {
            GTEST_SKIP() << "Wayland compositor missing: no " << program << " on the PATH (Debian: "
                         << packageOf(GetParam()) << ")";
        }
        try {
            compositor = std::make_unique<Compositor>(x, GetParam());
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        beforeViewer();
        viewer = compositor->start(viewerPath());
        window = compositor->findClient(title);
        ASSERT_NE(window, noWindow) << "no window; the viewer " << (viewer->running() ? "runs" : "ended")
                                    << ":\n"
                                    << viewer->stderrText() << "\n"
                                    << shellName(GetParam()) << ":\n"
                                    << compositor->log();
        compositor->parkPointer();
        ASSERT_TRUE(shows(0, 0));
    }

    void TearDown() override
    {
        if (viewer) {
            EXPECT_EQ(sanitizerReport(viewer->stderrText()), "");
        }
        // The session, ended, leaves nothing in /tmp that would keep its
        // Xwayland's display numbers from the next session, or from another
        // user, who cannot remove them.
        viewer.reset();
        if (compositor) {
            const std::vector<std::string> left = xLocksOf(compositor->end());
            EXPECT_TRUE(left.empty()) << "the ended session left lock files in /tmp:\n  "
                                      << testing::PrintToString(left);
        }
    }

    // What must be set on the compositor's Xwayland before the viewer starts.
    virtual void beforeViewer()
    {
    }

    Grab picture() const
    {
        return [this] { return compositor->grab(window); };
    }

    View view(int angToX, int angToY) const
    {
        return View{width, height, angToX, angToY};
    }

    testing::AssertionResult shows(int angToX, int angToY)
    {
        return showsWithin(picture(), view(angToX, angToY), pictureTimeout);
    }

    testing::AssertionResult showsExactly(int angToX, int angToY)
    {
        return showsExactlyWithin(picture(), view(angToX, angToY), pictureTimeout);
    }

    // The client area where the compositor puts a window of this size that
    // asked to be at (requestedX, requestedY). mutter and KWin put its
    // frame's corner there, as the ICCCM's north-west gravity has it; sway
    // centres a floating window's client area on the output, whatever it
    // asked for, so there the place tells nothing of the viewer.
    Point expectedPlace() const
    {
        if (GetParam() == Shell::Sway) {
            return {(compositor->width() - width) / 2, (compositor->height() - height) / 2};
        }
        const Frame f = compositor->frame(window);
        return {requestedX + f.left, requestedY + f.top};
    }

    // The client area as it opened: this size, where the compositor puts
    // it, with the flag face-on.
    void expectOpened(int clientWidth, int clientHeight)
    {
        const Geometry g = compositor->geometry(window);
        EXPECT_EQ(g.width, clientWidth);
        EXPECT_EQ(g.height, clientHeight);
        expectAskedPlace();
        const Point place = expectedPlace();
        EXPECT_EQ(g.x, place.x) << "where " << shellName(GetParam()) << " put the window";
        EXPECT_EQ(g.y, place.y) << "where " << shellName(GetParam()) << " put the window";
        EXPECT_TRUE(shows(0, 0));
    }

    // The place the viewer asked for, as its size hints tell every window
    // manager: the one check of its place that holds in sway too.
    void expectAskedPlace() const
    {
        XSizeHints hints{};
        long supplied = 0;
        ASSERT_NE(XGetWMNormalHints(compositor->xwayland(), window, &hints, &supplied), 0)
            << "the window has no WM_NORMAL_HINTS";
        ASSERT_NE(hints.flags & (USPosition | PPosition), 0) << "the window asks for no place";
        EXPECT_EQ(hints.x, requestedX) << "the place the viewer asked for";
        EXPECT_EQ(hints.y, requestedY) << "the place the viewer asked for";
    }

    // The window made large through the compositor, the flag still face-on.
    testing::AssertionResult enlarge()
    {
        compositor->requestSize(window, large, large);
        width = large;
        height = large;
        return shows(0, 0);
    }

    void tap(unsigned long keysym, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            tapKey(compositor->input(), keysym);
        }
    }

    void pointTo(Point p)
    {
        compositor->movePointer(window, p.x, p.y);
    }

    // A drag as a hand makes it, not faster than the compositor follows:
    // the pointer comes in over a few moves, and each move, the press and
    // the release waits until the window's server has it from the
    // compositor (before then mutter may send a press elsewhere, and sway a
    // pixel off). Then the pointer is moved off the window again: mutter
    // draws it into the picture.
    testing::AssertionResult drag(unsigned button, const std::vector<Point>& route)
    {
        auto reached = [&](Point at, unsigned held) {
            pointTo(at);
            return compositor->waitForPointer(window, at.x, at.y, held);
        };
        auto lost = [](const char* what, Point at) {
            return testing::AssertionFailure()
                   << "the window never had the " << what << " at (" << at.x << ", " << at.y << ")";
        };
        const Point start = route.front();
        const Point entry[] = {
            {start.x + 12, start.y + 9}, {start.x + 6, start.y + 4}, {start.x + 2, start.y + 1}, start};
        const auto* const missed =
            std::find_if(std::begin(entry), std::end(entry), [&](Point at) { return !reached(at, 0); });
        if (missed != std::end(entry)) {
            return lost("pointer", *missed);
        }
        pressButton(compositor->input(), button);
        if (!compositor->waitForPointer(window, start.x, start.y, button)) {
            return lost("press", start);
        }
        for (std::size_t i = 1; i < route.size(); ++i) {
            if (!reached(route[i], button)) {
                releaseButton(compositor->input(), button);
                return lost("drag", route[i]);
            }
        }
        releaseButton(compositor->input(), button);
        if (!compositor->waitForPointer(window, route.back().x, route.back().y, 0)) {
            return lost("release", route.back());
        }
        compositor->parkPointer();
        return testing::AssertionSuccess();
    }
};

TEST_P(Session, OpensTitled300x266AtTheCompositorsPlaceAndFaceOn)
{
    // The window was found by its title, among the clients the compositor
    // lists on its Xwayland.
    expectOpened(300, 266);
    EXPECT_TRUE(viewer->running());
    EXPECT_EQ(viewer->stderrText(), "");
}

// Each button in turn, each drag going on from where the last one left the
// flag, and each in other directions.
TEST_P(Session, DragsWithEachButtonTurnADegreeAPixel)
{
    ASSERT_TRUE(enlarge());
    tap(XK_Down, 30);
    tap(XK_Right, 40);
    ASSERT_TRUE(showsExactly(30, 40));
    ASSERT_TRUE(drag(1, {{400, 400}, {403, 402}, {407, 404}, {410, 405}}));
    ASSERT_TRUE(showsExactly(35, 50));
    ASSERT_TRUE(drag(2, {{500, 300}, {490, 305}, {480, 310}}));
    ASSERT_TRUE(showsExactly(45, 30));
    ASSERT_TRUE(drag(3, {{300, 500}, {302, 495}, {305, 485}}));
    EXPECT_TRUE(showsExactly(30, 35));
}

TEST_P(Session, ArrowsTurnADegreeAPress)
{
    ASSERT_TRUE(enlarge());
    tap(XK_Down, 35);
    tap(XK_Right, 45);
    ASSERT_TRUE(showsExactly(35, 45));
    tap(XK_Up, 5);
    tap(XK_Left, 3);
    EXPECT_TRUE(showsExactly(30, 42));
}

TEST_P(Session, SpacePutsTheFlagBackFaceOn)
{
    ASSERT_TRUE(enlarge());
    tap(XK_Down, 30);
    tap(XK_Right, 40);
    ASSERT_TRUE(drag(1, {{400, 400}, {410, 405}}));
    ASSERT_TRUE(showsExactly(35, 50));
    tap(XK_space);
    ASSERT_TRUE(shows(0, 0));
    // From face-on, not from where it was.
    tap(XK_Down, 30);
    tap(XK_Right, 40);
    EXPECT_TRUE(showsExactly(30, 40));
}

// As on a bare X server: once drawn, none of the viewer's threads is put on
// a CPU while nothing happens, whatever the compositor does meanwhile.
TEST_P(Session, SleepsWhileNothingHappens)
{
    const Program::Activity before = settledActivity(*viewer);
    std::this_thread::sleep_for(milliseconds(3000));
    const Program::Activity after = viewer->activity();
    EXPECT_EQ(after.runs - before.runs, 0) << "times put on a CPU while idle";
    EXPECT_EQ(after.cpuNs - before.cpuNs, 0) << "nanoseconds on a CPU while idle";
    EXPECT_TRUE(viewer->running());
}

// Alt+F4 in mutter and KWin, `swaymsg kill` in sway: the compositor asks the
// window to close, and the viewer ends as a normal exit.
TEST_P(Session, ClosingThroughTheCompositorEndsTheProcessWithStatusZero)
{
    compositor->closeWindow(window);
    const auto status = viewer->waitExit(milliseconds(10000));
    ASSERT_TRUE(status.has_value()) << "still running after the compositor closed the window";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(viewer->stdoutText(), "");
}

const auto shells = testing::ValuesIn(allShells);

std::string nameOf(const testing::TestParamInfo<Shell>& i)
{
    return shellName(i.param);
}

INSTANTIATE_TEST_SUITE_P(Compositors, Session, shells, nameOf);

// Xft.dpi 192 on the compositor's Xwayland, as a desktop sets it for a screen
// at twice the density: the window twice as large each way, at twice the
// place, the same picture at that size, and a drag of two pixels a degree.
class HighDensity : public Session {
  protected:
    void beforeViewer() override
    {
        compositor->setXftDpi(192);
        width = 600;
        height = 532;
        requestedX = 200;
        requestedY = 200;
    }
};

TEST_P(HighDensity, AtXftDpi192TheWindowIsRightSizedAndExact)
{
    expectOpened(600, 532);

    tap(XK_Down, 30);
    tap(XK_Right, 40);
    ASSERT_TRUE(showsExactly(30, 40));
    // Every step an odd number of pixels, half a logical pixel over or
    // under: a handler that divides and rounds each step by itself, not the
    // pointer's place, ends degrees off.
    ASSERT_TRUE(drag(1, {{300, 260}, {303, 261}, {308, 264}, {315, 267}, {320, 270}}));
    EXPECT_TRUE(showsExactly(35, 50));
    EXPECT_EQ(viewer->stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(Compositors, HighDensity, shells, nameOf);

} // namespace
} // namespace fvtest
