// The real viewer on its own X server: the window it opens, what its first
// frame shows, how it treats GLUT's command line, and how it ends.
#include "flag_model.h"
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

    explicit Started(const std::vector<std::string>& args = {}) : viewer(x, viewerPath(), args)
    {
        window = findWindow(x.display(), title);
    }
};

std::string describe(const Image& image, const View& view)
{
    return probeFlag(image, view).firstMismatch;
}

// The window's place and size are the program's own, whatever GLUT was told.
class WindowPlacement : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WindowPlacement, OpensTitledAt100x100With300x266ClientArea)
{
    Started s(GetParam());
    ASSERT_NE(s.window, noWindow) << s.viewer.stderrText();
    EXPECT_EQ(windowTitle(s.x.display(), s.window), title);
    const Geometry g = windowGeometry(s.x.display(), s.window);
    EXPECT_EQ(g.x, 100);
    EXPECT_EQ(g.y, 100);
    EXPECT_EQ(g.width, 300);
    EXPECT_EQ(g.height, 266);

    Image last;
    EXPECT_TRUE(waitForPicture(
        s.x.display(), s.window, [](const Image& i) { return showsView(i, View{}); }, milliseconds(10000),
        &last))
        << describe(last, View{});
    EXPECT_TRUE(s.viewer.running());
    EXPECT_EQ(s.viewer.stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, WindowPlacement,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"-geometry", "640x480+7+9"},
                                         std::vector<std::string>{"--verbose", "flag.png", "-x", "42"},
                                         std::vector<std::string>{"-sync", "-geometry", "10x10"}));

} // namespace
} // namespace fvtest
