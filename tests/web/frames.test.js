// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Frames on demand: a burst of motion ends on the exact final picture, each
// frame drawn in an animation-frame callback of its own however fast the
// moves come, and an idle page does nothing.
'use strict';

const assert = require('node:assert/strict');
const { setTimeout: sleep } = require('node:timers/promises');
const { describeViewer, poll } = require('./support.js');

const viewerTest = describeViewer();

viewerTest('1000 motion events end on the exact final picture, each frame drawn in an animation-frame callback of its own', async (viewer) => {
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
  assert.ok((await viewer.counts()).frames > before.frames, 'no frame drawn');
  // However many moves a driver hands the page between two frames, a frame
  // drawn straight from a move shows here, from the first such move.
  await viewer.expectFramesInTurn();
});

viewerTest('an idle page draws no frame and runs no animation-frame callback for 3 s', async (viewer) => {
  // The first frame has been drawn; whatever it set going ends once the
  // counts hold still for half a second.
  const settled = 500;
  let last = await viewer.counts();
  let since = Date.now();
  const still = await poll(async () => {
    const now = await viewer.counts();
    if (JSON.stringify(now) !== JSON.stringify(last)) {
      last = now;
      since = Date.now();
    }
    return Date.now() - since >= settled;
  }, Boolean);
  assert.ok(still, `the page never held still for ${settled} ms: ${JSON.stringify(last)}`);
  const before = await viewer.counts();
  await sleep(3000);
  assert.deepEqual(await viewer.counts(), before);
  await viewer.key('ArrowDown', 40);
  await viewer.expectView(40, 0);
});
