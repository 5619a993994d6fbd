// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The flag scene drawn in a real GLUT window on a private X server, with the
// view set directly in the program state, read back from the window and
// judged against the flag's geometry.
#include "flag_model.h"
#include "glut_wrap.h"
#include "presented.h"
#include "scene.h"
#include "state.h"
#include "xsession.h"

#include <GL/freeglut_ext.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace fvtest {
namespace {

// Large enough for every viewport the cases ask for; each viewport is drawn
// in the window's lower-left corner.
constexpr int windowSide = 1100;

// One X server and one GLUT window for the whole program: GLUT initialises
// only once per process.
class GlutWindow : public testing::Environment {
  public:
    void SetUp() override
    {
        server = std::make_unique<XServer>(windowSide + 50, windowSide + 50);
        static std::string display = server->name();
        static char arg0[] = "scene_render_test";
        static char arg1[] = "-display";
        static char* argv[] = {arg0, arg1, display.data(), nullptr};
        int argc = 3;
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
        glutInitWindowPosition(0, 0);
        glutInitWindowSize(windowSide, windowSide);
        glutCreateWindow("scene test");
        init();
        // Frames are read back from the front buffer, which shows only once
        // the window is on the screen: let GLUT map it first.
        glutDisplayFunc([] {});
        while (findWindow(server->display(), "scene test", milliseconds(0)) == noWindow) {
            glutMainLoopEvent();
        }
    }

    static std::unique_ptr<XServer> server;
};
std::unique_ptr<XServer> GlutWindow::server;

// Draws one frame as GLUT would after a reshape to width x height, and reads
// back what was presented.
Image drawFrame(int width, int height, int x, int y)
{
    angToX = x;
    angToY = y;
    winReshapeFcn(width, height);
    displayFcn();
    return presented(width, height);
}

struct Case {
    const char* name{};
    View view;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

class Frame : public testing::TestWithParam<Case> {};

TEST_P(Frame, MatchesTheFlagsGeometry)
{
    const View v = GetParam().view;
    const Image image = drawFrame(v.width, v.height, v.angToX, v.angToY);
    const ProbeResult r = probeFlag(image, v);
    EXPECT_TRUE(r.ok) << r.firstMismatch << " (" << r.mismatched << " of " << r.judged << " pixels off)";
    // Most of the picture is far enough from an edge to be judged; a probe that
    // judged next to nothing would prove nothing.
    EXPECT_GT(r.judged, static_cast<long>(v.width) * v.height / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Views, Frame,
    testing::Values(Case{"FaceOnAtStartSize", {300, 266, 0, 0}}, Case{"FaceOnSquare", {200, 200, 0, 0}},
                    Case{"FaceOnWide", {1000, 300, 0, 0}}, Case{"FaceOnTall", {150, 400, 0, 0}},
                    Case{"FaceOnLarge", {1024, 1024, 0, 0}}, Case{"FromBehindAboutY", {300, 266, 0, 180}},
                    Case{"UpsideDownAboutX", {300, 266, 180, 0}}, Case{"EdgeOnAboutY", {300, 266, 0, 90}},
                    Case{"EdgeOnAboutX", {300, 266, 90, 0}}, Case{"BothPositive", {600, 600, 30, 40}},
                    Case{"BothNegative", {600, 600, -30, -40}}, Case{"MixedSigns", {600, 600, 30, -40}},
                    Case{"MixedSignsOther", {600, 600, -30, 40}},
                    Case{"FullTurnsAdded", {600, 600, 390, -320}}, Case{"NearlyEdgeOn", {600, 600, 0, 88}},
                    Case{"LargeAngles", {800, 700, 1000, -2017}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The sun's features are a few pixels wide or less at the window's own scale:
// a tip short by 0.01, a disc of 23 sides or a notch moved would hide in the
// pixels next to edges, which are not judged. Drawn by the viewer's own frame
// code under a projection that looks closely at the sun (some 0.0003 flag
// units a pixel), each of them spans many judged pixels.
View closeUpOfTheSun(int toX, int toY, double halfSide)
{
    const double a = toX * 3.14159265358979323846 / 180;
    const double b = toY * 3.14159265358979323846 / 180;
    // Where Rx(a) * Ry(b) takes the sun's centre (-0.5, 0.5, 0).
    const double cx = -0.5 * std::cos(b);
    const double cy = -0.5 * std::sin(a) * std::sin(b) + 0.5 * std::cos(a);
    constexpr int side = 1024;
    return View{side, side, toX, toY, {cx - halfSide, cx + halfSide, cy - halfSide, cy + halfSide}};
}

Image drawCloseUp(const View& v)
{
    angToX = v.angToX;
    angToY = v.angToY;
    winReshapeFcn(v.width, v.height);
    // displayFcn sets the modelview only, so the test's projection stands.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(v.eye.left, v.eye.right, v.eye.bottom, v.eye.top, -1.5, 1.5);
    glMatrixMode(GL_MODELVIEW);
    displayFcn();
    return presented(v.width, v.height);
}

class SunCloseUp : public testing::TestWithParam<Case> {};

TEST_P(SunCloseUp, MatchesTheSunsGeometry)
{
    const View v = GetParam().view;
    const ProbeResult r = probeFlag(drawCloseUp(v), v);
    EXPECT_TRUE(r.ok) << r.firstMismatch << " (" << r.mismatched << " of " << r.judged << " pixels off)";
    EXPECT_GT(r.judged, static_cast<long>(v.width) * v.height / 2);
}

// The whole sun (its tips and the rays' spacing), and the disc with the ring
// and the rays' inner ends; face-on, turned about one axis and sheared.
INSTANTIATE_TEST_SUITE_P(Views, SunCloseUp,
                         testing::Values(Case{"WholeSunFaceOn", closeUpOfTheSun(0, 0, 0.28)},
                                         Case{"DiscFaceOn", closeUpOfTheSun(0, 0, 0.16)},
                                         Case{"WholeSunTurnedAboutY", closeUpOfTheSun(0, 35, 0.28)},
                                         Case{"DiscTurnedAboutX", closeUpOfTheSun(40, 0, 0.16)},
                                         Case{"WholeSunSheared", closeUpOfTheSun(25, -30, 0.28)},
                                         Case{"DiscSheared", closeUpOfTheSun(-30, 20, 0.16)}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The picture changes only by orientation: a fault that, for instance, drew the
// canton under the field or lost the sun would show in the cases above; these
// pin down the orientation's own claims against each other.
TEST(Orientation, OneAxisSignDoesNotShowButTwoAxesShear)
{
    const View plus{600, 600, 0, 40};
    EXPECT_TRUE(probeFlag(drawFrame(600, 600, 0, -40), plus).ok);
    EXPECT_TRUE(probeFlag(drawFrame(600, 600, -40, 0), View{600, 600, 40, 0}).ok);

    const Image sheared = drawFrame(600, 600, 30, 40);
    EXPECT_FALSE(probeFlag(sheared, View{600, 600, 30, -40}).ok);
    EXPECT_FALSE(probeFlag(sheared, View{600, 600, -30, 40}).ok);
    // Ry then Rx, not the other way round: with the order swapped the shear
    // runs along the other axis.
    EXPECT_FALSE(probeFlag(sheared, View{600, 600, 40, 30}).ok);
}

TEST(Orientation, FullTurnLooksLikeNone)
{
    for (const int turn : {360, -360, 720}) {
        const Image image = drawFrame(400, 400, turn, 25 + turn);
        EXPECT_TRUE(probeFlag(image, View{400, 400, 0, 25}).ok) << "turn " << turn;
    }
}

// Face-on, the flag spans the middle two thirds each way: 200 x 177.3 pixels
// in the start-size window, with white all round. (The sizes avoid an edge
// falling exactly on a pixel centre, where the rasteriser's tie rule decides.)
// The first and last pixel whose centre lies inside [n/6, 5n/6): what a
// flag spanning the middle two thirds of n pixels covers.
int firstCovered(int n)
{
    return static_cast<int>(std::ceil(n / 6.0 - 0.5));
}

int lastCovered(int n)
{
    return static_cast<int>(std::ceil(5 * n / 6.0 - 0.5)) - 1;
}

TEST(Projection, FaceOnFlagFillsTheMiddleTwoThirds)
{
    struct Size {
        int w, h;
    };
    for (const Size s : {Size{300, 266}, Size{90, 600}, Size{998, 334}}) {
        const Image image = drawFrame(s.w, s.h, 0, 0);
        int left = s.w;
        int right = -1;
        int top = s.h;
        int bottom = -1;
        for (int y = 0; y < s.h; ++y) {
            for (int x = 0; x < s.w; ++x) {
                const Rgb c = image.at(x, y);
                if (c.r < 250 || c.g < 250 || c.b < 250) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_EQ(left, firstCovered(s.w)) << s.w << "x" << s.h;
        EXPECT_EQ(right, lastCovered(s.w)) << s.w << "x" << s.h;
        EXPECT_EQ(top, firstCovered(s.h)) << s.w << "x" << s.h;
        EXPECT_EQ(bottom, lastCovered(s.h)) << s.w << "x" << s.h;
    }
    EXPECT_EQ(lastCovered(300) - firstCovered(300) + 1, 200);
    // 177.3 pixels tall: 178 rows have their centres inside.
    EXPECT_EQ(lastCovered(266) - firstCovered(266) + 1, 178);
}

TEST(Projection, ReshapeKeepsTheAnglesAndRecordsTheSize)
{
    drawFrame(300, 266, 20, -35);
    winReshapeFcn(700, 450);
    EXPECT_EQ(winWidth, 700);
    EXPECT_EQ(winHeight, 450);
    EXPECT_EQ(angToX, 20);
    EXPECT_EQ(angToY, -35);
    displayFcn();
    const ProbeResult r = probeFlag(presented(700, 450), View{700, 450, 20, -35});
    EXPECT_TRUE(r.ok) << r.firstMismatch;
}

std::uint32_t bitsOf(float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The sun's outline, worked out once at set-up from the single-precision PI.
TEST(Outline, PointsAreTheFloatComputationFromSinglePrecisionPi)
{
    const float pi = 3.1415927f;
    ASSERT_EQ(bitsOf(pi), 0x40490FDBu);

    int differFromDoublePi = 0;
    for (int i = 0; i < 24; ++i) {
        const double a = 2.0 * i * static_cast<double>(pi) / 24;
        const float x = static_cast<float>(0.125 * std::cos(a));
        const float y = static_cast<float>(0.125 * std::sin(a));
        EXPECT_EQ(bitsOf(pts[i].x), bitsOf(x)) << "pts[" << i << "].x = " << pts[i].x;
        EXPECT_EQ(bitsOf(pts[i].y), bitsOf(y)) << "pts[" << i << "].y = " << pts[i].y;

        const double exact = 2.0 * i * 3.14159265358979323846 / 24;
        if (static_cast<float>(0.125 * std::cos(exact)) != x ||
            static_cast<float>(0.125 * std::sin(exact)) != y) {
            ++differFromDoublePi;
        }
    }
    // The single-precision PI is visible in the stored points: a double pi
    // would have stored other values for some of them.
    EXPECT_GT(differFromDoublePi, 0);

    EXPECT_EQ(pts[0].x, 0.125f);
    EXPECT_EQ(pts[0].y, 0.0f);
    for (int i = 24; i < 50; ++i) {
        EXPECT_EQ(pts[i].x, 0.0f) << i;
        EXPECT_EQ(pts[i].y, 0.0f) << i;
    }
}

TEST(Outline, RunsCounterClockwiseFifteenDegreesApart)
{
    for (int i = 0; i < 24; ++i) {
        EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 0.125, 1e-7) << i;
        const double a = std::atan2(pts[i].y, pts[i].x) * 180 / 3.14159265358979323846;
        EXPECT_NEAR(std::remainder(a - 15.0 * i, 360.0), 0.0, 1e-4) << i;
    }
}

} // namespace
} // namespace fvtest

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new fvtest::GlutWindow);
    return RUN_ALL_TESTS();
}
