// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The real viewer on its own X server, turned with a mouse and keyboard driven
// through XTest: drags with each button, the arrow keys tapped and held, the
// space bar, keys that must change nothing, and resizes. What cannot be seen
// from outside (a second press re-anchoring the drag, say) is in the unit
// tests; long storms of input are in the robustness tests.
#include "flag_model.h"
#include "key_events.h"
#include "view_checks.h"
#include "xsession.h"

#include <X11/keysym.h>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fvtest {
namespace {

constexpr const char* title = "Showing National Flag";

// At 300 x 266 a turn of one degree moves the flag's edges by less than a
// pixel, and pixels that near an edge are not judged, so the picture cannot
// tell neighbouring angles apart. At 800 x 800, with both angles some 30 to 50
// degrees from face-on, one degree more or less on either axis changes the
// colour of hundreds of judged pixels: there the picture gives the angles
// exactly. The default screen holds the window at that size.
constexpr int large = 800;

struct Point {
    int x;
    int y;
};

class Controls : public testing::Test {
  protected:
    XServer x;
    Program viewer{x, viewerPath()};
    Window window = noWindow;
    int width = 300;
    int height = 266;

    void SetUp() override
    {
        window = findWindow(dpy(), title);
        if (window == noWindow) {
            const std::optional<int> status = viewer.waitExit(milliseconds(0));
            FAIL() << "no window; the viewer "
                   << (!status ? std::string("still runs")
                       : WIFEXITED(*status) ? "exited with status " + std::to_string(WEXITSTATUS(*status))
                                            : "was killed by signal " + std::to_string(WTERMSIG(*status)))
                   << ":\n"
                   << viewer.stderrText();
        }
        ASSERT_TRUE(shows(0, 0));
        // There is no window manager: the keyboard follows the pointer.
        pointTo({width / 2, height / 2});
    }

    void TearDown() override
    {
        EXPECT_TRUE(viewer.running()) << viewer.stderrText();
        EXPECT_EQ(sanitizerReport(viewer.stderrText()), "");
    }

    Display* dpy() const
    {
        return x.display();
    }

    View view(int angToX, int angToY) const
    {
        return View{width, height, angToX, angToY};
    }

    // Waits until the picture shows the flag turned by these angles.
    testing::AssertionResult shows(int angToX, int angToY, Image* picture = nullptr)
    {
        return waitForView(dpy(), window, view(angToX, angToY), picture);
    }

    // As shows(), and the picture fits no view one degree off on either axis,
    // so the angles are exactly these.
    testing::AssertionResult showsExactly(int angToX, int angToY)
    {
        return waitForExactView(dpy(), window, view(angToX, angToY));
    }

    void pointTo(Point p)
    {
        movePointer(dpy(), window, p.x, p.y);
    }

    void tap(unsigned long keysym, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            tapKey(dpy(), keysym);
        }
    }

    // Resizes the window as a window manager would, and waits for the flag,
    // turned by these angles, in the new viewport.
    testing::AssertionResult resize(int w, int h, int angToX, int angToY)
    {
        resizeWindow(dpy(), window, w, h);
        width = w;
        height = h;
        return shows(angToX, angToY);
    }

    // Presses the button at the route's first point, moves through the rest
    // and releases it, waiting after every move until the flag, from
    // (angToX, angToY), has turned by the pointer's movement since the press.
    testing::AssertionResult drag(unsigned button, const std::vector<Point>& route, int angToX, int angToY)
    {
        pointTo(route.front());
        pressButton(dpy(), button);
        for (std::size_t i = 1; i < route.size(); ++i) {
            pointTo(route[i]);
            testing::AssertionResult turned =
                shows(angToX + route[i].y - route.front().y, angToY + route[i].x - route.front().x);
            if (!turned) {
                releaseButton(dpy(), button);
                return turned << " after move " << i << " of the drag with button " << button;
            }
        }
        releaseButton(dpy(), button);
        return testing::AssertionSuccess();
    }
};

// Every button drags alike.
class DragWithButton : public Controls, public testing::WithParamInterface<unsigned> {};

TEST_P(DragWithButton, TenRightAndFiveDownTurnsFiveAboutXAndTenAboutY)
{
    // Near face-on a few degrees hardly move the flag's edges; from 30 and 40
    // degrees one degree more or less shows.
    ASSERT_TRUE(resize(large, large, 0, 0));
    tap(XK_Down, 30);
    tap(XK_Right, 40);
    ASSERT_TRUE(shows(30, 40));
    ASSERT_TRUE(drag(GetParam(), {{400, 400}, {402, 401}, {405, 402}, {407, 404}, {410, 405}}, 30, 40));
    EXPECT_TRUE(showsExactly(35, 50));
}

INSTANTIATE_TEST_SUITE_P(Buttons, DragWithButton, testing::Values(1u, 2u, 3u),
                         [](const testing::TestParamInfo<unsigned>& i) {
                             return "Button" + std::to_string(i.param);
                         });

// The route does not matter, even out past the window's edge: only where
// the drag ends.
TEST_F(Controls, WindingDragAddsUpToItsDisplacement)
{
    ASSERT_TRUE(resize(large, large, 0, 0));
    // Back and forth on both axes, once out past the window's left edge,
    // ending 40 right of and 30 below the press.
    ASSERT_TRUE(
        drag(1,
             {{300, 300}, {330, 290}, {360, 320}, {-40, 350}, {340, 350}, {310, 345}, {350, 330}, {340, 330}},
             0, 0));
    EXPECT_TRUE(showsExactly(30, 40));
}

// A second button during a drag re-anchors it; releasing either ends it, and
// motion with the other one still held turns nothing.
struct TwoButtons {
    const char* name;
    unsigned first;
    unsigned second;
    unsigned releasedFirst;
};

class SecondButton : public Controls, public testing::WithParamInterface<TwoButtons> {};

TEST_P(SecondButton, ReleasingOneStopsTheDrag)
{
    const TwoButtons& c = GetParam();
    const unsigned other = c.releasedFirst == c.first ? c.second : c.first;
    ASSERT_TRUE(resize(large, large, 0, 0));

    pointTo({300, 300});
    pressButton(dpy(), c.first);
    pointTo({320, 315});
    ASSERT_TRUE(shows(15, 20));
    pressButton(dpy(), c.second);
    pointTo({340, 330});
    ASSERT_TRUE(showsExactly(30, 40));

    releaseButton(dpy(), c.releasedFirst);
    pointTo({390, 380});
    pointTo({250, 420});
    pointTo({350, 400});
    releaseButton(dpy(), other);
    // Handled after all the motion above.
    tap(XK_Left, 5);
    EXPECT_TRUE(showsExactly(30, 35));
}

INSTANTIATE_TEST_SUITE_P(Pairs, SecondButton,
                         testing::Values(TwoButtons{"ReleaseTheSecond", 1, 3, 3},
                                         TwoButtons{"ReleaseTheFirst", 2, 1, 2}),
                         [](const testing::TestParamInfo<TwoButtons>& i) {
                             return std::string(i.param.name);
                         });

// Arrow keys pressed and released as fast as the server takes them, one
// burst after another, with the angles expected after each burst.
struct Burst {
    unsigned long key;
    int presses;
    int angToX;
    int angToY;
};

struct Bursts {
    const char* name{};
    std::vector<Burst> bursts;
};

class ArrowBursts : public Controls, public testing::WithParamInterface<Bursts> {};

TEST_P(ArrowBursts, EveryPressTurnsOneDegree)
{
    ASSERT_TRUE(resize(large, large, 0, 0));
    const auto& bursts = GetParam().bursts;
    for (std::size_t i = 0; i < bursts.size(); ++i) {
        const Burst& b = bursts[i];
        tap(b.key, b.presses);
        if (i + 1 < bursts.size()) {
            ASSERT_TRUE(shows(b.angToX, b.angToY)) << "after burst " << i;
        } else {
            EXPECT_TRUE(showsExactly(b.angToX, b.angToY));
        }
    }
}

// Angles are never wrapped, and the picture of 400 is that of 40.
INSTANTIATE_TEST_SUITE_P(
    Keys, ArrowBursts,
    testing::Values(Bursts{"Right400Up30", {{XK_Right, 400, 0, 400}, {XK_Up, 30, -30, 400}}},
                    Bursts{"Down390Left35", {{XK_Down, 390, 390, 0}, {XK_Left, 35, 390, -35}}}),
    [](const testing::TestParamInfo<Bursts>& i) { return std::string(i.param.name); });

// An arrow key held down while the server repeats it: the flag turns one
// degree for each press the window is sent, the first and every repeat. How
// fast the server repeats is its own affair; only the count matters.
TEST_F(Controls, HeldArrowTurnsOneDegreePerPressTheWindowIsSent)
{
    ASSERT_TRUE(resize(large, large, 0, 0));
    // Turned about X first, so that the picture shows the sign about Y.
    tap(XK_Up, 35);
    ASSERT_TRUE(shows(-35, 0));

    KeyPressCounter counter(dpy(), window);
    setAutoRepeat(dpy(), 100, 10);
    pressKey(dpy(), XK_Left);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (counter.presses(XK_Left) < 30 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(5));
    }
    releaseKey(dpy(), XK_Left);
    const int held = counter.presses(XK_Left);
    if (held < 2) {
        GTEST_SKIP() << "this X server does not repeat keys held through XTest";
    }

    // Top up with taps to an angle the picture can pin down: any press lost
    // or doubled shows as a degree off.
    const int taps = ((40 - held) % 360 + 360) % 360;
    tap(XK_Left, taps);
    ASSERT_EQ(counter.presses(XK_Left), held + taps);
    EXPECT_TRUE(showsExactly(-35, -(held + taps))) << held << " presses held, " << taps << " tapped";
}

TEST_F(Controls, SpaceDuringADragResetsAndTheDragGoesOnFromFaceOn)
{
    ASSERT_TRUE(resize(large, large, 0, 0));
    pointTo({300, 300});
    pressButton(dpy(), 1);
    pointTo({325, 320});
    ASSERT_TRUE(shows(20, 25));
    tap(XK_space);
    ASSERT_TRUE(shows(0, 0));
    // On from where the pointer was when the space bar went down: no jump.
    pointTo({345, 335});
    ASSERT_TRUE(shows(15, 20));
    pointTo({365, 350});
    EXPECT_TRUE(showsExactly(30, 40));
    releaseButton(dpy(), 1);
}

// Keys other than the arrows and the space bar leave the angles alone, and
// none of them ends the program.
struct OtherKey {
    const char* name;
    unsigned long key;
};

class OtherKeys : public Controls, public testing::WithParamInterface<OtherKey> {};

TEST_P(OtherKeys, LeaveTheAnglesAndTheProgramRunning)
{
    ASSERT_TRUE(resize(large, large, 0, 0));
    tap(XK_Down, 30);
    tap(XK_Right, 40);
    ASSERT_TRUE(showsExactly(30, 40));
    tap(GetParam().key, 3);
    // Handled after the key: what it shows is the key's effect plus one degree.
    tap(XK_Left);
    EXPECT_TRUE(showsExactly(30, 39));
    EXPECT_TRUE(viewer.running());
}

INSTANTIATE_TEST_SUITE_P(Keys, OtherKeys,
                         // A letter and a control character reach the keyboard
                         // handler, a function key and a modifier the special one.
                         testing::Values(OtherKey{"q", XK_q}, OtherKey{"Escape", XK_Escape},
                                         OtherKey{"F1", XK_F1}, OtherKey{"ControlL", XK_Control_L}),
                         [](const testing::TestParamInfo<OtherKey>& i) { return std::string(i.param.name); });

TEST_F(Controls, KeysAndDragsAddUp)
{
    ASSERT_TRUE(resize(large, large, 0, 0));
    // Any step off by a degree leaves the last picture a degree off.
    ASSERT_TRUE(drag(1, {{300, 300}, {320, 315}, {340, 330}}, 0, 0));
    tap(XK_Up, 65);
    ASSERT_TRUE(shows(-35, 40));
    ASSERT_TRUE(drag(3, {{500, 500}, {490, 500}, {510, 505}, {510, 500}}, -35, 40));
    tap(XK_Left, 5);
    ASSERT_TRUE(shows(-35, 45));
    tap(XK_Down, 70);
    EXPECT_TRUE(showsExactly(35, 45));
}

// A resize keeps the angles: the next frame shows them in the new viewport,
// stretched to its shape, and input goes on from them.
TEST_F(Controls, ResizeKeepsTheAngles)
{
    tap(XK_Down, 30);
    tap(XK_Right, 40);
    ASSERT_TRUE(shows(30, 40));
    ASSERT_TRUE(resize(900, 600, 30, 40));
    ASSERT_TRUE(showsExactly(30, 40));
    tap(XK_Right, 5);
    EXPECT_TRUE(showsExactly(30, 45));
}

} // namespace
} // namespace fvtest
