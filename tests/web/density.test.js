// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Screens of every density, in the engines whose device scale a test can set
// (deviceScale): the canvas stays 300 x 266 CSS
// pixels, its drawing buffer is that times devicePixelRatio and the picture is
// judged there, a drag still turns a degree per CSS pixel, and a change of
// ratio (the browser's zoom, another screen) redraws the same view at the new
// density.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer, poll, width, height } = require('./support.js');

const viewerTest = describeViewer();

// The page's device scale to ratio, as the browser's zoom sets it: the same
// window, ratio times fewer CSS pixels across; and the canvas's buffer to match.
async function scaleTo(viewer, ratio) {
  await viewer.setViewport(Math.round(1200 / ratio), Math.round(900 / ratio), { scale: ratio });
  const buffer = [Math.round(width * ratio), Math.round(height * ratio)];
  const canvas = await poll(() => viewer.canvas(), (c) => c.buffer.join() === buffer.join());
  assert.deepEqual(canvas.buffer, buffer, `[${viewer.engine}] the drawing buffer at device scale ${ratio}`);
  assert.deepEqual([canvas.width, canvas.height, canvas.ratio], [width, height, ratio]);
}

const options = { needs: ['deviceScale'] };

viewerTest('at device scale 2 the flag is drawn face-on at 600 x 532, and a drag turns it a degree per CSS pixel', async (viewer) => {
  await scaleTo(viewer, 2);
  await viewer.expectView(0, 0);
  await viewer.drag('left', [100, 100], [[120, 115], [135, 125]]);
  await viewer.expectView(25, 35);
}, options);

viewerTest('a change of ratio resizes the buffer and draws the same view again', async (viewer) => {
  await viewer.turnTo(35, 35);
  for (const ratio of [3, 1.5, 1]) {
    await scaleTo(viewer, ratio);
    await viewer.expectView(35, 35);
  }
  await viewer.key('ArrowLeft', 5);
  await viewer.expectView(35, 30);
}, options);

// (A driver may hand the page its scale a moment after the load: the buffer
// is awaited, as in scaleTo.)
viewerTest('a page loaded at device scale 2 draws at 600 x 532, and keeps it when the window is resized', async (viewer) => {
  await viewer.setViewport(600, 450, { scale: 2 });
  await viewer.open();
  const buffer = [width * 2, height * 2];
  const canvas = await poll(() => viewer.canvas(), (c) => c.buffer.join() === buffer.join());
  assert.deepEqual(canvas.buffer, buffer, `[${viewer.engine}] the drawing buffer of the page loaded at device scale 2`);
  await viewer.expectView(0, 0);
  await viewer.setViewport(640, 480, { scale: 2 });
  await viewer.key('ArrowUp', 5);
  await viewer.expectView(-5, 0);
  assert.deepEqual((await viewer.canvas()).buffer, [width * 2, height * 2],
    `[${viewer.engine}] the drawing buffer after the window was resized`);
}, options);
