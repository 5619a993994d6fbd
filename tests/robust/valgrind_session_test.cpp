// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The real viewer under Valgrind's memcheck through a whole session: start-up,
// drags with two buttons, arrow keys, other keys, a resize, space, and the
// close button. Memcheck finds no error in it.
//
// Memcheck's own exit status says whether it found one. What it finds in code
// that is not the viewer's, and that the viewer's calls do not cause, is in the
// suppressions file beside this test. The viewer allocates nothing itself, so
// leaks are not looked for: the only ones are the GL driver's, made inside
// glutCreateWindow.
#include "flag_model.h"
#include "xcontrol.h"
#include "xsession.h"

#include <X11/keysym.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace fvtest {
namespace {

constexpr const char* title = "Showing National Flag";

// Memcheck's status when it has found an error, a value the viewer never uses.
constexpr int errorStatus = 97;

// Under memcheck the viewer runs some fifty times slower than native.
constexpr milliseconds startTimeout{120000};
constexpr milliseconds stepTimeout{60000};

struct Step {
    const char* name{};
    std::function<void(Display*, Window)> act;
    View expected;
};

TEST(Memcheck, ScriptedSessionHasNoMemoryError)
{
    XServer x;
    autoRepeatOff(x.display());
    // Without --track-origins, which would name where an undefined value was
    // made but makes the session a third slower; the report's stack already
    // shows which of the viewer's calls it went through.
    Program valgrind(x, FLAG_VIEWER_VALGRIND,
                     {"--tool=memcheck", "--num-callers=64",
                      std::string("--suppressions=") + FLAG_VIEWER_MEMCHECK_SUPPRESSIONS, "--leak-check=no",
                      "--error-exitcode=" + std::to_string(errorStatus), viewerPath()});
    Display* dpy = x.display();
    const Window w = findWindow(dpy, title, startTimeout);
    ASSERT_NE(w, noWindow) << "no window under valgrind; its output:\n" << valgrind.stderrText();

    const Step steps[] = {
        {"start-up", [](Display* /*dpy*/, Window /*win*/) {}, View{300, 266, 0, 0}},
        {"drag with the left button, right and down and back up",
         [](Display* d, Window win) {
             movePointer(d, win, 100, 100);
             pressButton(d, 1);
             movePointer(d, win, 110, 105);
             movePointer(d, win, 130, 100);
             releaseButton(d, 1);
         },
         View{300, 266, 0, 30}},
        {"drag down with the right button, then press the middle one too",
         [](Display* d, Window win) {
             movePointer(d, win, 200, 150);
             pressButton(d, 3);
             movePointer(d, win, 200, 170);
             pressButton(d, 2);
             movePointer(d, win, 195, 170);
             releaseButton(d, 2);
             movePointer(d, win, 50, 50); // the drag has ended
             releaseButton(d, 3);
         },
         View{300, 266, 20, 25}},
        {"arrow keys",
         [](Display* d, Window /*win*/) {
             for (int i = 0; i < 3; ++i) {
                 tapKey(d, XK_Right);
             }
             tapKey(d, XK_Up);
             tapKey(d, XK_Left);
         },
         View{300, 266, 19, 27}},
        // Nothing to see: these only run the handlers once more under memcheck.
        {"keys that only redraw",
         [](Display* d, Window /*win*/) {
             tapKey(d, XK_q);
             tapKey(d, XK_Escape);
             tapKey(d, XK_F1);
         },
         View{300, 266, 19, 27}},
        {"resize", [](Display* d, Window win) { resizeWindow(d, win, 420, 310); }, View{420, 310, 19, 27}},
        {"space", [](Display* d, Window /*win*/) { tapKey(d, XK_space); }, View{420, 310, 0, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(dpy, w);
        Image last;
        const bool shown = waitForPicture(
            dpy, w, [&](const Image& i) { return showsView(i, step.expected); }, stepTimeout, &last);
        ASSERT_TRUE(shown) << probeFlag(last, step.expected).firstMismatch << "\nvalgrind's output so far:\n"
                           << valgrind.stderrText();
    }

    closeWindow(dpy, w);
    const auto status = valgrind.waitExit(stepTimeout);
    ASSERT_TRUE(status.has_value()) << "still running after the close button";
    const std::string report = valgrind.stderrText();
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal; valgrind's output:\n" << report;
    const int code = WEXITSTATUS(*status);
    EXPECT_EQ(code, 0) << (code == errorStatus ? "memcheck found errors:\n" : "valgrind's output:\n")
                       << report;
}

} // namespace
} // namespace fvtest
