// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "image.h"

#include <cstdio>

namespace fvtest {

Image fromBottomUp(int width, int height, const std::vector<std::uint8_t>& rgb)
{
    Image image{width, height, std::vector<std::uint8_t>(rgb.size())};
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height; ++y) {
        // Rows must be packed, without padding. With height 3, output row 0 copies input row 2.
        const auto from = rgb.begin() + static_cast<std::ptrdiff_t>(row * (height - 1 - y));
        std::copy(from, from + static_cast<std::ptrdiff_t>(row),
                  image.rgb.begin() + static_cast<std::ptrdiff_t>(row * y));
    }
    return image;
}

bool writePpm(const Image& image, const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", image.width, image.height);
    const bool ok = std::fwrite(image.rgb.data(), 1, image.rgb.size(), f) == image.rgb.size();
    // fclose is called first so that a short write still closes the file.
    return std::fclose(f) == 0 && ok;
}

} // namespace fvtest
