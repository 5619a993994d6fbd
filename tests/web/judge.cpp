// Judges one picture of the web page's canvas by the same geometric account of
// the flag as every other picture test: each pixel far enough from an edge
// must have its region's colour.
//
//   flag-viewer-judge [--quad] PICTURE.png WIDTH HEIGHT ANGTOX ANGTOY
//
// --quad judges the benchmarks' baseline instead, whose one red quad covers
// the flag's field: every region of the flag is then the field's red.
//
// Prints how many pixels were judged, or the first mismatch piglit-style, and
// exits 0 when the picture shows that view, 1 when it does not, 2 on a usage
// or file error.
#include "flag_model.h"
#include "image.h"
#include "png_file.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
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

// The baseline's colours: its one quad covers the flag's field, so every
// region of the flag is the field's red.
fvtest::Rgb quadColour(fvtest::Region r)
{
    return fvtest::expectedColour(r == fvtest::Region::Background ? r : fvtest::Region::Field);
}

} // namespace

int main(int argc, char** argv)
{
    const bool quad = argc > 1 && std::string_view(argv[1]) == "--quad";
    const int first = quad ? 2 : 1;
    std::optional<int> values[4];
    if (argc == first + 5) {
        for (int i = 0; i < 4; ++i) {
            values[i] = number(argv[first + 1 + i]);
        }
    }
    if (argc != first + 5 || !values[0] || !values[1] || !values[2] || !values[3]) {
        std::fprintf(stderr, "usage: %s [--quad] PICTURE.png WIDTH HEIGHT ANGTOX ANGTOY\n", argv[0]);
        return 2;
    }
    const auto image = fvtest::readPng(argv[first]);
    if (!image) {
        std::fprintf(stderr, "%s: not a PNG picture that can be read\n", argv[first]);
        return 2;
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
