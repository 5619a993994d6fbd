// Judges one picture of the web page's canvas by the same geometric account of
// the flag as every other picture test: each pixel far enough from an edge
// must have its region's colour.
//
//   flag-viewer-judge PICTURE.png WIDTH HEIGHT ANGTOX ANGTOY
//
// Prints how many pixels were judged, or the first mismatch piglit-style, and
// exits 0 when the picture shows that view, 1 when it does not, 2 on a usage
// or file error.
#include "flag_model.h"
#include "image.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <png.h>
#include <string_view>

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

std::optional<fvtest::Image> readPng(const char* path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path) == 0) {
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGB;
    fvtest::Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    constexpr int arguments = 6;
    std::optional<int> values[4];
    if (argc == arguments) {
        for (int i = 0; i < 4; ++i) {
            values[i] = number(argv[i + 2]);
        }
    }
    if (argc != arguments || !values[0] || !values[1] || !values[2] || !values[3]) {
        std::fprintf(stderr, "usage: %s PICTURE.png WIDTH HEIGHT ANGTOX ANGTOY\n", argv[0]);
        return 2;
    }
    const auto image = readPng(argv[1]);
    if (!image) {
        std::fprintf(stderr, "%s: not a PNG picture that can be read\n", argv[1]);
        return 2;
    }
    const fvtest::View view{*values[0], *values[1], *values[2], *values[3]};
    const fvtest::ProbeResult result = fvtest::probeFlag(*image, view);
    if (!result.ok) {
        std::printf("%s (%ld of %ld judged pixels differ)\n", result.firstMismatch.c_str(), result.mismatched,
                    result.judged);
        return 1;
    }
    std::printf("%ld pixels judged, all match\n", result.judged);
    return 0;
}
