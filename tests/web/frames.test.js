// Frames on demand: a burst of motion draws far fewer frames than it has
// events and ends on the exact final picture, and an idle page does nothing.
'use strict';

const assert = require('node:assert/strict');
const { setTimeout: sleep } = require('node:timers/promises');
const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

viewerTest('1000 motion events end on the exact final picture in far fewer frames', async (viewer) => {
  const events = 1000;
  await viewer.moveTo(150, 133);
  await viewer.press('left');
  const before = await viewer.counts();
  // Back and forth over the canvas, ending 45 right and 40 down of the press,
  // so that no picture of the sweep can pass for the last one. All are sent
  // at once, in order, as a fast mouse would send them, and only then is the
  // first answer awaited.
  const moves = [];
  for (let i = 1; i < events; i += 1) {
    moves.push([150 + ((i * 3) % 120) - 60, 133 + (i % 7) - 3]);
  }
  moves.push([195, 173]);
  await viewer.sweep(moves);
  await viewer.release('left');
  await viewer.expectView(40, 45);
  const after = await viewer.counts();
  const frames = after.frames - before.frames;
  assert.ok(frames >= 1, 'no frame drawn');
  assert.ok(frames <= events / 10, `${frames} frames for ${events} motion events`);
});

viewerTest('an idle page draws no frame and runs no animation-frame callback for 3 s', async (viewer) => {
  // The first frame has been drawn; let any frame it asked for go by.
  await sleep(200);
  const before = await viewer.counts();
  await sleep(3000);
  assert.deepEqual(await viewer.counts(), before);
  await viewer.key('ArrowDown', 40);
  await viewer.expectView(40, 0);
});
