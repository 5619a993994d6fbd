// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The PNG icons, as rsvg-convert draws them from the SVG, show the flag
// face-on: each pixel judged against the flag's geometry, piglit-style.
#include "flag_model.h"
#include "image.h"
#include "png_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using fvtest::Region;

// The flag fills the icon: pixel (x, y), y down, covers a square of the flag
// plane -1 ... 1. A pixel is judged only when its whole neighbourhood, to a
// pixel beyond its centre, lies in one region; the sampling is fine enough
// that a ray thinner than a pixel cannot pass between the samples.
std::optional<Region> judged(int size, int x, int y)
{
    const double px = 2.0 / size;
    const int steps = static_cast<int>(std::ceil(px / std::min(px / 4, 0.01)));
    const double u0 = -1.0 + (x + 0.5) * px;
    const double v0 = 1.0 - (y + 0.5) * px;
    const Region r = fvtest::regionAt(u0, v0);
    for (int i = -steps; i <= steps; ++i) {
        for (int j = -steps; j <= steps; ++j) {
            if (fvtest::regionAt(u0 + i * px / steps, v0 + j * px / steps) != r) {
                return std::nullopt;
            }
        }
    }
    return r;
}

class IconPicture : public ::testing::TestWithParam<int> {};

TEST_P(IconPicture, ShowsTheFlagFaceOn)
{
    const int size = GetParam();
    const std::string path = std::string(FLAG_VIEWER_ICON_DIR) + "/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/" + FLAG_VIEWER_APP_ID + ".png";
    const auto image = fvtest::readPng(path);
    ASSERT_TRUE(image) << "cannot read " << path;
    ASSERT_EQ(image->width, size);
    ASSERT_EQ(image->height, size);

    bool seen[4] = {};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const auto r = judged(size, x, y);
            if (!r) {
                continue;
            }
            seen[static_cast<int>(*r)] = true;
            const fvtest::Rgb want = fvtest::expectedColour(*r);
            const fvtest::Rgb got = image->at(x, y);
            const int tolerance = 3;
            ASSERT_TRUE(std::abs(want.r - got.r) <= tolerance && std::abs(want.g - got.g) <= tolerance &&
                        std::abs(want.b - got.b) <= tolerance)
                << path << ": pixel (" << x << ", " << y << ") is " << fvtest::regionName(*r)
                << ", expected (" << want.r << ", " << want.g << ", " << want.b << "), observed (" << got.r
                << ", " << got.g << ", " << got.b << ")";
        }
    }
    // Every size shows the field and the canton whole; from 48 pixels on the
    // sun is big enough to have pixels of its own.
    EXPECT_TRUE(seen[static_cast<int>(Region::Field)]);
    EXPECT_TRUE(seen[static_cast<int>(Region::Canton)]);
    if (size >= 48) {
        EXPECT_TRUE(seen[static_cast<int>(Region::Sun)]);
    }
    EXPECT_FALSE(seen[static_cast<int>(Region::Background)]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconPicture, ::testing::Values(FLAG_VIEWER_ICON_SIZE_LIST),
                         [](const auto& info) { return std::to_string(info.param) + "px"; });

} // namespace
