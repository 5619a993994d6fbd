// Dragging: one degree per pixel with any button, a second button that
// re-anchors the drag and whose release ends it, and space during a drag.
'use strict';

const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

// Each drag starts at the canvas's centre; its route is the pointer's path,
// so the turn is the route's end less its start, whatever the path between.
const drags = [
  { name: '10 right and 5 down with the left button', button: 'left', route: [[155, 136], [160, 138]], angToX: 5, angToY: 10 },
  { name: '10 right and 5 down with the middle button', button: 'middle', route: [[151, 133], [157, 135], [160, 138]], angToX: 5, angToY: 10 },
  { name: '10 right and 5 down with the right button', button: 'right', route: [[170, 150], [160, 138]], angToX: 5, angToY: 10 },
  { name: 'one move of 30 right turns 30 at once', button: 'left', route: [[180, 133]], angToX: 0, angToY: 30 },
  { name: 'up and left turn the other way', button: 'left', route: [[120, 110], [110, 108]], angToX: -25, angToY: -40 },
];

for (const { name, button, route, angToX, angToY } of drags) {
  viewerTest(`a drag ${name}`, async (viewer) => {
    await viewer.drag(button, [150, 133], route);
    await viewer.expectView(angToX, angToY);
  });
}

viewerTest('a second button re-anchors the drag, and its release ends it while the first is held', async (viewer) => {
  await viewer.moveTo(100, 100);
  await viewer.press('left');
  await viewer.moveTo(120, 100);
  await viewer.expectView(0, 20);
  await viewer.moveTo(200, 200);
  await viewer.expectView(100, 100);
  await viewer.press('right');
  await viewer.moveTo(210, 205);
  await viewer.expectView(105, 110);
  await viewer.release('right');
  await viewer.moveTo(150, 150);
  await viewer.moveTo(240, 60);
  await viewer.release('left');
  // The key's frame comes after the moves: had they turned the flag, it would show.
  await viewer.key('ArrowRight');
  await viewer.expectView(105, 111);
});

viewerTest('space during a drag puts the flag face-on, and the drag goes on from there', async (viewer) => {
  await viewer.moveTo(150, 133);
  await viewer.press('left');
  await viewer.moveTo(190, 153);
  await viewer.expectView(20, 40);
  await viewer.key('Space');
  await viewer.expectView(0, 0);
  await viewer.moveTo(197, 150);
  await viewer.release('left');
  await viewer.expectView(-3, 7);
});

viewerTest('arrow keys and drags add up on the same angles', async (viewer) => {
  await viewer.key('ArrowRight', 3);
  await viewer.key('ArrowUp', 2);
  await viewer.drag('left', [150, 133], [[160, 140]]);
  await viewer.expectView(5, 13);
});
