// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The real viewer on screens of high density. On X11 the desktop says the
// screen's density with Xft.dpi in the screen's X resources, which the tests
// set on their own server; under Wine (FLAG_VIEWER_BIN starting the Windows
// exe) the prefix's LogPixels says the same to Windows programs, and the
// tests run the rows of its DPI. The window opens at the scale in logical
// pixels, the picture is the same at more pixels, and a drag turns one degree
// per logical pixel. Values of Xft.dpi no desktop means leave the viewer as it
// is at 96 dpi.
#include "flag_model.h"
#include "start_window.h"
#include "view_checks.h"
#include "xsession.h"

#include <X11/keysym.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace fvtest {
namespace {

constexpr const char* title = "Showing National Flag";

// One pixel's step from `from` towards `to`: -1, 0 or 1.
int towards(int from, int to)
{
    if (to > from) {
        return 1;
    }
    return to < from ? -1 : 0;
}

// What a desktop writes for a scaled screen, among its other resources.
std::string desktopResources(int dpi)
{
    return "Xft.antialias:\t1\nXft.dpi:\t" + std::to_string(dpi) + "\nXft.hinting:\t1\nXft.rgba:\trgb\n";
}

// A viewer on its own server, started once the server's resources are set.
struct Viewer {
    XServer x;
    std::optional<Program> program;
    Window window = noWindow;

    void start(const std::vector<std::string>& args = {})
    {
        program.emplace(x, viewerPath(), args);
        window = findWindow(x.display(), title);
    }

    Display* dpy() const
    {
        return x.display();
    }

    // Presses button 1 at `from`, moves one pixel at a time through each of
    // the points in turn, and releases it.
    void drag(std::pair<int, int> from, const std::vector<std::pair<int, int>>& through) const
    {
        auto [px, py] = from;
        movePointer(dpy(), window, px, py);
        pressButton(dpy(), 1);
        for (const auto& [tx, ty] : through) {
            while (px != tx || py != ty) {
                px += towards(px, tx);
                py += towards(py, ty);
                movePointer(dpy(), window, px, py);
            }
        }
        releaseButton(dpy(), 1);
    }
};

struct Density {
    const char* name = "";
    int dpi = 0;
    int width = 0; // the client area at that density
    int height = 0;
    int at = 0; // the window's top-left corner, both ways
    // A view far enough from face-on that a degree shows at that size, in
    // degrees that are whole pixels of the screen too.
    int angToX = 0;
    int angToY = 0;

    int screenPixels(int logical) const
    {
        return logical * dpi / 96;
    }
};

class Scaled : public testing::TestWithParam<Density> {
  protected:
    Viewer v;

    void SetUp() override
    {
        setResources(v.dpy(), desktopResources(GetParam().dpi));
        v.start();
        ASSERT_NE(v.window, noWindow) << v.program->stderrText();
    }

    void TearDown() override
    {
        EXPECT_EQ(sanitizerReport(v.program->stderrText()), "");
    }

    static View view(int angToX, int angToY)
    {
        return View{GetParam().width, GetParam().height, angToX, angToY};
    }
};

TEST_P(Scaled, OpensAtTheScreensScaleAndDrawsTheSamePicture)
{
    const Density& d = GetParam();
    const Geometry outer = topLevelGeometry(v.dpy(), v.window);
    EXPECT_EQ(outer.x, d.at);
    EXPECT_EQ(outer.y, d.at);
    const Geometry client = windowGeometry(v.dpy(), v.window);
    EXPECT_EQ(client.width, d.width);
    EXPECT_EQ(client.height, d.height);
    EXPECT_TRUE(waitForView(v.dpy(), v.window, view(0, 0)));
    EXPECT_EQ(v.program->stderrText(), "");
}

// A pixel at a time, out beyond the end and back: any fraction of a degree
// lost or gained at a step would add up over the hundreds of steps. (The drag
// starts at a point that is a whole number of logical pixels at every scale.)
TEST_P(Scaled, ALongDragTurnsADegreePerLogicalPixel)
{
    const Density& d = GetParam();
    ASSERT_TRUE(waitForView(v.dpy(), v.window, view(0, 0)));
    const std::pair<int, int> from{120, 120};
    const int right = d.screenPixels(d.angToY);
    const int down = d.screenPixels(d.angToX);
    v.drag(from, {{from.first + right + 31, from.second + down + 17},
                  {from.first + right, from.second + down + 29},
                  {from.first + right, from.second + down}});
    EXPECT_TRUE(waitForExactView(v.dpy(), v.window, view(d.angToX, d.angToY)));
}

// Keys turn a degree a press at any density, space puts the flag back, and a
// resize by the window manager keeps the view.
TEST_P(Scaled, KeysAndResizesWorkAsAtNinetySixDpi)
{
    ASSERT_TRUE(waitForView(v.dpy(), v.window, view(0, 0)));
    // There is no window manager: the keyboard follows the pointer.
    movePointer(v.dpy(), v.window, 50, 50);
    const Density& d = GetParam();
    for (int i = 0; i < d.angToY; ++i) {
        tapKey(v.dpy(), XK_Right);
    }
    for (int i = 0; i < d.angToX; ++i) {
        tapKey(v.dpy(), XK_Down);
    }
    ASSERT_TRUE(waitForExactView(v.dpy(), v.window, view(d.angToX, d.angToY)));
    resizeWindow(v.dpy(), v.window, 700, 500);
    ASSERT_TRUE(waitForExactView(v.dpy(), v.window, View{700, 500, d.angToX, d.angToY}));
    tapKey(v.dpy(), XK_space);
    EXPECT_TRUE(waitForView(v.dpy(), v.window, View{700, 500, 0, 0}));
}

// 192 is 200 % (GNOME, KDE), 144 is 150 %, 120 is 125 % (KDE, Xfce).
INSTANTIATE_TEST_SUITE_P(Densities, Scaled,
                         testing::Values(Density{"Dpi192", 192, 600, 532, 200, 25, 35},
                                         Density{"Dpi144", 144, 450, 399, 150, 50, 60},
                                         Density{"Dpi120", 120, 375, 333, 125, 48, 60}),
                         [](const testing::TestParamInfo<Density>& i) { return std::string(i.param.name); });

// The density is the one of the screen GLUT opens, which GLUT's -display names
// over DISPLAY: the last one given, and never -geometry's value. GLUT's own
// place and size give way to the program's as at 96 dpi. In each command
// line, "<unscaled>" and "<scaled>" stand for the two servers' names; DISPLAY
// is the unscaled one.
struct DisplayOptions {
    const char* name = "";
    std::vector<std::string> args;
};

// Named by its case when a case fails.
void PrintTo(const DisplayOptions& options, std::ostream* out)
{
    *out << options.name;
}

class DisplayOption : public testing::TestWithParam<DisplayOptions> {};

TEST_P(DisplayOption, ScalesByTheScreenGlutOpens)
{
    XServer unscaled;
    XServer scaled;
    setResources(scaled.display(), desktopResources(192));
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
        if (arg == "<unscaled>") {
            arg = unscaled.name();
        } else if (arg == "<scaled>") {
            arg = scaled.name();
        }
    }
    Program viewer(unscaled, viewerPath(), args);
    const Window w = findWindow(scaled.display(), title);
    ASSERT_NE(w, noWindow) << viewer.stderrText();
    const Geometry outer = topLevelGeometry(scaled.display(), w);
    EXPECT_EQ(outer.x, 200);
    EXPECT_EQ(outer.y, 200);
    const Geometry client = windowGeometry(scaled.display(), w);
    EXPECT_EQ(client.width, 600);
    EXPECT_EQ(client.height, 532);
    EXPECT_TRUE(waitForView(scaled.display(), w, View{600, 532}));
    EXPECT_TRUE(viewer.running());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, DisplayOption,
    testing::Values(DisplayOptions{"AfterGeometry", {"-geometry", "50x40+10+20", "-display", "<scaled>"}},
                    DisplayOptions{"TheLastOfTwo", {"-display", "<unscaled>", "-display", "<scaled>"}},
                    // "-display" is -geometry's value here; the name after it is left over.
                    DisplayOptions{"NotGeometrysValue", {"-display", "<scaled>", "-geometry", "-display", "<unscaled>"}}),
    [](const testing::TestParamInfo<DisplayOptions>& i) { return std::string(i.param.name); });

// The ends of the values a desktop may write: 960 dpi is still ten times
// 96 (the picture is not judged: the window is far larger than the screen).
TEST(ScaledScreen, At960DpiIsTenTimesAsLarge)
{
    Viewer v;
    setResources(v.dpy(), desktopResources(960));
    v.start();
    ASSERT_NE(v.window, noWindow) << v.program->stderrText();
    const Geometry outer = topLevelGeometry(v.dpy(), v.window);
    EXPECT_EQ(outer.x, 1000);
    EXPECT_EQ(outer.y, 1000);
    const Geometry client = windowGeometry(v.dpy(), v.window);
    EXPECT_EQ(client.width, 3000);
    EXPECT_EQ(client.height, 2660);
    EXPECT_TRUE(v.program->running());
}

// Blanks after the number, as people write resources by hand, still leave
// the number.
TEST(ScaledScreen, CountsTheNumberWithBlanksAfterIt)
{
    Viewer v;
    setResources(v.dpy(), "Xft.dpi:\t144 \t \nXft.hinting:\t1\n");
    v.start();
    ASSERT_NE(v.window, noWindow) << v.program->stderrText();
    const Geometry outer = topLevelGeometry(v.dpy(), v.window);
    EXPECT_EQ(outer.x, 150);
    EXPECT_EQ(outer.y, 150);
    const Geometry client = windowGeometry(v.dpy(), v.window);
    EXPECT_EQ(client.width, 450);
    EXPECT_EQ(client.height, 399);
    EXPECT_TRUE(waitForView(v.dpy(), v.window, View{450, 399}));
}

// A drag that ends between two logical pixels, nearer the farther one, turns
// to the nearest: at 150 % and 125 % no screen pixel is a half, so the end is
// the last pixel before the view's corner whose fraction is above one half.
class ScaledBetweenPixels : public Scaled {};

TEST_P(ScaledBetweenPixels, ADragEndingBetweenLogicalPixelsTurnsToTheNearest)
{
    const Density& d = GetParam();
    ASSERT_TRUE(waitForView(v.dpy(), v.window, view(0, 0)));
    const int start = 120;
    // The end short of start + `logical` whose logical place rounds up, and
    // the degrees it turns.
    const auto endFor = [&d](int logical) {
        int end = start + d.screenPixels(logical) - 1;
        while (2 * (end * 96 % d.dpi) <= d.dpi) {
            --end;
        }
        const int degrees = (end * 96 + d.dpi / 2) / d.dpi - start * 96 / d.dpi;
        return std::pair<int, int>{end, degrees};
    };
    const auto [endX, angToY] = endFor(d.angToY);
    const auto [endY, angToX] = endFor(d.angToX);
    v.drag({start, start}, {{endX + 23, endY + 11}, {endX, endY}});
    EXPECT_TRUE(waitForExactView(v.dpy(), v.window, view(angToX, angToY)))
        << "dragged from " << start << "," << start << " to " << endX << "," << endY;
}

INSTANTIATE_TEST_SUITE_P(Densities, ScaledBetweenPixels,
                         testing::Values(Density{"Dpi144", 144, 450, 399, 150, 50, 60},
                                         Density{"Dpi120", 120, 375, 333, 125, 48, 60}),
                         [](const testing::TestParamInfo<Density>& i) { return std::string(i.param.name); });

// Resources no desktop writes for a scaled screen: the viewer opens as at
// 96 dpi and says nothing.
struct Unscaled {
    const char* name{};
    std::optional<std::string> resources; // none: the property is not there
    bool integers = false;                // the property holds integers, not text
};

class UnscaledScreen : public testing::TestWithParam<Unscaled> {};

TEST_P(UnscaledScreen, OpensAsAtNinetySixDpiWithoutAWord)
{
    const Unscaled& c = GetParam();
    Viewer v;
    if (c.integers) {
        setResourcesAsIntegers(v.dpy());
    } else if (c.resources) {
        setResources(v.dpy(), *c.resources);
    }
    v.start();
    ASSERT_NE(v.window, noWindow) << v.program->stderrText();
    expectStartWindow(v.dpy(), v.window);
    EXPECT_EQ(v.program->stderrText(), "");
    EXPECT_TRUE(v.program->running());
}

INSTANTIATE_TEST_SUITE_P(
    Values, UnscaledScreen,
    testing::Values(Unscaled{"NoResources", std::nullopt}, Unscaled{"NoXftDpi", "Xft.antialias:\t1\n"},
                    Unscaled{"Dpi96", "Xft.dpi:\t96\n"}, Unscaled{"Dpi72", "Xft.dpi:\t72\n"},
                    Unscaled{"Zero", "Xft.dpi:\t0\n"}, Unscaled{"Negative", "Xft.dpi:\t-192\n"},
                    Unscaled{"Text", "Xft.dpi:\tlarge\n"}, Unscaled{"NumberAndText", "Xft.dpi:\t192px\n"},
                    Unscaled{"Nan", "Xft.dpi:\tnan\n"}, Unscaled{"Inf", "Xft.dpi:\tinf\n"},
                    Unscaled{"OutOfRange", "Xft.dpi:\t1e400\n"}, Unscaled{"Above960", "Xft.dpi:\t961\n"},
                    Unscaled{"Empty", "Xft.dpi:\n"},
                    Unscaled{"FiveThousandDigits", "Xft.dpi:\t" + std::string(5000, '9') + "\n"},
                    Unscaled{"NotText", std::nullopt, true}),
    [](const testing::TestParamInfo<Unscaled>& i) { return std::string(i.param.name); });

// Windows tells a window that its monitor's density has changed with
// WM_DPICHANGED and a rectangle for it at the new density. The Windows tests
// send it from a small Windows program, FLAG_VIEWER_DPI_CHANGER, in the
// viewer's prefix at 144 dpi: told 192, the window takes the rectangle, the
// picture is the same view at the new size, and a drag goes on at the new
// scale.
TEST(DpiChanged, TheWindowTakesTheSuggestedSizeAndDragsAtTheNewScale)
{
    const char* changer = std::getenv("FLAG_VIEWER_DPI_CHANGER");
    if (changer == nullptr) {
        GTEST_SKIP() << "FLAG_VIEWER_DPI_CHANGER is for the Windows exe";
    }
    Viewer v;
    v.start();
    ASSERT_NE(v.window, noWindow) << v.program->stderrText();
    ASSERT_TRUE(waitForView(v.dpy(), v.window, View{450, 399}));
    v.drag({120, 120}, {{210, 195}});
    ASSERT_TRUE(waitForExactView(v.dpy(), v.window, View{450, 399, 50, 60}));

    Program change(v.x, changer, {"192", "600", "532"});
    const std::optional<int> status = change.waitExit(milliseconds(30000));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << change.stderrText();
    EXPECT_TRUE(waitForExactView(v.dpy(), v.window, View{600, 532, 50, 60}));
    const Geometry client = windowGeometry(v.dpy(), v.window);
    EXPECT_EQ(client.width, 600);
    EXPECT_EQ(client.height, 532);

    v.drag({120, 120}, {{80, 100}});
    EXPECT_TRUE(waitForExactView(v.dpy(), v.window, View{600, 532, 40, 40}));
}

} // namespace
} // namespace fvtest
