// The real viewer started with malformed command lines. GLUT reads the command
// line; what it refuses ends the process with GLUT's own message and a
// failure status, and what it takes gives the program's usual window.
#include "flag_model.h"
#include "glut_command_line.h"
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

// The window, or noWindow once the viewer has ended or the time is up.
Window awaitWindow(const XServer& x, Program& viewer, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    Window w = noWindow;
    while (w == noWindow && viewer.running() && Clock::now() < deadline) {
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

// Runs the viewer with the arguments on a fresh private server and checks that
// it does what GLUT's verdict says (the one given, else the tests' account of
// GLUT): ends with GLUT's message, or shows the program's window with the
// face-on flag.
void expectOutcome(const std::vector<std::string>& line, std::optional<GlutVerdict> given = std::nullopt)
{
    ASSERT_TRUE(touchesOnlyPrivateDisplays(line)) << "would reach a display other than the test's own";
    XServer x;
    const std::vector<std::string> args = onServer(line, x.name());
    const GlutVerdict want = given ? *given : glutVerdict(args, x.name());
    Program viewer(x, viewerPath(), args);

    if (!want.accepted) {
        const std::optional<int> status = viewer.waitExit(milliseconds(10000));
        const std::string err = viewer.stderrText();
        ASSERT_TRUE(status.has_value()) << "GLUT should have refused: " << want.message;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << endingOf(status) << "\n" << err;
        const std::string report =
            (want.reporter == GlutVerdict::Reporter::Freeglut ? "freeglut (" + viewerPath() + "): " : "") +
            want.message + "\n";
        if (want.moreFollows) {
            EXPECT_EQ(err.substr(0, report.size()), report);
        } else {
            EXPECT_EQ(err, report);
        }
        EXPECT_EQ(sanitizerReport(err), "");
        return;
    }

    const Window w = awaitWindow(x, viewer, milliseconds(10000));
    ASSERT_NE(w, noWindow) << "no window; " << endingOf(viewer.waitExit(milliseconds(0))) << "\n"
                           << viewer.stderrText();
    expectStartWindow(x.display(), w);
    EXPECT_TRUE(viewer.running()) << endingOf(viewer.waitExit(milliseconds(0)));
    const std::string err = viewer.stderrText();
    EXPECT_EQ(err, "");
    EXPECT_EQ(sanitizerReport(err), "");
}

// No server may be listening where the tests look for a display that is not there.
void expectMissingDisplayIsMissing()
{
    ASSERT_NE(access(("/tmp/.X11-unix/X" + missingDisplay.substr(1)).c_str(), F_OK), 0)
        << "a server runs on " << missingDisplay;
}

struct Refusal {
    std::vector<std::string> args;
    GlutVerdict verdict;
};

GlutVerdict byFreeglut(const std::string& message, bool moreFollows = false)
{
    return {false, GlutVerdict::Reporter::Freeglut, message, moreFollows};
}

void PrintTo(const Refusal& r, std::ostream* os)
{
    *os << shown(r.args);
}
const std::string valueMissing = " parameter must be followed by ";
const std::string ambiguity = "parameters ambiguity, -direct and -indirect cannot be both specified";

const std::vector<Refusal> refusals{
    {{"-display"}, byFreeglut("-display" + valueMissing + "display name")},
    {{"-geometry"}, byFreeglut("-geometry" + valueMissing + "window geometry settings")},
    {{"-geometry", "640x480", "-display"}, byFreeglut("-display" + valueMissing + "display name")},
    // The whole command line is read before the display is opened.
    {{"-display", missingDisplay, "-geometry"},
     byFreeglut("-geometry" + valueMissing + "window geometry settings")},
    {{"-display", missingDisplay}, byFreeglut("failed to open display '" + missingDisplay + "'")},
    // An option word right after -display is taken as the display's name.
    {{"-display", "-geometry"}, byFreeglut("failed to open display '-geometry'")},
    // The last -display wins.
    {{"-display", privateDisplay, "-display", missingDisplay},
     byFreeglut("failed to open display '" + missingDisplay + "'")},
    {{"-direct", "-indirect"}, byFreeglut(ambiguity)},
    {{"-indirect", "-sync", "-direct"}, byFreeglut(ambiguity)},
    // Xvfb offers no indirect rendering. freeglut says so, and Xlib's report
    // of the failed request follows; with -sync, Xlib's report comes first
    // and ends the process before freeglut's message.
    {{"-indirect"}, byFreeglut("Unable to create OpenGL 1.0 context (flags 0, profile 0)", true)},
    {{"-indirect", "-sync"},
     {false, GlutVerdict::Reporter::Xlib,
      "X Error of failed request:  BadValue (integer parameter out of range for operation)", true}},
};

// GLUT takes these; the program's own place and size win over any geometry.
const std::vector<std::vector<std::string>> taken{
    {"-geometry", "garbage"},
    {"-geometry", "+10+20"},
    {"-geometry", "0x0"},
    {"-geometry", "4096x4096-5000-5000"},
    // An option word right after -geometry is taken as the geometry.
    {"-geometry", "-display"},
    {"-display", privateDisplay},
    {"-display", privateDisplay, "-geometry", "10x10+0+0", "-sync"},
    // An empty name means $DISPLAY.
    {"-display", ""},
    {"-direct", "-direct"},
    {"-iconic"},
    {"-gldebug"},
};

class RefusedByGlut : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedByGlut, EndsWithGlutsOwnMessageAndAFailureStatus)
{
    expectMissingDisplayIsMissing();
    expectOutcome(GetParam().args, GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedByGlut, testing::ValuesIn(refusals));

class TakenByGlut : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(TakenByGlut, ShowsThe300x266WindowAt100x100)
{
    expectOutcome(GetParam(), GlutVerdict{});
}

INSTANTIATE_TEST_SUITE_P(Table, TakenByGlut, testing::ValuesIn(taken));

// The tests' account of GLUT must agree with the tables, which the real
// program bears out above, before it judges the generated lines below.
TEST(GlutVerdict, AgreesWithTheTables)
{
    const std::string server = ":7";
    for (const Refusal& r : refusals) {
        const GlutVerdict v = glutVerdict(onServer(r.args, server), server);
        EXPECT_FALSE(v.accepted) << shown(r.args);
        EXPECT_EQ(v.reporter, r.verdict.reporter) << shown(r.args);
        EXPECT_EQ(v.message, r.verdict.message) << shown(r.args);
        EXPECT_EQ(v.moreFollows, r.verdict.moreFollows) << shown(r.args);
    }
    for (const auto& args : taken) {
        const GlutVerdict v = glutVerdict(onServer(args, server), server);
        EXPECT_TRUE(v.accepted) << shown(args) << ": " << v.message;
    }
}

// A few hundred command lines from a fixed seed, split in shards that run side by side.
constexpr int shards = 8;
constexpr int linesPerShard = 32;

class GeneratedCommandLines : public testing::TestWithParam<int> {};

TEST_P(GeneratedCommandLines, EndCleanlyOrShowTheWindow)
{
    expectMissingDisplayIsMissing();
    static const auto lines = generatedCommandLines(20240611, shards * linesPerShard);
    for (int i = GetParam() * linesPerShard; i < (GetParam() + 1) * linesPerShard; ++i) {
        const std::vector<std::string>& line = lines[static_cast<std::size_t>(i)];
        SCOPED_TRACE("line " + std::to_string(i) + ": " + shown(line));
        expectOutcome(line);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, GeneratedCommandLines, testing::Range(0, shards));

} // namespace
} // namespace fvtest
