// The real viewer under Valgrind's memcheck through a whole session: start-up,
// drags with two buttons, arrow keys, other keys, a resize, space, and the
// close button. No memory error may pass through the viewer's own code.
//
// The viewer allocates nothing itself, so leaks are not errors here: the only
// ones memcheck finds are the GL driver's, made inside glutCreateWindow.
// Errors wholly inside the libraries (the driver's worker threads, say) are
// listed but do not fail the test; they are not the viewer's to fix.
#include "flag_model.h"
#include "xcontrol.h"
#include "xsession.h"

#include <X11/keysym.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fvtest {
namespace {

constexpr const char* title = "Showing National Flag";

// Valgrind's status when it has found an error, a value the viewer never uses.
constexpr int errorStatus = 97;

// Under memcheck the viewer runs some fifty times slower than native.
constexpr milliseconds startTimeout{120000};
constexpr milliseconds stepTimeout{60000};

struct Frame {
    std::string fn;
    std::string obj;
    std::string dir;
    std::string file;
};

struct MemcheckError {
    std::string kind;
    std::string what;
    std::vector<std::vector<Frame>> stacks; // where it happened, then where the memory came from
};

std::string unescape(std::string s)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities) {
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) {
            s.replace(at, std::string(from).size(), to);
        }
    }
    return s;
}

// The text of the first <tag> element in [from, to) of xml, or "".
std::string element(const std::string& xml, const std::string& tag, std::size_t from, std::size_t to)
{
    const std::string open = "<" + tag + ">";
    const std::size_t start = xml.find(open, from);
    if (start == std::string::npos || start >= to) {
        return "";
    }
    const std::size_t end = xml.find("</" + tag + ">", start);
    if (end == std::string::npos || end > to) {
        return "";
    }
    return unescape(xml.substr(start + open.size(), end - start - open.size()));
}

// Memcheck's XML is machine-written and flat enough to read by its tags.
std::vector<MemcheckError> readErrors(const std::string& xml)
{
    std::vector<MemcheckError> errors;
    for (std::size_t at = xml.find("<error>"); at != std::string::npos; at = xml.find("<error>", at + 1)) {
        const std::size_t end = xml.find("</error>", at);
        if (end == std::string::npos) {
            break;
        }
        MemcheckError e;
        e.kind = element(xml, "kind", at, end);
        e.what = element(xml, "what", at, end);
        if (e.what.empty()) {
            e.what = element(xml, "text", at, end); // leaks and some others: <xwhat><text>
        }
        for (std::size_t s = xml.find("<stack>", at); s != std::string::npos && s < end;
             s = xml.find("<stack>", s + 1)) {
            const std::size_t send = xml.find("</stack>", s);
            std::vector<Frame> frames;
            for (std::size_t f = xml.find("<frame>", s); f != std::string::npos && f < send;
                 f = xml.find("<frame>", f + 1)) {
                const std::size_t fend = xml.find("</frame>", f);
                frames.push_back({element(xml, "fn", f, fend), element(xml, "obj", f, fend),
                                  element(xml, "dir", f, fend), element(xml, "file", f, fend)});
            }
            e.stacks.push_back(frames);
        }
        errors.push_back(e);
    }
    return errors;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string realPath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

// A frame of the viewer's own code: in its executable, or, with debug
// information, in one of its sources.
bool ownFrame(const Frame& f, const std::string& viewer)
{
    return f.obj == viewer || ((endsWith(f.dir, "/src") || f.dir.find("/src/") != std::string::npos) &&
                               endsWith(f.file, ".cpp"));
}

std::string describe(const MemcheckError& e)
{
    std::ostringstream out;
    out << e.kind << ": " << e.what << "\n";
    for (const auto& stack : e.stacks) {
        for (const auto& f : stack) {
            out << "    " << (f.fn.empty() ? "???" : f.fn) << "  ("
                << (f.file.empty() ? f.obj : f.dir + "/" + f.file) << ")\n";
        }
        out << "  --\n";
    }
    return out.str();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Step {
    const char* name;
    std::function<void(Display*, Window)> act;
    View expected;
};

TEST(Memcheck, ScriptedSessionHasNoErrorInTheViewersCode)
{
    const std::string viewer = realPath(viewerPath());
    const std::string xmlPath =
        ::testing::TempDir() + "flag-viewer-memcheck-" + std::to_string(getpid()) + ".xml";

    XServer x;
    autoRepeatOff(x.display());
    Program valgrind(x, FLAG_VIEWER_VALGRIND,
                     {"--tool=memcheck", "--xml=yes", "--xml-file=" + xmlPath, "--track-origins=yes",
                      "--num-callers=64", std::string("--suppressions=") + FLAG_VIEWER_MEMCHECK_SUPPRESSIONS,
                      "--leak-check=no", "--errors-for-leak-kinds=none",
                      "--error-exitcode=" + std::to_string(errorStatus), viewer});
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
        ASSERT_TRUE(shown) << probeFlag(last, step.expected).firstMismatch;
    }

    closeWindow(dpy, w);
    const auto status = valgrind.waitExit(stepTimeout);
    ASSERT_TRUE(status.has_value()) << "still running after the close button";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal; valgrind's output:\n" << valgrind.stderrText();
    const int code = WEXITSTATUS(*status);
    ASSERT_TRUE(code == 0 || code == errorStatus) << "exit status " << code << "; valgrind's output:\n"
                                                  << valgrind.stderrText();

    const std::string xml = readFile(xmlPath);
    ASSERT_NE(xml.find("</valgrindoutput>"), std::string::npos) << "no complete report in " << xmlPath;
    std::string own;
    std::string others;
    for (const auto& e : readErrors(xml)) {
        if (e.kind.rfind("Leak_", 0) == 0) {
            continue;
        }
        bool mine = false;
        for (const auto& stack : e.stacks) {
            for (const auto& f : stack) {
                mine = mine || ownFrame(f, viewer);
            }
        }
        (mine ? own : others) += describe(e);
    }
    if (!others.empty()) {
        std::printf("memcheck errors inside the libraries only, not failing the test:\n%s", others.c_str());
    }
    EXPECT_TRUE(own.empty()) << "memcheck errors in the viewer's code (full report: " << xmlPath << "):\n"
                             << own;
    EXPECT_EQ(code == errorStatus, !(own.empty() && others.empty())) << "exit status and report disagree";
    if (!HasFailure()) {
        std::remove(xmlPath.c_str());
    }
}

} // namespace
} // namespace fvtest
