// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The real viewer started with malformed and generated command lines. The
// command line is GLUT's to read; the program promises only that it is never
// ended by a signal and never hangs, that a line GLUT takes gives its own
// window at its own place and size with the flag face-on, and that a line GLUT
// refuses ends it as GLUT ends any program, with GLUT's message and nothing of
// its own.
//
// What GLUT does with a line is seen by running a bare GLUT program that
// starts up the same way (glut_reference.cpp) with the same line and the same
// argv[0], so no test here knows GLUT's options, its words or its messages.
#include "command_lines.h"
#include "start_window.h"
#include "xsession.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fvtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* title = "Showing National Flag";

// Long enough for a sanitized viewer on a busy machine; a line that hangs
// either program takes this long to fail.
constexpr milliseconds timeout{10000};

// The window, or noWindow once the program has ended or the time is up.
Window awaitWindow(const XServer& x, Program& program)
{
    const auto deadline = Clock::now() + timeout;
    Window w = noWindow;
    while (w == noWindow && program.running() && Clock::now() < deadline) {
        // Read as it comes: a message that echoes a long word can be more
        // than the pipe holds, and the writer would wait for it to drain.
        program.stderrText();
        w = findWindow(x.display(), title, milliseconds(20));
    }
    return w;
}

std::string endingOf(const std::optional<int>& status)
{
    if (!status) {
        return "still running";
    }
    if (WIFSIGNALED(*status)) {
        return "killed by signal " + std::to_string(WTERMSIG(*status));
    }
    return "exited with status " + std::to_string(WEXITSTATUS(*status));
}

// Standard error with the server's name, which differs between the two
// programs' servers, written as <display>. No other word of a line holds a
// ':', so ":N" not followed by a digit can only be that name.
std::string withoutServerName(std::string text, const std::string& name)
{
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
        const std::size_t end = at + name.size();
        if (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            at = end;
        } else {
            text.replace(at, name.size(), "<display>");
        }
    }
    return text;
}

// What GLUT made of a line, seen in the reference program: either a drawn
// window, or an ending.
struct GlutOutcome {
    bool window = false;
    std::optional<int> status; // when it ended instead
    std::string err;
};

GlutOutcome awaitGlut(const XServer& x, Program& reference)
{
    GlutOutcome o;
    const Window w = awaitWindow(x, reference);
    if (w != noWindow) {
        o.window = true;
        EXPECT_TRUE(waitForPicture(
            x.display(), w,
            [](const Image& i) {
                for (std::size_t k = 0; k < i.rgb.size(); k += 3) {
                    if (i.rgb[k] != 0 || i.rgb[k + 1] != 255 || i.rgb[k + 2] != 0) {
                        return false;
                    }
                }
                return true;
            },
            timeout))
            << "GLUT's own program opened its window but drew no frame";
    } else {
        o.status = reference.waitExit(milliseconds(0));
    }
    o.err = withoutServerName(reference.stderrText(), x.name());
    return o;
}

// Runs the line with the viewer and with the reference program side by side,
// each on a fresh private server, and checks that the viewer does what GLUT
// does: shows its start window, or ends just as the reference did.
void expectAsGlutDoes(const std::vector<std::string>& line)
{
    ASSERT_TRUE(touchesOnlyPrivateDisplays(line)) << "would reach a display other than the test's own";
    // The reference starts up while the viewer's server does.
    XServer glutX;
    Program reference(glutX, FLAG_VIEWER_GLUT_REFERENCE, onServer(line, glutX.name()), viewerPath());
    XServer viewerX;
    Program viewer(viewerX, viewerPath(), onServer(line, viewerX.name()));

    const GlutOutcome glut = awaitGlut(glutX, reference);
    const Window w = awaitWindow(viewerX, viewer);
    const std::optional<int> status = viewer.waitExit(milliseconds(0));
    ASSERT_TRUE(w != noWindow || status.has_value())
        << "neither a window nor an ending in " << timeout.count() << " ms; GLUT's own program "
        << (glut.window ? "showed its window" : endingOf(glut.status));
    ASSERT_FALSE(status && WIFSIGNALED(*status)) << endingOf(status) << "\n" << viewer.stderrText();

    if (glut.window) {
        ASSERT_NE(w, noWindow) << "GLUT's own program showed its window, the viewer " << endingOf(status)
                               << ":\n"
                               << viewer.stderrText();
        expectStartWindow(viewerX.display(), w);
        EXPECT_TRUE(viewer.running()) << endingOf(viewer.waitExit(milliseconds(0)));
    } else {
        ASSERT_TRUE(glut.status && WIFEXITED(*glut.status) && WEXITSTATUS(*glut.status) != 0)
            << "GLUT's own program " << endingOf(glut.status) << ":\n"
            << glut.err;
        ASSERT_TRUE(status.has_value())
            << "GLUT's own program " << endingOf(glut.status) << ", the viewer opened its window";
        EXPECT_EQ(endingOf(status), endingOf(glut.status));
    }
    const std::string err = viewer.stderrText();
    EXPECT_EQ(withoutServerName(err, viewerX.name()), glut.err);
    EXPECT_EQ(sanitizerReport(err), "");
}

// No server may be listening where the tests look for a display that is not there.
void expectMissingDisplayIsMissing()
{
    ASSERT_NE(access(("/tmp/.X11-unix/X" + missingDisplay.substr(1)).c_str(), F_OK), 0)
        << "a server runs on " << missingDisplay;
}

struct Line {
    std::vector<std::string> args;
};

void PrintTo(const Line& l, std::ostream* os)
{
    *os << shown(l.args);
}

// The longest word the kernel passes to a program: MAX_ARG_STRLEN, 128 KiB,
// with the terminating zero.
const std::string longestWord(128 * 1024 - 1, 'x');

const std::vector<Line> handPicked{
    // Options without their value, at the end of the line.
    {{"-display"}},
    {{"-geometry", "640x480", "-geometry"}},
    // Displays: one that is not there, an empty name, an option word where the
    // name goes, the same option twice.
    {{"-display", missingDisplay}},
    {{"-display", ""}},
    {{"-display", "-geometry"}},
    {{"-display", privateDisplay, "-display", missingDisplay}},
    // Geometries: well-formed, off the screen, empty, malformed. The program's
    // own place and size win over any that GLUT takes.
    {{"-geometry", "640x480+7+9"}},
    {{"-geometry", "4096x4096-5000-5000"}},
    {{"-geometry", "0x0"}},
    {{"-geometry", "garbage"}},
    // Rendering options: one that contradicts another, an indirect context
    // (which the test server cannot give), synchronous X, and GL's errors
    // checked after every frame.
    {{"-direct", "-indirect"}},
    {{"-indirect"}},
    {{"-display", privateDisplay, "-sync"}},
    {{"-gldebug"}},
    // Words GLUT has no use for.
    {{"--verbose", "flag.png", "-x", "42"}},
    {{"", " ", "\t"}},
    {{longestWord}},
    {{"-geometry", longestWord}},
    // Bytes that are not UTF-8 (two that never occur in it, an overlong NUL,
    // an encoded UTF-16 surrogate), as words and as a display's name.
    {{"\xff\xfe", "-geometry", "\xc0\x80"}},
    {{"-display", "\xed\xa0\x80"}},
};

class HandPickedCommandLine : public testing::TestWithParam<Line> {};

TEST_P(HandPickedCommandLine, DoesWhatGlutDoesOrShowsTheStartWindow)
{
    expectMissingDisplayIsMissing();
    expectAsGlutDoes(GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Table, HandPickedCommandLine, testing::ValuesIn(handPicked));

// A few hundred command lines from a fixed seed, split in shards that run side by side.
constexpr int shards = 16;
constexpr int linesPerShard = 16;

class GeneratedCommandLines : public testing::TestWithParam<int> {};

TEST_P(GeneratedCommandLines, DoWhatGlutDoesOrShowTheStartWindow)
{
    expectMissingDisplayIsMissing();
    static const auto lines = generatedCommandLines(20240611, shards * linesPerShard);
    for (int i = GetParam() * linesPerShard; i < (GetParam() + 1) * linesPerShard; ++i) {
        const std::vector<std::string>& line = lines[static_cast<std::size_t>(i)];
        SCOPED_TRACE("line " + std::to_string(i) + ": " + shown(line));
        expectAsGlutDoes(line);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, GeneratedCommandLines, testing::Range(0, shards));

} // namespace
} // namespace fvtest
