// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The real viewer when its display fails under it: the X server dies, the
// server drops the viewer's connection, or the window is resized through a
// storm of sizes.
#include "flag_model.h"
#include "xcontrol.h"
#include "xsession.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace fvtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* title = "Showing National Flag";

std::string describe(const Image& image, const View& view)
{
    return probeFlag(image, view).firstMismatch;
}

// Brings the viewer up and waits for its first face-on frame, so that a fault
// that follows hits the event loop and not start-up.
Window startAndWaitFaceOn(const XServer& x, Program& viewer)
{
    const Window w = findWindow(x.display(), title);
    if (w == noWindow) {
        ADD_FAILURE() << "no window: " << viewer.stderrText();
        return noWindow;
    }
    Image last;
    EXPECT_TRUE(waitForPicture(
        x.display(), w, [](const Image& i) { return showsView(i, View{}); }, milliseconds(10000), &last))
        << describe(last, View{});
    return w;
}

struct Ending {
    std::optional<int> status;
    milliseconds took{0};
    long cpuTicks = 0; // used between the fault and the end
};

// Waits for the process to end after a fault, noting how long it took and how
// much CPU it burnt meanwhile: a viewer that spins on a dead connection shows
// up here even if it ends at last.
Ending awaitEnd(Program& viewer, long ticksAtFault, milliseconds deadline)
{
    Ending e;
    const auto start = Clock::now();
    long ticks = ticksAtFault;
    // running() reaps the process only when it has ended, so /proc still holds
    // it whenever running() has just said yes.
    while (viewer.running() && Clock::now() - start < deadline) {
        ticks = viewer.cpuTicks();
        std::this_thread::sleep_for(milliseconds(10));
    }
    e.status = viewer.waitExit(milliseconds(0));
    e.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    e.cpuTicks = ticks - ticksAtFault;
    return e;
}

// Ended by itself within the deadline, with a failure status and not by a
// signal, after saying on standard error that the connection was lost.
void expectCleanFailureExit(const Ending& e, Program& viewer)
{
    ASSERT_TRUE(e.status.has_value()) << "still running " << e.took.count() << " ms after the fault";
    const std::string err = viewer.stderrText();
    EXPECT_NE(err.find("flag-viewer: lost the connection to the X server"), std::string::npos)
        << "ended without saying why; standard error:\n"
        << err;
    EXPECT_TRUE(WIFEXITED(*e.status)) << "ended by signal " << WTERMSIG(*e.status);
    if (WIFEXITED(*e.status)) {
        EXPECT_NE(WEXITSTATUS(*e.status), 0);
    }
    // 100 ticks is a second of CPU: far more than tearing down takes, far less
    // than a loop polling a dead socket for the whole wait.
    EXPECT_LT(e.cpuTicks, 100) << "CPU ticks spent after the fault";
    EXPECT_EQ(sanitizerReport(err), "");
}

const milliseconds promptly(5000);

TEST(DisplayFault, XServerKilledMidRunEndsTheViewerPromptly)
{
    XServer x;
    Program viewer(x, viewerPath());
    ASSERT_NE(startAndWaitFaceOn(x, viewer), noWindow);

    const long ticks = viewer.cpuTicks();
    x.kill();
    const Ending e = awaitEnd(viewer, ticks, promptly);
    expectCleanFailureExit(e, viewer);
}

TEST(DisplayFault, ConnectionKilledByTheServerEndsTheViewerPromptly)
{
    XServer x;
    Program viewer(x, viewerPath());
    const Window w = startAndWaitFaceOn(x, viewer);
    ASSERT_NE(w, noWindow);

    const long ticks = viewer.cpuTicks();
    killClientOf(x.display(), w);
    const Ending e = awaitEnd(viewer, ticks, promptly);
    expectCleanFailureExit(e, viewer);
}

// The connection lost inside a GLX call, which fails holding the GL driver's
// locks: as the window is made (its context bound), and as its first frame is
// shown (tests/robust/lose_display.cpp cuts it). The viewer must end as
// promptly as when its server goes while it waits for events.
class DisplayLostInGlx : public testing::TestWithParam<const char*> {};

TEST_P(DisplayLostInGlx, EndsTheViewerPromptly)
{
    XServer x;
    // LD_PRELOAD's list is split at blanks, which the build's path may hold:
    // it names the library alone, and LD_LIBRARY_PATH its folder.
    const std::string library = FLAG_VIEWER_LOSE_DISPLAY;
    const std::string::size_type slash = library.rfind('/');
    std::vector<std::string> env{"DISPLAY=" + x.name(), "LD_LIBRARY_PATH=" + library.substr(0, slash),
                                 "LD_PRELOAD=" + library.substr(slash + 1),
                                 std::string("FLAG_VIEWER_LOSE_DISPLAY_AT=") + GetParam()};
    // AddressSanitizer's runtime must come first among the libraries; with
    // one preloaded before it, a sanitized viewer is told not to mind.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) {
        env.push_back(std::string("ASAN_OPTIONS=") + asan + ":verify_asan_link_order=0");
    }
    Program viewer(env, viewerPath());
    const Ending e = awaitEnd(viewer, viewer.cpuTicks(), promptly);
    EXPECT_NE(viewer.stderrText().find("fvtest: the connection to the X server cut at"), std::string::npos)
        << "the viewer made no such call to cut the connection at:\n"
        << viewer.stderrText();
    expectCleanFailureExit(e, viewer);
}

INSTANTIATE_TEST_SUITE_P(DisplayFault, DisplayLostInGlx, testing::Values("bind", "swap"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// Sizes from one extreme to the other in quick succession, without waiting for
// a frame in between; the screen is large enough for the largest.
std::vector<std::pair<int, int>> stormOfSizes()
{
    std::vector<std::pair<int, int>> sizes{{1, 1}, {4096, 4096}, {1, 4096}, {4096, 1}, {2, 3}};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> side(1, 4096);
    for (int i = 0; i < 200; ++i) {
        sizes.emplace_back(side(random), side(random));
    }
    std::shuffle(sizes.begin(), sizes.end(), random);
    // The last two are the extremes, so the final reshape follows a tiny and a huge window.
    sizes.emplace_back(4096, 4096);
    sizes.emplace_back(1, 1);
    return sizes;
}

TEST(DisplayFault, ResizeStormEndsWithTheRightPictureAtTheFinalSize)
{
    XServer x(4200, 4200);
    Program viewer(x, viewerPath());
    const Window w = startAndWaitFaceOn(x, viewer);
    ASSERT_NE(w, noWindow);

    for (const auto& [width, height] : stormOfSizes()) {
        resizeWindow(x.display(), w, width, height);
    }
    // Not square, so that a picture left at an earlier size's aspect shows.
    const View final{733, 411, 0, 0};
    resizeWindow(x.display(), w, final.width, final.height);

    Image last;
    EXPECT_TRUE(waitForPicture(
        x.display(), w, [&](const Image& i) { return showsView(i, final); }, milliseconds(20000), &last))
        << "at " << last.width << " x " << last.height << ": " << describe(last, final);
    const Geometry g = windowGeometry(x.display(), w);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 100);
    EXPECT_TRUE(viewer.running());
    EXPECT_EQ(sanitizerReport(viewer.stderrText()), "");
}

} // namespace
} // namespace fvtest
