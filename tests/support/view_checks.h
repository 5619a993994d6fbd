// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Whether a window shows the flag at given angles, for GoogleTest end-to-end
// tests: polled until it does, and pinned to the degree where the window is
// large enough to tell neighbouring angles apart. The picture is read by a
// grab of the test's choosing (the window's own pixels, or the window as a
// compositor shows it), or straight from a window.
#pragma once

#include "flag_model.h"
#include "xsession.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace fvtest {

using Grab = std::function<Image()>;

// Keeps a picture that was not what the test expected, for looking at, with
// the tests' results in the build tree, and says where.
inline std::string keepPicture(const Image& image)
{
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    const std::filesystem::path dir = FLAG_VIEWER_TEST_PICTURES;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const std::string path = (dir / (name + ".ppm")).string();
    return writePpm(image, path) ? " (picture kept in " + path + ")" : "";
}

// Waits until the picture shows this view; the picture it showed is left in
// *picture.
inline testing::AssertionResult showsWithin(const Grab& grabPicture, const View& want, milliseconds timeout,
                                            Image* picture = nullptr)
{
    Image last;
    const bool ok = waitForPicture(
        grabPicture, [&](const Image& i) { return showsView(i, want); }, timeout, &last);
    if (!ok) {
        return testing::AssertionFailure()
               << "never showed angToX " << want.angToX << ", angToY " << want.angToY << " at " << want.width
               << " x " << want.height << ": " << probeFlag(last, want).firstMismatch << keepPicture(last);
    }
    if (picture != nullptr) {
        *picture = std::move(last);
    }
    return testing::AssertionSuccess();
}

// As showsWithin, and the picture fits no view one degree off on either axis,
// so the angles are exactly these. (Near face-on a degree hardly moves the
// flag's edges: pin views some 25 to 60 degrees from it.)
inline testing::AssertionResult showsExactlyWithin(const Grab& grabPicture, const View& want, milliseconds timeout)
{
    Image picture;
    testing::AssertionResult shown = showsWithin(grabPicture, want, timeout, &picture);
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

// The same for a window's own pixels, within five seconds.
inline testing::AssertionResult waitForView(Display* dpy, Window w, const View& want,
                                            Image* picture = nullptr)
{
    return showsWithin([=] { return grab(dpy, w); }, want, milliseconds(5000), picture);
}

inline testing::AssertionResult waitForExactView(Display* dpy, Window w, const View& want)
{
    return showsExactlyWithin([=] { return grab(dpy, w); }, want, milliseconds(5000));
}

} // namespace fvtest
