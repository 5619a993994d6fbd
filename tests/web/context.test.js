// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The WebGL context taken away and given back, as browsers do when their GPU
// process restarts and phones do to background tabs (WEBGL_lose_context): no
// frame and no error while it is away, and the same flag at the same angles
// once it is back, with input going on as before.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

// Loses the canvas's context, or restores it, and waits until the page has
// heard: the restoring page has had its event, and drawn, when a frame shows.
async function lose(viewer) {
  await viewer.evaluate(() => {
    window.flagViewerLoseContext = document.querySelector('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
    window.flagViewerLoseContext.loseContext();
  });
  await viewer.waitFor(() => document.querySelector('canvas').getContext('webgl').isContextLost());
}

function restore(viewer) {
  return viewer.evaluate(() => window.flagViewerLoseContext.restoreContext());
}

viewerTest('after the context is lost and restored, the flag is drawn at the same angles and keys turn it on', async (viewer) => {
  await viewer.turnTo(35, 35);
  await lose(viewer);
  await restore(viewer);
  await viewer.expectView(35, 35);
  await viewer.key('ArrowRight');
  await viewer.expectView(35, 36);
});

viewerTest('while the context is lost nothing is drawn and nothing fails, and what was turned meanwhile shows once it is back', async (viewer) => {
  await viewer.turnTo(30, 30);
  await lose(viewer);
  const before = await viewer.counts();
  await viewer.key('ArrowDown', 5);
  await viewer.drag('left', [150, 133], [[155, 138], [160, 143]]);
  await viewer.key(' ');
  await viewer.key('ArrowRight', 40);
  await viewer.key('ArrowDown', 35);
  assert.equal((await viewer.counts()).frames, before.frames, 'frames were drawn into the lost context');
  await restore(viewer);
  await viewer.expectView(35, 40);
  await viewer.drag('right', [150, 133], [[160, 138]]);
  await viewer.expectView(40, 50);
});
