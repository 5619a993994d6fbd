// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The benchmarks' baseline: the least a GLUT program that draws can cost on
// this stack. Its program is the viewer's own start-up, window and input
// handlers (baseline_scene.cpp), but each frame clears and draws one flat quad
// in immediate mode: the red square the flag's field covers, so that the
// viewer's picture tests can judge it too.
#pragma once

namespace baseline {

inline constexpr float quadColour[3] = {1.0f, 0.0f, 0.0f};

void init();
void display();
void reshape(int width, int height);

} // namespace baseline
