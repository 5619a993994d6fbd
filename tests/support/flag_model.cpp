// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "flag_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fvtest {

namespace {

constexpr double pi = 3.14159265358979323846;

struct P {
    double x;
    double y;
};

double cross(P o, P a, P b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside or on a counter-clockwise convex polygon.
template <std::size_t N> bool insideConvex(const std::array<P, N>& poly, P p)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (cross(poly[i], poly[(i + 1) % N], p) < 0.0) {
            return false;
        }
    }
    return true;
}

// The sun, in its own frame: a 24-gon of radius 0.125 with a vertex on +x, and
// twelve rays 30 degrees apart, each two triangles sharing the tip-notch edge.
bool onSun(P p)
{
    const double r2 = p.x * p.x + p.y * p.y;
    if (r2 > 0.26 * 0.26) {
        return false;
    }
    static const std::array<P, 24> disc = [] {
        std::array<P, 24> d{};
        for (int i = 0; i < 24; ++i) {
            d[i] = {0.125 * std::cos(2 * pi * i / 24), 0.125 * std::sin(2 * pi * i / 24)};
        }
        return d;
    }();
    if (insideConvex(disc, p)) {
        return true;
    }
    // A ray spans less than 15 degrees either side of its axis, so only the
    // ray whose axis is nearest can hold the point.
    static const std::array<P, 3> upperHalf{P{0.25, 0.0}, P{0.1385, 0.0299}, P{0.1417, 0.0}};
    static const std::array<P, 3> lowerHalf{P{0.25, 0.0}, P{0.1417, 0.0}, P{0.1385, -0.0299}};
    const double k = std::round(std::atan2(p.y, p.x) / (pi / 6));
    const double t = -k * pi / 6;
    const P q{p.x * std::cos(t) - p.y * std::sin(t), p.x * std::sin(t) + p.y * std::cos(t)};
    return insideConvex(upperHalf, q) || insideConvex(lowerHalf, q);
}

// Where a window position (pixels, y down) lands on the flag plane, if the
// flag is not edge-on.
struct Unproject {
    double w, h;
    EyeRect rect;
    double m00, m10, m11; // the modelview's upper-left 2x2: Rx(a) * Ry(b)
    double det;

    explicit Unproject(const View& v) : w(v.width), h(v.height), rect(v.eye)
    {
        const double a = v.angToX * pi / 180;
        const double b = v.angToY * pi / 180;
        m00 = std::cos(b);
        m10 = std::sin(a) * std::sin(b);
        m11 = std::cos(a);
        det = m00 * m11;
    }

    // Eye coordinates of a window position.
    P eye(double px, double py) const
    {
        return {rect.left + (rect.right - rect.left) * px / w, rect.top - (rect.top - rect.bottom) * py / h};
    }

    // The window position of a point in eye coordinates.
    P window(double ex, double ey) const
    {
        return {(ex - rect.left) / (rect.right - rect.left) * w, (rect.top - ey) / (rect.top - rect.bottom) * h};
    }

    P flag(double px, double py) const
    {
        const P e = eye(px, py);
        const double u = e.x / m00;
        return {u, (e.y - m10 * u) / m11};
    }

    // Distance in pixels from a window position to the flag's image, for a
    // flag seen edge-on (its image is then a segment).
    double pixelsFromSegment(double px, double py) const
    {
        // The segment's ends are the images of two opposite corners chosen by
        // which axis collapsed; take all four corners' images and measure to
        // the farthest pair.
        std::array<P, 4> c{};
        const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            const double ex = m00 * corners[i][0];
            const double ey = m10 * corners[i][0] + m11 * corners[i][1];
            c[i] = window(ex, ey);
        }
        double best = 1e300;
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j) {
                const P a = c[i];
                const P b = c[j];
                const double dx = b.x - a.x;
                const double dy = b.y - a.y;
                const double len2 = dx * dx + dy * dy;
                double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                best = std::fmin(best, std::hypot(px - (a.x + t * dx), py - (a.y + t * dy)));
            }
        }
        return best;
    }
};

// Sample offsets around a pixel centre: a 5 x 5 grid reaching one pixel each way.
constexpr double offsets[5] = {-1.0, -0.5, 0.0, 0.5, 1.0};

std::optional<Region> judge(const Unproject& un, int x, int y)
{
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    if (std::fabs(un.det) < 1e-6) {
        if (un.pixelsFromSegment(cx, cy) < 2.0) {
            return std::nullopt;
        }
        return Region::Background;
    }
    std::optional<Region> seen;
    for (double dy : offsets) {
        for (double dx : offsets) {
            const P p = un.flag(cx + dx, cy + dy);
            const Region r = regionAt(p.x, p.y);
            if (seen && *seen != r) {
                return std::nullopt;
            }
            seen = r;
        }
    }
    return seen;
}

// What each pixel should show under one view; -1 where it is not judged.
// Polling probes the same view many times, so the last map is kept.
const std::vector<signed char>& expectedMap(const View& v)
{
    static View last{-1, -1, 0, 0, {}};
    static std::vector<signed char> map;
    if (last.width == v.width && last.height == v.height && last.angToX == v.angToX &&
        last.angToY == v.angToY && last.eye.left == v.eye.left && last.eye.right == v.eye.right &&
        last.eye.bottom == v.eye.bottom && last.eye.top == v.eye.top) {
        return map;
    }
    const Unproject un(v);
    const auto w = static_cast<std::size_t>(v.width);
    const auto h = static_cast<std::size_t>(v.height);
    map.assign(w * h, -1);
    if (std::fabs(un.det) < 1e-6) {
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                if (const auto r = judge(un, static_cast<int>(x), static_cast<int>(y))) {
                    map[y * w + x] = static_cast<signed char>(*r);
                }
            }
        }
    } else {
        // judge()'s samples fall on a lattice of half pixels, shared by
        // neighbouring pixels: classify each lattice point once. Point (i, j)
        // is the window position (i / 2 - 1 / 2, j / 2 - 1 / 2), so pixel
        // (x, y) samples points 2x ... 2x + 4 across and 2y ... 2y + 4 down.
        const std::size_t lw = 2 * w + 3;
        const std::size_t lh = 2 * h + 3;
        std::vector<signed char> lattice(lw * lh);
        for (std::size_t j = 0; j < lh; ++j) {
            for (std::size_t i = 0; i < lw; ++i) {
                const P p = un.flag(0.5 * static_cast<double>(i) - 0.5, 0.5 * static_cast<double>(j) - 0.5);
                lattice[j * lw + i] = static_cast<signed char>(regionAt(p.x, p.y));
            }
        }
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < w; ++x) {
                const signed char first = lattice[2 * y * lw + 2 * x];
                bool same = true;
                for (std::size_t j = 2 * y; same && j <= 2 * y + 4; ++j) {
                    for (std::size_t i = 2 * x; same && i <= 2 * x + 4; ++i) {
                        same = lattice[j * lw + i] == first;
                    }
                }
                if (same) {
                    map[y * w + x] = first;
                }
            }
        }
    }
    last = v;
    return map;
}

} // namespace

const char* regionName(Region r)
{
    switch (r) {
    case Region::Background:
        return "background";
    case Region::Field:
        return "field";
    case Region::Canton:
        return "canton";
    case Region::Sun:
        return "sun";
    }
    return "?";
}

Rgb expectedColour(Region r)
{
    switch (r) {
    case Region::Field:
        return {255, 0, 0};
    case Region::Canton:
        return {0, 0, 128};
    case Region::Background:
    case Region::Sun:
        break;
    }
    return {255, 255, 255};
}

Region regionAt(double u, double v)
{
    if (std::fabs(u) > 1.0 || std::fabs(v) > 1.0) {
        return Region::Background;
    }
    if (u <= 0.0 && v >= 0.0) {
        return onSun({u + 0.5, v - 0.5}) ? Region::Sun : Region::Canton;
    }
    return Region::Field;
}

std::optional<Region> judgedRegion(const View& view, int x, int y)
{
    return judge(Unproject(view), x, y);
}

ProbeResult probeFlag(const Image& image, const View& view, int tolerance, Rgb (*colourOf)(Region))
{
    ProbeResult result;
    if (image.width != view.width || image.height != view.height) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "picture is %dx%d, expected %dx%d", image.width, image.height,
                      view.width, view.height);
        result.ok = false;
        result.firstMismatch = buf;
        return result;
    }
    const auto& map = expectedMap(view);
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            const signed char m = map[static_cast<std::size_t>(y) * view.width + x];
            if (m < 0) {
                continue;
            }
            ++result.judged;
            const Region r = static_cast<Region>(m);
            const Rgb want = colourOf(r);
            const Rgb got = image.at(x, y);
            if (std::abs(want.r - got.r) <= tolerance && std::abs(want.g - got.g) <= tolerance &&
                std::abs(want.b - got.b) <= tolerance) {
                continue;
            }
            if (result.mismatched++ == 0) {
                char buf[160];
                std::snprintf(buf, sizeof buf,
                              "pixel (%d, %d): expected %s (%d, %d, %d), observed (%d, %d, %d)", x, y,
                              regionName(r), want.r, want.g, want.b, got.r, got.g, got.b);
                result.firstMismatch = buf;
            }
        }
    }
    result.ok = result.mismatched == 0 && result.judged > 0;
    if (result.judged == 0) {
        result.firstMismatch = "no pixel could be judged";
    }
    return result;
}

bool showsView(const Image& image, const View& view, int tolerance)
{
    return probeFlag(image, view, tolerance).ok;
}

} // namespace fvtest
