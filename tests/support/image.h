// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// An RGB picture, top row first, as read back from a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fvtest {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3 bytes

    Rgb at(int x, int y) const
    {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// An image read with glReadPixels (bottom row first) turned top row first.
Image fromBottomUp(int width, int height, const std::vector<std::uint8_t>& rgb);

// Writes a binary PPM, for looking at a failure.
bool writePpm(const Image& image, const std::string& path);

} // namespace fvtest
