// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Writes the viewer's icon as SVG: the flag face-on, drawn from the same
// geometry and colours the viewer draws with, so that a change to the flag
// shows in the icon too.
//
//   draw-icon OUT.svg
//
// The flag's own units are kept (the view box is the flag, -1 ... 1), with y
// turned to grow upward as in the viewer.
#include "scene.h"
#include "state.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

// Enough digits for the geometry's numbers, few enough that the file stays
// the same from one compiler or library to the next.
std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') {
        s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

std::string colour(const float (&rgb)[3])
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", static_cast<unsigned>(std::lround(rgb[0] * 255.0f)),
                  static_cast<unsigned>(std::lround(rgb[1] * 255.0f)),
                  static_cast<unsigned>(std::lround(rgb[2] * 255.0f)));
    return buf;
}

template <std::size_t N> std::string points(const float (&corners)[N][2])
{
    std::string s;
    for (const auto& c : corners) {
        s += (s.empty() ? "" : " ") + num(c[0]) + "," + num(c[1]);
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.svg\n", argv[0]);
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }

    // The disc's outline as init() works it out.
    std::string disc;
    for (int i = 0; i < sides; ++i) {
        const double a = 2.0 * i * PI / sides;
        disc += (disc.empty() ? "" : " ") + num(static_cast<float>(radius * std::cos(a))) + "," +
                num(static_cast<float>(radius * std::sin(a)));
    }

    std::fprintf(out,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<!-- Made by data/icons/draw-icon.cpp from the viewer's geometry; do not edit. -->\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                 "viewBox=\"-1 -1 2 2\">\n"
                 "  <title>Flag Viewer</title>\n"
                 "  <g transform=\"scale(1 -1)\" stroke=\"none\">\n"
                 "    <polygon fill=\"%s\" points=\"%s\"/>\n"
                 "    <polygon fill=\"%s\" points=\"%s\"/>\n"
                 "    <g fill=\"%s\" transform=\"translate(%s %s)\">\n"
                 "      <polygon points=\"%s\"/>\n",
                 colour(fieldColour).c_str(), points(fieldCorners).c_str(), colour(cantonColour).c_str(),
                 points(cantonCorners).c_str(), colour(sunColour).c_str(), num(sunCentre[0]).c_str(),
                 num(sunCentre[1]).c_str(), disc.c_str());
    // A ray's fan of triangles, tip first, covers the same ground as the
    // polygon through its four points. The first ray is turned one step.
    for (int i = 1; i <= rayCount; ++i) {
        std::fprintf(out, "      <polygon transform=\"rotate(%s)\" points=\"%s\"/>\n",
                     num(static_cast<float>(i) * rayStepDegrees).c_str(), points(rayFan).c_str());
    }
    std::fprintf(out, "    </g>\n"
                      "  </g>\n"
                      "</svg>\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
