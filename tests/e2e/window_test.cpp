// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The real viewer on its own X server: the window it opens, what its first
// frame shows, how it treats GLUT's command line, and how it ends.
#include "flag_model.h"
#include "settle.h"
#include "start_window.h"
#include "xsession.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace fvtest {
namespace {

constexpr const char* title = "Showing National Flag";

struct Started {
    XServer x;
    Program viewer;
    Window window = noWindow;

    Started() : viewer(x, viewerPath())
    {
        window = findWindow(x.display(), title);
    }
};

// What GLUT makes of command lines, and that the program's own place and size
// win over any it was given, is in the robustness tests.
TEST(Window, OpensTitledAt100x100With300x266ClientArea)
{
    Started s;
    ASSERT_NE(s.window, noWindow) << s.viewer.stderrText();
    EXPECT_EQ(windowTitle(s.x.display(), s.window), title);
    expectStartWindow(s.x.display(), s.window);
    EXPECT_TRUE(s.viewer.running());
    EXPECT_EQ(s.viewer.stderrText(), "");
}

bool faceOn(const Image& i)
{
    return showsView(i, View{});
}

bool blank(const Image& i)
{
    for (std::size_t k = 3; k < i.rgb.size(); ++k) {
        if (i.rgb[k] != i.rgb[k % 3]) {
            return false;
        }
    }
    return true;
}

// GLUT reshapes before the first display, so the very first frame already
// has the projection: from the moment the window is mapped, every picture
// it shows is either not yet drawn or the finished face-on flag, never the
// flag filling the window as it would under no projection.
TEST(FirstFrame, IsDrawnUnderTheProjection)
{
    Started s;
    ASSERT_NE(s.window, noWindow);
    Image last;
    ASSERT_TRUE(waitForPicture(
        s.x.display(), s.window, [](const Image& i) { return !blank(i); }, milliseconds(10000), &last));
    const ProbeResult r = probeFlag(last, View{});
    EXPECT_TRUE(r.ok) << "first picture drawn: " << r.firstMismatch;
}

// A window manager's close button sends WM_DELETE_WINDOW; GLUT then ends the
// process as a normal exit.
TEST(Lifetime, ClosingTheWindowEndsTheProcessWithStatusZero)
{
    Started s;
    ASSERT_NE(s.window, noWindow);
    ASSERT_TRUE(waitForPicture(s.x.display(), s.window, faceOn));
    closeWindow(s.x.display(), s.window);
    const auto status = s.viewer.waitExit(milliseconds(5000));
    ASSERT_TRUE(status.has_value()) << "still running after the close request";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(s.viewer.stdoutText(), "");
    EXPECT_EQ(sanitizerReport(s.viewer.stderrText()), "");
}

// Nothing wakes the program but input and redisplay requests: once the first
// frame is up, none of its threads runs at all until something happens. A
// timer or an idle callback, even one that redraws once a second for half a
// millisecond, would be put on a CPU and show here.
TEST(Lifetime, SleepsWhileNothingHappens)
{
    Started s;
    ASSERT_NE(s.window, noWindow);
    ASSERT_TRUE(waitForPicture(s.x.display(), s.window, faceOn));
    const Program::Activity before = settledActivity(s.viewer);
    std::this_thread::sleep_for(milliseconds(3000));
    const Program::Activity after = s.viewer.activity();
    EXPECT_EQ(after.runs - before.runs, 0) << "times put on a CPU while idle";
    EXPECT_EQ(after.cpuNs - before.cpuNs, 0) << "nanoseconds on a CPU while idle";
    EXPECT_TRUE(s.viewer.running());
}

} // namespace
} // namespace fvtest
