// Waiting for the viewer's window to show a view, and pinning the view to the
// degree: for GoogleTest end-to-end tests.
#pragma once

#include "flag_model.h"
#include "xsession.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace fvtest {

// Keeps a picture that was not what the test expected, for looking at; says
// where.
inline std::string keepPicture(const Image& image)
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string path = testing::TempDir() + name + ".ppm";
    return writePpm(image, path) ? " (picture kept in " + path + ")" : "";
}

// Waits until the window shows the flag as the view has it.
inline testing::AssertionResult waitForView(Display* dpy, Window w, const View& want,
                                            Image* picture = nullptr)
{
    Image last;
    if (!waitForPicture(
            dpy, w, [&](const Image& i) { return showsView(i, want); }, milliseconds(5000), &last)) {
        return testing::AssertionFailure()
               << "never showed angToX " << want.angToX << ", angToY " << want.angToY << " at " << want.width
               << " x " << want.height << ": " << probeFlag(last, want).firstMismatch << keepPicture(last);
    }
    if (picture != nullptr) {
        *picture = std::move(last);
    }
    return testing::AssertionSuccess();
}

// As waitForView, and the picture fits no view one degree off on either
// axis, so the angles are exactly the view's. (Near face-on a degree hardly
// moves the flag's edges: pin views some 25 to 50 degrees from it.)
inline testing::AssertionResult waitForExactView(Display* dpy, Window w, const View& want)
{
    Image picture;
    testing::AssertionResult shown = waitForView(dpy, w, want, &picture);
    if (!shown) {
        return shown;
    }
    const std::pair<int, int> offsets[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& [dx, dy] : offsets) {
        View near = want;
        near.angToX += dx;
        near.angToY += dy;
        if (showsView(picture, near)) {
            return testing::AssertionFailure()
                   << "the picture of angToX " << want.angToX << ", angToY " << want.angToY
                   << " also fits angToX " << near.angToX << ", angToY " << near.angToY << " at "
                   << want.width << " x " << want.height << keepPicture(picture);
        }
    }
    return testing::AssertionSuccess();
}

} // namespace fvtest
