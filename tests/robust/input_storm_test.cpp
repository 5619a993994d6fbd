// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The real viewer under floods of input sent through XTest as fast as it
// goes: the angles come out exact, and the window is still responsive after.
#include "flag_model.h"
#include "xcontrol.h"
#include "xsession.h"

#include <X11/keysym.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace fvtest {
namespace {

constexpr const char* title = "Showing National Flag";

// At 300 x 266 the picture cannot tell angles one degree apart; at this size
// one degree moves the flag's edges by several pixels away from 0 and 90.
constexpr int side = 1000;

std::string describe(const Image& image, const View& view)
{
    return probeFlag(image, view).firstMismatch;
}

struct LargeWindow {
    XServer x{1400, 1400};
    Program viewer{x, viewerPath()};
    Window window = noWindow;

    LargeWindow()
    {
        autoRepeatOff(x.display());
        window = findWindow(x.display(), title);
        if (window == noWindow) {
            return;
        }
        // The first frame first: a resize that overtakes it can leave, now
        // and then, that frame drawn for the new size into the old-size
        // buffer on screen until the next redraw.
        Image last;
        if (!waitForPicture(
                x.display(), window, [](const Image& i) { return showsView(i, View{}); }, milliseconds(10000),
                &last)) {
            ADD_FAILURE() << "no first frame: " << describe(last, View{});
        }
        resizeWindow(x.display(), window, side, side);
        const View faceOn{side, side, 0, 0};
        if (!waitForPicture(
                x.display(), window, [&](const Image& i) { return showsView(i, faceOn); },
                milliseconds(10000), &last)) {
            ADD_FAILURE() << "not face-on at " << side << " x " << side << ": " << describe(last, faceOn);
        }
        movePointer(x.display(), window, side / 2, side / 2);
    }
};

// The picture shows exactly these angles: it matches them, and it matches none
// of the views a degree away on either axis.
void expectExactly(const LargeWindow& s, int angToX, int angToY, milliseconds timeout)
{
    const View want{side, side, angToX, angToY};
    Image last;
    ASSERT_TRUE(waitForPicture(
        s.x.display(), s.window, [&](const Image& i) { return showsView(i, want); }, timeout, &last))
        << "angToX " << angToX << ", angToY " << angToY << ": " << describe(last, want);
    for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const View near{side, side, angToX + dx, angToY + dy};
        const ProbeResult p = probeFlag(last, near);
        EXPECT_FALSE(p.ok) << "the picture also passes for angToX " << near.angToX << ", angToY "
                           << near.angToY;
    }
}

// Space after the storm brings the flag face-on at once: nothing of the storm
// is still queued. "At once" allows for judging a large picture or two, which
// a sanitized build on a busy machine makes slow; a backlog of the storm's
// events would take far longer.
void expectAnswersSpaceAtOnce(LargeWindow& s)
{
    tapKey(s.x.display(), XK_space);
    const View faceOn{side, side, 0, 0};
    Image last;
    EXPECT_TRUE(waitForPicture(
        s.x.display(), s.window, [&](const Image& i) { return showsView(i, faceOn); }, milliseconds(5000),
        &last))
        << describe(last, faceOn);
    EXPECT_TRUE(s.viewer.running());
    EXPECT_EQ(sanitizerReport(s.viewer.stderrText()), "");
}

TEST(InputStorm, TenThousandMotionEventsInOneDragAddUpToTheirDisplacement)
{
    LargeWindow s;
    ASSERT_NE(s.window, noWindow) << s.viewer.stderrText();

    // A random walk over the window that ends 37 pixels right of and 23 below
    // the press point: whatever the route, that is the turn.
    const int startX = side / 2;
    const int startY = side / 2;
    const int endX = startX + 37;
    const int endY = startY + 23;
    std::mt19937 random(6);
    std::uniform_int_distribution<int> step(-40, 40);
    auto clamp = [](int v) { return std::clamp(v, 20, side - 20); };

    movePointer(s.x.display(), s.window, startX, startY);
    pressButton(s.x.display(), 1);
    int x = startX;
    int y = startY;
    constexpr int events = 10000;
    for (int i = 1; i < events; ++i) {
        int nx = x;
        int ny = y;
        // The server reports no motion for a move to where the pointer already is.
        while (nx == x && ny == y) {
            nx = clamp(x + step(random));
            ny = clamp(y + step(random));
        }
        if (i == events - 1 && nx == endX && ny == endY) {
            --nx;
        }
        x = nx;
        y = ny;
        movePointer(s.x.display(), s.window, x, y);
    }
    ASSERT_FALSE(x == endX && y == endY);
    movePointer(s.x.display(), s.window, endX, endY);
    releaseButton(s.x.display(), 1);

    expectExactly(s, endY - startY, endX - startX, milliseconds(10000));
    expectAnswersSpaceAtOnce(s);
}

TEST(InputStorm, HundredsOfKeyPressesTurnTheFlagExactly)
{
    LargeWindow s;
    ASSERT_NE(s.window, noWindow) << s.viewer.stderrText();

    // Arrows that net 52 degrees about Y and -31 about X, with keys that only
    // redraw mixed in, in a shuffled order.
    std::vector<unsigned long> keys;
    auto add = [&](unsigned long keysym, int times) { keys.insert(keys.end(), times, keysym); };
    add(XK_Right, 300);
    add(XK_Left, 248);
    add(XK_Up, 231);
    add(XK_Down, 200);
    add(XK_a, 40);
    add(XK_Escape, 20);
    add(XK_F1, 20);
    add(XK_Page_Up, 20);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(6));

    for (unsigned long k : keys) {
        tapKey(s.x.display(), k);
    }

    expectExactly(s, -31, 52, milliseconds(10000));
    expectAnswersSpaceAtOnce(s);
}

} // namespace
} // namespace fvtest
