// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The flag's fixed data: exact float values, where the rays sit, and the
// winding of every primitive.
#include "scene.h"
#include "state.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

std::uint32_t bits(float f)
{
    std::uint32_t u = 0;
    static_assert(sizeof u == sizeof f, "float is not 32 bits");
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Twice the signed area of a polygon in the plane: positive when its vertices
// run counter-clockwise.
template <std::size_t N> double signedArea2(const float (&v)[N][2])
{
    double a = 0.0;
    for (std::size_t i = 0; i < N; ++i) {
        const auto& p = v[i];
        const auto& q = v[(i + 1) % N];
        a += static_cast<double>(p[0]) * q[1] - static_cast<double>(q[0]) * p[1];
    }
    return a;
}

TEST(SceneData, ValuesHaveTheirExactSinglePrecisionBits)
{
    const struct {
        const char* name;
        float value;
        std::uint32_t expected;
    } cases[] = {
        {"flank x", rayFan[1][0], 0x3E0DD2F2u},        {"upper flank y", rayFan[1][1], 0x3CF4F0D8u},
        {"notch x", rayFan[2][0], 0x3E1119CEu},        {"lower flank x", rayFan[3][0], 0x3E0DD2F2u},
        {"lower flank y", -rayFan[3][1], 0x3CF4F0D8u}, {"PI", PI, 0x40490FDBu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bits(c.value), c.expected) << c.name;
    }
}

// The inner ends of the rays lie on one circle around the sun's centre, a
// little outside the disc, so a ring of blue shows between them.
TEST(SceneData, InnerRayVerticesLieOnOneCircleOutsideTheDisc)
{
    const struct {
        const char* name;
        int vertex;
    } cases[] = {{"upper flank", 1}, {"notch", 2}, {"lower flank", 3}};
    for (const auto& c : cases) {
        const double r = std::hypot(rayFan[c.vertex][0], rayFan[c.vertex][1]);
        EXPECT_NEAR(r, 0.1417, 0.0005) << c.name;
        EXPECT_GT(r, radius + 0.01) << c.name;
    }
}

TEST(SceneData, EveryPrimitiveIsCounterClockwiseFaceOn)
{
    const float fanFirst[3][2] = {
        {rayFan[0][0], rayFan[0][1]}, {rayFan[1][0], rayFan[1][1]}, {rayFan[2][0], rayFan[2][1]}};
    const float fanSecond[3][2] = {
        {rayFan[0][0], rayFan[0][1]}, {rayFan[2][0], rayFan[2][1]}, {rayFan[3][0], rayFan[3][1]}};
    const struct {
        const char* name;
        double area2;
    } cases[] = {
        {"field", signedArea2(fieldCorners)},
        {"canton", signedArea2(cantonCorners)},
        {"first ray triangle", signedArea2(fanFirst)},
        {"second ray triangle", signedArea2(fanSecond)},
    };
    for (const auto& c : cases) {
        EXPECT_GT(c.area2, 0.0) << c.name;
    }
}

// The rectangles cover exactly what they should: the whole flag square, and
// its upper-left quarter.
TEST(SceneData, FieldAndCantonSpanTheirSquares)
{
    const struct {
        const char* name;
        const float (*corners)[2];
        float left, right, bottom, top;
    } cases[] = {
        {"field", fieldCorners, -1.0f, 1.0f, -1.0f, 1.0f},
        {"canton", cantonCorners, -1.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float minX = c.corners[0][0];
        float maxX = minX;
        float minY = c.corners[0][1];
        float maxY = minY;
        for (int i = 1; i < 4; ++i) {
            minX = std::fmin(minX, c.corners[i][0]);
            maxX = std::fmax(maxX, c.corners[i][0]);
            minY = std::fmin(minY, c.corners[i][1]);
            maxY = std::fmax(maxY, c.corners[i][1]);
        }
        EXPECT_EQ(minX, c.left);
        EXPECT_EQ(maxX, c.right);
        EXPECT_EQ(minY, c.bottom);
        EXPECT_EQ(maxY, c.top);
    }
}

} // namespace
