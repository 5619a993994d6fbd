// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Judges one picture of the web page's canvas by the same geometric account of
// the flag as every other picture test: each pixel far enough from an edge
// must have its region's colour.
//
//   flag-viewer-judge [--quad] [--at X,Y] PICTURE.png WIDTH HEIGHT ANGTOX ANGTOY
//
// --quad judges the benchmarks' baseline instead, whose one red quad covers
// the flag's field: every region of the flag is then the field's red.
//
// --at judges the WIDTH x HEIGHT region whose top left corner is at X,Y of a
// bigger picture: a browser that pictures only its whole page (WebKitGTK's
// element pictures of a WebGL canvas are black) is judged by where the canvas
// is on the page, without the driver having to cut the picture itself.
//
// Prints how many pixels were judged, or the first mismatch piglit-style, and
// exits 0 when the picture shows that view, 1 when it does not, 2 on a usage
// or file error.
#include "flag_model.h"
#include "image.h"
#include "png_file.h"

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

std::optional<int> number(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The baseline's colours: its one quad covers the flag's field, so every
// region of the flag is the field's red.
fvtest::Rgb quadColour(fvtest::Region r)
{
    return fvtest::expectedColour(r == fvtest::Region::Background ? r : fvtest::Region::Field);
}

// The width x height region of image at x, y; nothing when the region is not
// all inside the image.
std::optional<fvtest::Image> region(const fvtest::Image& image, int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > image.width - width || y > image.height - height) {
        return std::nullopt;
    }
    fvtest::Image part;
    part.width = width;
    part.height = height;
    part.rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    for (int row = y; row < y + height; ++row) {
        const auto start = image.rgb.begin() + (static_cast<std::ptrdiff_t>(row) * image.width + x) * 3;
        part.rgb.insert(part.rgb.end(), start, start + static_cast<std::ptrdiff_t>(width) * 3);
    }
    return part;
}

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s [--quad] [--at X,Y] PICTURE.png WIDTH HEIGHT ANGTOX ANGTOY\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool quad = false;
    std::optional<int> atX = 0;
    std::optional<int> atY = 0;
    bool cut = false;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string_view option = argv[first];
        if (option == "--quad") {
            quad = true;
        } else if (option == "--at" && first + 1 < argc) {
            const std::string_view at = argv[++first];
            const auto comma = at.find(',');
            if (comma == std::string_view::npos) {
                return usage(argv[0]);
            }
            atX = number(at.substr(0, comma));
            atY = number(at.substr(comma + 1));
            cut = true;
        } else {
            break;
        }
    }
    std::optional<int> values[4];
    if (argc == first + 5) {
        for (int i = 0; i < 4; ++i) {
            values[i] = number(argv[first + 1 + i]);
        }
    }
    if (argc != first + 5 || !atX || !atY || !values[0] || !values[1] || !values[2] || !values[3]) {
        return usage(argv[0]);
    }
    auto image = fvtest::readPng(argv[first]);
    if (!image) {
        std::fprintf(stderr, "%s: not a PNG picture that can be read\n", argv[first]);
        return 2;
    }
    if (cut) {
        auto part = region(*image, *atX, *atY, *values[0], *values[1]);
        if (!part) {
            std::printf("picture is %dx%d, too small for %dx%d at %d,%d\n", image->width, image->height, *values[0],
                        *values[1], *atX, *atY);
            return 1;
        }
        image = std::move(part);
    }
    const fvtest::View view{*values[0], *values[1], *values[2], *values[3]};
    const fvtest::ProbeResult result = fvtest::probeFlag(*image, view, 1, quad ? quadColour : fvtest::expectedColour);
    if (!result.ok) {
        std::printf("%s (%ld of %ld judged pixels differ)\n", result.firstMismatch.c_str(), result.mismatched,
                    result.judged);
        return 1;
    }
    std::printf("%ld pixels judged, all match\n", result.judged);
    return 0;
}
