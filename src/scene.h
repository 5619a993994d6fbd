// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The flag scene: geometry, set-up, the frame and the projection.
#pragma once

// The flag lies in the plane z = 0 and covers -1 ... 1 in x and y. Each
// rectangle is listed counter-clockwise as seen face-on.
inline constexpr float fieldCorners[4][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}};
inline constexpr float cantonCorners[4][2] = {{-1.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 1.0f}};

// The sun sits at the canton's centre.
inline constexpr float sunCentre[2] = {-0.5f, 0.5f};

// One sun ray in the sun's own frame, pointing along +x, as a triangle fan:
// tip, upper flank, notch, lower flank. The flanks and the notch lie about
// 0.1417 from the centre, so a ring of the canton shows around the disc.
inline constexpr float rayFan[4][2] = {
    {0.25f, 0.0f}, {0.1385f, 0.0299f}, {0.1417f, 0.0f}, {0.1385f, -0.0299f}};
inline constexpr int rayCount = 12;
inline constexpr float rayStepDegrees = 30.0f;

// RGB colours.
inline constexpr float fieldColour[3] = {1.0f, 0.0f, 0.0f};
inline constexpr float cantonColour[3] = {0.0f, 0.0f, 0.5f};
inline constexpr float sunColour[3] = {1.0f, 1.0f, 1.0f};

// Once, with the window's GL context current: the clear colour and the sun's
// outline in pts.
void init();

// GLUT display handler: clears, turns the flag by angToX then angToY, draws it
// and swaps buffers.
void displayFcn();

// Draws the flag under the current modelview matrix and leaves it unchanged.
void showFlag();

// GLUT reshape handler: the fixed orthographic volume over the whole window.
void winReshapeFcn(int width, int height);
