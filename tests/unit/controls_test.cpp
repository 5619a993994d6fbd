// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The rotation controls, and the reshape handler's bookkeeping, driven
// directly against the program state.
//
// The controls' only call into GLUT is glutPostRedisplay. This executable
// defines that function itself, so the controls' calls land here and are
// counted instead of reaching the library (which would end the process, as
// GLUT was never initialised). A redisplay is thus observed, not inferred.
#include "controls.h"
#include "glut_wrap.h"
#include "scene.h"
#include "state.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

int redisplayRequests = 0;

} // namespace

extern "C" void glutPostRedisplay(void)
{
    ++redisplayRequests;
}

namespace {

// GLUT's codes, written out as numbers so that a handler using the wrong
// constant cannot agree with the test by sharing it.
constexpr int buttonDown = 0;
constexpr int buttonUp = 1;
constexpr int keyLeft = 100;
constexpr int keyUp = 101;
constexpr int keyRight = 102;
constexpr int keyDown = 103;

// Everything in the program state that a handler could write.
struct Snapshot {
    int winWidth;
    int winHeight;
    int range;
    int sides;
    int prevX;
    int prevY;
    int angToX;
    int angToY;
    bool rotating;

    bool operator==(const Snapshot& o) const
    {
        return winWidth == o.winWidth && winHeight == o.winHeight && range == o.range && sides == o.sides &&
               prevX == o.prevX && prevY == o.prevY && angToX == o.angToX && angToY == o.angToY &&
               rotating == o.rotating;
    }
};

void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << "{win " << s.winWidth << "x" << s.winHeight << ", range " << s.range << ", sides " << s.sides
        << ", prev (" << s.prevX << ", " << s.prevY << "), angToX " << s.angToX << ", angToY " << s.angToY
        << ", rotating " << std::boolalpha << s.rotating << "}";
}

Snapshot snapshot()
{
    return {winWidth, winHeight, range, sides, prevX, prevY, angToX, angToY, rotating};
}

struct Pos {
    int x;
    int y;
};

class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        resetState();
    }

    // The program's initial state, and no redisplay asked for yet.
    static void resetState()
    {
        winWidth = 300;
        winHeight = 266;
        range = 1;
        sides = 24;
        prevX = 0;
        prevY = 0;
        angToX = 0;
        angToY = 0;
        rotating = false;
        redisplayRequests = 0;
    }

    static void press(int button, Pos p)
    {
        mouseFcn(button, buttonDown, p.x, p.y);
    }

    static void release(int button, Pos p)
    {
        mouseFcn(button, buttonUp, p.x, p.y);
    }

    static void moveTo(Pos p)
    {
        mouseMoving(p.x, p.y);
    }
};

template <class Case> class ControlsTable : public ControlsTest, public ::testing::WithParamInterface<Case> {
};

template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// --- Mouse buttons ----------------------------------------------------------

struct Button {
    const char* name;
    int code;
};

// Table cases print as their names, in test listings and failure messages.
void PrintTo(const Button& c, std::ostream* os)
{
    *os << c.name;
}

// Left, right, and a wheel step, which GLUT reports as a button.
const Button buttons[] = {{"Left", 0}, {"Right", 2}, {"WheelUp", 3}};

struct Transition {
    const char* name;
    int state;
    bool dragging; // before the event
    bool rotatingAfter;
    bool anchoredAtEvent; // prevX/prevY moved to the event's position
};

void PrintTo(const Transition& c, std::ostream* os)
{
    *os << c.name;
}

// clang-format off
const Transition transitions[] = {
    // name                      state       dragging  rotating after  anchored
    {"DownWhenIdle",             buttonDown, false,    true,           true},
    {"DownWhileDragging",        buttonDown, true,     true,           true},
    {"UpWhileDragging",          buttonUp,   true,     false,          false},
    {"UpWhenIdle",               buttonUp,   false,    false,          false},
    {"State2WhenIdle",           2,          false,    false,          false},
    {"State2WhileDragging",      2,          true,     true,           false},
};
// clang-format on

using ButtonCase = std::tuple<Button, Transition>;
using MouseButton = ControlsTable<ButtonCase>;

// Every button acts alike in every transition.
TEST_P(MouseButton, ChangesOnlyTheDragStateAndNeverRedraws)
{
    const Button& b = std::get<0>(GetParam());
    const Transition& t = std::get<1>(GetParam());
    const Pos before{40, 60};
    const Pos event{123, 77};
    angToX = 15;
    angToY = -8;
    prevX = before.x;
    prevY = before.y;
    rotating = t.dragging;
    Snapshot expected = snapshot();
    expected.rotating = t.rotatingAfter;
    if (t.anchoredAtEvent) {
        expected.prevX = event.x;
        expected.prevY = event.y;
    }

    mouseFcn(b.code, t.state, event.x, event.y);

    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(redisplayRequests, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, MouseButton,
                         ::testing::Combine(::testing::ValuesIn(buttons), ::testing::ValuesIn(transitions)),
                         [](const ::testing::TestParamInfo<ButtonCase>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

// --- Drags ------------------------------------------------------------------

TEST_F(ControlsTest, MotionWhileIdleChangesNothing)
{
    struct Setup {
        const char* name;
        void (*prepare)();
    };
    const Setup setups[] = {
        {"before any input", [] {}},
        {"after press and release",
         [] {
             press(0, {10, 10});
             moveTo({30, 20});
             release(0, {30, 20});
         }},
        {"after a release alone",
         [] {
             release(2, {5, 5});
         }},
        {"after an unknown button state", [] { mouseFcn(0, 2, 50, 50); }},
    };
    const Pos motions[] = {{0, 0}, {299, 265}, {150, 1}, {-40, 500}, {100000, -100000}};
    for (const auto& s : setups) {
        SCOPED_TRACE(s.name);
        resetState();
        s.prepare();
        const Snapshot before = snapshot();
        redisplayRequests = 0;
        for (const auto& m : motions) {
            moveTo(m);
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(redisplayRequests, 0);
    }
}

struct RouteCase {
    std::string name;
    Pos press{};
    std::vector<Pos> route; // motion events, in order
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

using DragRoute = ControlsTable<RouteCase>;

// One degree per pixel of total movement, whatever happened in between, and
// one redisplay per motion event.
TEST_P(DragRoute, TurnsByTheTotalDisplacement)
{
    const RouteCase& c = GetParam();
    angToX = 7;
    angToY = -20;
    press(0, c.press);
    for (const auto& p : c.route) {
        moveTo(p);
    }
    const Pos end = c.route.back();
    release(0, end);

    EXPECT_EQ(angToY, -20 + (end.x - c.press.x));
    EXPECT_EQ(angToX, 7 + (end.y - c.press.y));
    EXPECT_FALSE(rotating);
    EXPECT_EQ(redisplayRequests, static_cast<int>(c.route.size()));
}

int stepTowards(int from, int to)
{
    if (from == to) {
        return 0;
    }
    return from < to ? 1 : -1;
}

// One motion event per pixel, diagonally until one coordinate is reached.
std::vector<Pos> unitSteps(Pos from, Pos to)
{
    std::vector<Pos> steps;
    Pos p = from;
    while (p.x != to.x || p.y != to.y) {
        p.x += stepTowards(p.x, to.x);
        p.y += stepTowards(p.y, to.y);
        steps.push_back(p);
    }
    return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, DragRoute,
    ::testing::Values(
        RouteCase{"TenRightFiveDownInOneEvent", {100, 100}, {{110, 105}}},
        RouteCase{"TenRightFiveDownPixelByPixel", {100, 100}, unitSteps({100, 100}, {110, 105})},
        RouteCase{"TenRightFiveDownViaADetour", {100, 100}, {{90, 130}, {250, 20}, {111, 104}, {110, 105}}},
        RouteCase{"RestingEventsInBetween", {100, 100}, {{100, 100}, {105, 100}, {105, 100}, {110, 105}}},
        RouteCase{"LeftAndUpIsNegative", {200, 200}, {{150, 180}, {120, 170}}},
        RouteCase{"OutsideTheWindow", {5, 5}, {{-30, -12}, {-300, 400}, {350, -2}}},
        RouteCase{"BackToThePressPoint", {60, 80}, {{90, 20}, {10, 200}, {60, 80}}},
        RouteCase{"FullTurnAndMore", {0, 130}, unitSteps({0, 130}, {400, 130})}),
    caseName<RouteCase>);

TEST_F(ControlsTest, SecondPressReanchorsWithoutAJump)
{
    press(0, {10, 10});
    moveTo({20, 14});
    ASSERT_EQ(angToY, 10);
    ASSERT_EQ(angToX, 4);

    press(2, {200, 150});
    EXPECT_EQ(angToY, 10);
    EXPECT_EQ(angToX, 4);
    EXPECT_EQ(redisplayRequests, 1);

    moveTo({203, 149});
    EXPECT_EQ(angToY, 13);
    EXPECT_EQ(angToX, 3);
    EXPECT_TRUE(rotating);
}

// --- Keys -------------------------------------------------------------------

struct SpecialKeyCase {
    std::string name;
    int key{};
    int dAngToX{};
    int dAngToY{};
};

void PrintTo(const SpecialKeyCase& c, std::ostream* os)
{
    *os << c.name;
}

using SpecialKey = ControlsTable<SpecialKeyCase>;

TEST_P(SpecialKey, TurnsOneDegreeOrNotAtAllAndAlwaysRedraws)
{
    const SpecialKeyCase& c = GetParam();
    // Mid-drag, with the pointer elsewhere: the key's position must not
    // touch the drag anchor.
    angToX = 33;
    angToY = -361;
    press(0, {12, 34});
    Snapshot expected = snapshot();
    expected.angToX += c.dAngToX;
    expected.angToY += c.dAngToY;

    specialKeyFcn(c.key, 250, 5);

    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(redisplayRequests, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SpecialKey,
    ::testing::Values(SpecialKeyCase{"Left", keyLeft, 0, -1}, SpecialKeyCase{"Up", keyUp, -1, 0},
                      SpecialKeyCase{"Right", keyRight, 0, 1}, SpecialKeyCase{"Down", keyDown, 1, 0},
                      // Codes next to the arrows' and one that shares their low bits.
                      SpecialKeyCase{"F1", 1, 0, 0}, SpecialKeyCase{"Code99", 99, 0, 0},
                      SpecialKeyCase{"PageUp", 104, 0, 0}, SpecialKeyCase{"LargeCode", 0x10066, 0, 0}),
    caseName<SpecialKeyCase>);

struct KeyCase {
    std::string name;
    unsigned char key{};
    bool resets{};
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

using OrdinaryKey = ControlsTable<KeyCase>;

TEST_P(OrdinaryKey, OnlySpaceResetsAndEveryKeyRedraws)
{
    const KeyCase& c = GetParam();
    angToX = 25;
    angToY = -40;
    prevX = 3;
    prevY = 4;
    Snapshot expected = snapshot();
    if (c.resets) {
        expected.angToX = 0;
        expected.angToY = 0;
    }

    keyboardFcn(c.key, 200, 100);

    EXPECT_EQ(snapshot(), expected);
    EXPECT_EQ(redisplayRequests, 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, OrdinaryKey,
                         // No-break space is space with the top bit set.
                         ::testing::Values(KeyCase{"Space", 32, true}, KeyCase{"Escape", 27, false},
                                           KeyCase{"LowerQ", 'q', false}, KeyCase{"Nul", 0, false},
                                           KeyCase{"NoBreakSpace", 160, false}),
                         caseName<KeyCase>);

struct RepeatCase {
    std::string name;
    int key{};
    int presses{};
    int angToX{};
    int angToY{};
};

void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << c.name;
}

using ManyPresses = ControlsTable<RepeatCase>;

// The angles are never wrapped at a full turn, which no picture can show.
TEST_P(ManyPresses, NeverWrapTheAngles)
{
    const RepeatCase& c = GetParam();
    for (int i = 0; i < c.presses; ++i) {
        specialKeyFcn(c.key, i, -i);
    }
    EXPECT_EQ(angToX, c.angToX);
    EXPECT_EQ(angToY, c.angToY);
    EXPECT_EQ(redisplayRequests, c.presses);
}

INSTANTIATE_TEST_SUITE_P(Keys, ManyPresses,
                         ::testing::Values(RepeatCase{"Right400", keyRight, 400, 0, 400},
                                           RepeatCase{"Up361", keyUp, 361, -361, 0}),
                         caseName<RepeatCase>);

// --- Reshape ----------------------------------------------------------------

// A resize on X is followed by an expose, which GLUT answers with a frame of
// its own, so only here does a reshape that forgot to ask for one show. With
// no GL context the handler's GL calls do nothing.
TEST_F(ControlsTest, ReshapeRecordsTheSizeKeepsTheAnglesAndAsksForOneFrame)
{
    angToX = 12;
    angToY = -7;
    winReshapeFcn(640, 90);
    EXPECT_EQ(winWidth, 640);
    EXPECT_EQ(winHeight, 90);
    EXPECT_EQ(angToX, 12);
    EXPECT_EQ(angToY, -7);
    EXPECT_EQ(redisplayRequests, 1);
}

} // namespace
