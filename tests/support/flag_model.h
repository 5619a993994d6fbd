// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// What the flag should look like, worked out from its geometry alone: map a
// pixel's centre back through the viewport, the orthographic volume and the two
// rotations onto the flag plane, and say which part of the flag is there.
//
// This is the test's own account of the picture, kept apart from the drawing
// code so that a fault in one is not copied into the other.
#pragma once

#include "image.h"

#include <optional>
#include <string>

namespace fvtest {

enum class Region { Background, Field, Canton, Sun };

const char* regionName(Region r);
Rgb expectedColour(Region r);

// The part of the eye plane a window shows, in flag units: the viewer's own
// volume is -1.5 ... 1.5 both ways; a test may look closer.
struct EyeRect {
    double left = -1.5;
    double right = 1.5;
    double bottom = -1.5;
    double top = 1.5;
};

// The view a picture was drawn under.
struct View {
    int width = 300;
    int height = 266;
    int angToX = 0;
    int angToY = 0;
    EyeRect eye{};
};

// The region at a point (u, v) of the flag plane.
Region regionAt(double u, double v);

// The region under a pixel's centre (x right, y down from the window's
// top-left), or nothing when some point within a pixel of that centre lies in
// another region, or when the flag is edge-on there.
std::optional<Region> judgedRegion(const View& view, int x, int y);

struct ProbeResult {
    bool ok = true;
    long judged = 0;     // pixels far enough from every edge to be judged
    long mismatched = 0; // of those, how many were off by more than the tolerance
    std::string firstMismatch;
};

// Compares every judgeable pixel with the colour its region should have, each
// channel within the tolerance (0 ... 255), piglit-style: the report names the
// first differing pixel with the expected and the observed colour.
// The default is one step of 255 either way: the rasteriser's rounding of a
// colour such as 0.5, and nothing more.
// colourOf gives each region's colour: the flag's own unless told otherwise.
ProbeResult probeFlag(const Image& image, const View& view, int tolerance = 1,
                      Rgb (*colourOf)(Region) = expectedColour);

// Whether the picture matches the view: for polling.
bool showsView(const Image& image, const View& view, int tolerance = 1);

} // namespace fvtest
