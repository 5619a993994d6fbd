// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The benchmarks' baseline: the least a GLUT program that draws can cost on
// this stack. It opens the same kind of window as the viewer and turns under
// input through the viewer's own input handlers, but each frame clears and
// draws one flat quad in immediate mode: the red square the flag's field
// covers, so that the viewer's picture tests can judge it too.
#pragma once

namespace baseline {

// Its own title, so that no measurement can find the viewer's window instead.
inline constexpr const char* title = "flag-viewer baseline";

// The window the viewer asks for at start, and the quad's colour.
inline constexpr int initialWidth = 300;
inline constexpr int initialHeight = 266;
inline constexpr float quadColour[3] = {1.0f, 0.0f, 0.0f};

void init();
void display();
void reshape(int width, int height);

} // namespace baseline
