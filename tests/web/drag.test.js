// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Dragging: one degree per pixel with any button, a second button that
// re-anchors the drag and whose release ends it, and space during a drag.
'use strict';

const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

// Each drag starts at the canvas's centre, from a view turned by the arrow
// keys to where a picture pins the angles (support.js); its route is the
// pointer's path, so the turn is the route's end less its start, whatever the
// path between. A last step of its own shows a drag that lags an event.
const start = { angToX: 35, angToY: 35 };
const drags = [
  { name: '10 right and 5 down with the left button', button: 'left', route: [[152, 134], [160, 138]], angToX: 40, angToY: 45 },
  { name: '10 right and 5 down with the middle button', button: 'middle', route: [[151, 133], [153, 134], [160, 138]], angToX: 40, angToY: 45 },
  { name: '10 right and 5 down with the right button', button: 'right', route: [[170, 150], [160, 138]], angToX: 40, angToY: 45 },
  { name: 'one move of 10 right and 5 down, at once', button: 'left', route: [[160, 138]], angToX: 40, angToY: 45 },
  { name: '15 up and 10 left, the other way', button: 'left', route: [[148, 130], [140, 118]], angToX: 20, angToY: 25 },
];

for (const { name, button, route, angToX, angToY } of drags) {
  viewerTest(`a drag ${name}`, async (viewer) => {
    await viewer.turnTo(start.angToX, start.angToY);
    await viewer.drag(button, [150, 133], route);
    await viewer.expectView(angToX, angToY);
  });
}

viewerTest('a second button re-anchors the drag where it is pressed, and its release ends it while the first is held', async (viewer) => {
  await viewer.moveTo(100, 100);
  await viewer.press('left');
  await viewer.moveTo(130, 140);
  await viewer.expectView(40, 30);
  await viewer.press('right');
  await viewer.moveTo(140, 145);
  await viewer.expectView(45, 40);
  await viewer.release('right');
  // With the drag ended the pointer moves on, turning nothing, and the second
  // press comes far from where the drag last turned the flag: from there on
  // the flag turns by the moves from this press alone.
  await viewer.moveTo(150, 150);
  await viewer.moveTo(240, 60);
  await viewer.press('right');
  await viewer.moveTo(250, 70);
  await viewer.expectView(55, 50);
  await viewer.release('right');
  await viewer.moveTo(20, 240);
  await viewer.release('left');
  // The key's frame comes after the moves: had they turned the flag, it would show.
  await viewer.key('ArrowRight');
  await viewer.expectView(55, 51);
});

viewerTest('space during a drag puts the flag face-on, and the drag goes on from there', async (viewer) => {
  await viewer.moveTo(100, 100);
  await viewer.press('left');
  await viewer.moveTo(140, 150);
  await viewer.expectView(50, 40);
  await viewer.key(' ');
  await viewer.expectView(0, 0);
  await viewer.moveTo(175, 185);
  await viewer.release('left');
  await viewer.expectView(35, 35);
});

viewerTest('arrow keys and drags add up on the same angles', async (viewer) => {
  await viewer.key('ArrowRight', 30);
  await viewer.key('ArrowUp', 2);
  await viewer.drag('left', [150, 133], [[160, 175]]);
  await viewer.expectView(40, 40);
});
