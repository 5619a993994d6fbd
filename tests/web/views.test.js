// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Turned views, each reached by a drag and judged whole: the back of the flag,
// the flag upside down, edge-on, more than a full turn, and the shear that
// both angles together give.
'use strict';

const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

// The drag's start and end, in canvas pixels: each starts on the canvas,
// where a press starts a drag, and may leave it while the button is held.
// Each ends on a view that the face-on flag of a drag that never started
// cannot pass for.
const views = [
  { name: 'from behind (180 about Y)', from: [60, 133], to: [240, 133], angToX: 0, angToY: 180 },
  { name: 'upside down (180 about X)', from: [150, 40], to: [150, 220], angToX: 180, angToY: 0 },
  { name: 'edge-on (90 about Y)', from: [100, 133], to: [190, 133], angToX: 0, angToY: 90 },
  { name: 'a full turn and more (35 about X, 395 about Y)', from: [5, 100], to: [400, 135], angToX: 35, angToY: 395 },
  { name: 'sheared (30 about X, 40 about Y)', from: [100, 100], to: [140, 130], angToX: 30, angToY: 40 },
  { name: 'sheared the other way (-30 about X, 40 about Y)', from: [100, 130], to: [140, 100], angToX: -30, angToY: 40 },
  { name: 'turned over both ways (150 about X, -120 about Y)', from: [250, 30], to: [130, 180], angToX: 150, angToY: -120 },
];

for (const { name, from, to, angToX, angToY } of views) {
  viewerTest(`the flag ${name}`, async (viewer) => {
    await viewer.drag('left', from, [[Math.round((from[0] + to[0]) / 2), Math.round((from[1] + to[1]) / 2)], to]);
    await viewer.expectView(angToX, angToY);
  });
}
