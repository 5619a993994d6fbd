// Screens of every density, in the engines whose device scale a test can set
// (Chromium and Firefox, through puppeteer): the canvas stays 300 x 266 CSS
// pixels, its drawing buffer is that times devicePixelRatio and the picture is
// judged there, a drag still turns a degree per CSS pixel, and a change of
// ratio (the browser's zoom, another screen) redraws the same view at the new
// density.
'use strict';

const assert = require('node:assert/strict');
const { setTimeout: sleep } = require('node:timers/promises');
const { describeViewer, width, height } = require('./support.js');

const viewerTest = describeViewer();

// The page's device scale to ratio, as the browser's zoom sets it: the same
// window, ratio times fewer CSS pixels across; and the canvas's buffer to match.
async function scaleTo(viewer, ratio) {
  await viewer.setViewport(Math.round(1200 / ratio), Math.round(900 / ratio), { scale: ratio });
  const buffer = [Math.round(width * ratio), Math.round(height * ratio)];
  const bufferOf = () => viewer.evaluate(() => [document.querySelector('canvas').width, document.querySelector('canvas').height]);
  const deadline = Date.now() + 10000;
  while (JSON.stringify(await bufferOf()) !== JSON.stringify(buffer) && Date.now() < deadline) {
    await sleep(20);
  }
  assert.deepEqual(await bufferOf(), buffer, `[${viewer.engine}] the drawing buffer at device scale ${ratio}`);
  const box = await viewer.evaluate(() => {
    const r = document.querySelector('canvas').getBoundingClientRect();
    return [r.width, r.height, window.devicePixelRatio];
  });
  assert.deepEqual(box, [width, height, ratio]);
}

viewerTest('at device scale 2 the flag is drawn face-on at 600 x 532, and a drag turns it a degree per CSS pixel', async (viewer) => {
  await scaleTo(viewer, 2);
  await viewer.expectView(0, 0);
  await viewer.drag('left', [100, 100], [[120, 115], [135, 125]]);
  await viewer.expectView(25, 35);
});

viewerTest('a change of ratio resizes the buffer and draws the same view again', async (viewer) => {
  await viewer.turnTo(35, 35);
  for (const ratio of [3, 1.5, 1]) {
    await scaleTo(viewer, ratio);
    await viewer.expectView(35, 35);
  }
  await viewer.key('ArrowLeft', 5);
  await viewer.expectView(35, 30);
});
